"""Planes, sweeps, searches and basins on Dask's distributed scheduler.

Each call splits its work into shards, runs every shard as a Dask task (one
thread each) on the workers of a client, and joins the results in shard
order: the same array, bit for bit, as the call of vt on one machine, and so
the same PNG bytes (vt.plane_png, vt.sweep_png). A worker that dies takes its
tasks with it; the scheduler runs them again elsewhere, which costs time, not
results.

    from distributed import Client
    client = Client("tcp://127.0.0.1:8786")
    values = vt.distributed.plane("vt-logistic", "lambda", (2, 4), "lambda", (2, 4),
                                  sequence="AB", size=(800, 800), client=client)

Without a client, a LocalCluster of one-thread worker processes on
127.0.0.1 (workers= of them, default the cores) is started for the call and
stopped after it.

Each task carries a digest of the class's plug-in file and class data; a
worker whose files differ refuses the task, so that a cluster of mixed
builds fails loudly instead of mixing results. A run that has had no worker
for worker_timeout seconds (default 60) is cancelled with an error.
"""
import contextlib
import hashlib
import os
import time
import uuid

import numpy as np

import vt

__all__ = ["basins", "digest", "local_cluster", "plane", "search", "sweep"]

# Every server of a LocalCluster, the scheduler's and the workers' HTTP
# servers too, on the loopback interface only.
LOOPBACK = "127.0.0.1"


def _workers_of(workers):
    if workers is None:
        return os.cpu_count() or 1
    if isinstance(workers, bool) or not isinstance(workers, int):
        raise TypeError(f"workers needs an int, not {type(workers).__name__}")
    if not 1 <= workers <= 1024:
        raise ValueError(f"workers {workers}: needs a whole number from 1 to 1024")
    return workers


def local_cluster(workers=None, **kwargs):
    """A LocalCluster of one-thread worker processes on 127.0.0.1, without a
    dashboard, every server of it on the loopback interface."""
    from distributed import LocalCluster

    options = dict(
        n_workers=_workers_of(workers),
        threads_per_worker=1,
        processes=True,
        host=LOOPBACK,
        dashboard_address=f"{LOOPBACK}:0",
        worker_dashboard_address=f"{LOOPBACK}:0",
    )
    options.update(kwargs)
    return LocalCluster(**options)


@contextlib.contextmanager
def _client(client, workers):
    if client is not None:
        yield client
        return
    from distributed import Client

    with local_cluster(workers) as cluster, Client(cluster) as own:
        yield own


def _threads(client, timeout):
    try:
        client.wait_for_workers(1, timeout=timeout)
    except Exception:
        raise RuntimeError(f"no worker reached the scheduler {client.scheduler.address} within {timeout:g} s") \
            from None
    return max(1, sum(client.nthreads().values()))


def _parts(total, count):
    """count near-equal runs of range(total), as (first, last)."""
    return [(total * k // count, total * (k + 1) // count) for k in range(count)]


def _shards(shards, default, most, what):
    if shards is None:
        return min(default, most)
    if isinstance(shards, bool) or not isinstance(shards, int):
        raise TypeError(f"shards needs an int, not {type(shards).__name__}")
    if not 1 <= shards <= most:
        raise ValueError(f"shards {shards}: needs a whole number from 1 to {most} (the {what})")
    return shards


_digests = {}


def digest(name):
    """The SHA-256 of a class's plug-in file and its class data, as this
    process loads them: what a worker must have to run its tasks."""
    if name not in _digests:
        h = hashlib.sha256()
        plugin = vt.info(name)["file"]
        for path in (plugin, plugin[:-len(".so")] + ".facts"):
            h.update(path.rsplit("/", 1)[-1].encode() + b"\0")
            if os.path.exists(path):
                with open(path, "rb") as f:
                    h.update(f.read())
        _digests[name] = h.hexdigest()
    return _digests[name]


def _same_class(name, want):
    have = digest(name)
    if have != want:
        try:
            from distributed import get_worker

            where = f"worker {get_worker().address}"
        except Exception:
            where = "this process"
        raise ValueError(f"{where}: {name} is another build (plug-in and class data {have[:12]}, the caller's "
                         f"{want[:12]}): every worker needs the same vt")


# The tasks: functions of this module, which workers import by name (the
# module's own functions are not picklable). Each first checks the class.
def _plane(want, *args, **kwargs):
    _same_class(args[0], want)
    return vt.plane(*args, **kwargs)


def _sweep(want, *args, **kwargs):
    _same_class(args[0], want)
    return vt.sweep(*args, **kwargs)


def _search(want, *args, **kwargs):
    _same_class(args[0], want)
    return vt.search(*args, **kwargs)


def _basins(want, *args, **kwargs):
    _same_class(args[0], want)
    return vt.basins(*args, **kwargs)


def _gather(client, function, name, calls, worker_timeout):
    """The results in order. Keys of their own per call (never shared by
    equal arguments in another session); cancelled with an error once no
    worker has been there for worker_timeout seconds."""
    from distributed import wait

    want = digest(calls[0][0][0])
    token = uuid.uuid4().hex
    futures = [client.submit(function, want, *args, key=f"vt-{name}-{token}-{k}", pure=False, **kwargs)
               for k, (args, kwargs) in enumerate(calls)]
    alone_since = None
    try:
        while True:
            try:
                wait(futures, timeout=0.5)
            except Exception as e:
                if type(e).__name__ not in ("TimeoutError", "CancelledError"):
                    raise
            if all(f.done() for f in futures) or any(f.status == "error" for f in futures):
                break
            if client.scheduler_info().get("workers"):
                alone_since = None
            elif alone_since is None:
                alone_since = time.monotonic()
            elif time.monotonic() - alone_since > worker_timeout:
                raise RuntimeError(f"{name}: no worker for {worker_timeout:g} s, "
                                   f"{sum(not f.done() for f in futures)} of {len(futures)} tasks not done")
        return client.gather(futures)
    finally:
        client.cancel([f for f in futures if not f.done()])


def plane(name, a_msg, a, b_msg, b, sequence="", size=(400, 400), steps=2000, transient=1000, args=(),
          messages=(), exact=(), shards=None, client=None, workers=None, worker_timeout=60):
    """vt.plane over the workers: H rows of W exponents, row 0 at the top.

    shards: how many tasks the rows are split into (default: four per worker
    thread, at most one per row)."""
    kwargs = dict(sequence=sequence, size=tuple(size), steps=steps, transient=transient, args=tuple(args),
                  messages=messages if isinstance(messages, str) else tuple(messages), exact=_exact(exact))
    # Every argument is checked here, before a cluster is started or a task sent.
    vt.plane(name, a_msg, a, b_msg, b, _check=True, **kwargs)
    height = size[1]
    _shards(shards, 1, height, "rows")
    with _client(client, workers) as c:
        count = _shards(shards, 4 * _threads(c, worker_timeout), height, "rows")
        calls = [((name, a_msg, tuple(a), b_msg, tuple(b)), dict(kwargs, shard=(k, count), threads=1))
                 for k in range(count)]
        rows = _gather(c, _plane, "plane", calls, worker_timeout)
    return np.concatenate(rows, axis=0)


def sweep(name, msg, lo, hi, points=100, steps=100000, transient=1000, args=(), messages=(), exact=(),
          shards=None, client=None, workers=None, worker_timeout=60):
    """vt.sweep over the workers: rows of (value, exponent, error)."""
    kwargs = dict(points=points, steps=steps, transient=transient, args=tuple(args), messages=messages,
                  exact=_exact(exact))
    vt.sweep(name, msg, lo, hi, _check=True, **kwargs)
    _shards(shards, 1, points, "points")
    with _client(client, workers) as c:
        count = _shards(shards, 4 * _threads(c, worker_timeout), points, "points")
        calls = [((name, msg, lo, hi), dict(kwargs, part=part, threads=1)) for part in _parts(points, count)]
        rows = _gather(c, _sweep, "sweep", calls, worker_timeout)
    return np.concatenate(rows, axis=0)


def search(name, vary, lo, hi, count=20, seed=1, transient=1000, steps=20000, args=(), messages=(),
           render=False, shards=None, client=None, workers=None, worker_timeout=60):
    """vt.search over the workers: the same finds, numbered as one run numbers them."""
    kwargs = dict(seed=seed, transient=transient, steps=steps, args=tuple(args), messages=messages, render=render)
    vt.search(name, vary, lo, hi, count=count, _check=True, **kwargs)
    if count == 0:
        return []
    _shards(shards, 1, count, "settings")
    with _client(client, workers) as c:
        n = _shards(shards, 4 * _threads(c, worker_timeout), count, "settings")
        calls = [((name, vary, lo, hi), dict(kwargs, first=first, count=last - first))
                 for first, last in _parts(count, n)]
        parts = _gather(c, _search, "search", calls, worker_timeout)
    return [find for part in parts for find in part]


def basins(name, x, x_range, y, y_range, size=(400, 400), transient=1000, args=(), messages=(), exact=(),
           preset=None, shards=None, client=None, workers=None, worker_timeout=60):
    """vt.basins over the workers, in bands of rows: the same labels, steps and attractors."""
    width, height = size
    # The arguments are checked here, on no rows, before any task runs.
    vt.basins(name, x, x_range, y, y_range, size=size, transient=transient, rows=(0, 0), threads=1,
              args=args, messages=messages, exact=exact, preset=preset)
    with _client(client, workers) as c:
        count = _shards(shards, 4 * _threads(c, worker_timeout), height, "rows")
        common = dict(size=tuple(size), transient=transient, threads=1, args=tuple(args),
                      messages=tuple(messages) if not isinstance(messages, str) else messages,
                      exact=_exact(exact), preset=preset)
        calls = [((name, x, tuple(x_range), y, tuple(y_range)), dict(common, rows=rows))
                 for rows in _parts(height, count)]
        parts = _gather(c, _basins, "basins", calls, worker_timeout)
    return dict(labels=np.concatenate([p["labels"] for p in parts], axis=0),
                steps=np.concatenate([p["steps"] for p in parts], axis=0),
                attractors=parts[0]["attractors"], outlets=parts[0]["outlets"])


def _exact(exact):
    return tuple(exact.items()) if isinstance(exact, dict) else tuple(tuple(e) for e in exact)
