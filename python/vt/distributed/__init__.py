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
"""
import contextlib
import os

import numpy as np

import vt

__all__ = ["basins", "local_cluster", "plane", "search", "sweep"]


def local_cluster(workers=None, **kwargs):
    """A LocalCluster of one-thread worker processes on 127.0.0.1, without a dashboard."""
    from distributed import LocalCluster

    options = dict(
        n_workers=workers or os.cpu_count() or 1,
        threads_per_worker=1,
        processes=True,
        host="127.0.0.1",
        dashboard_address=None,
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


def _threads(client):
    return max(1, sum(client.nthreads().values()))


def _parts(total, count):
    """count near-equal runs of range(total), as (first, last)."""
    return [(total * k // count, total * (k + 1) // count) for k in range(count)]


# The tasks: functions of this module, which workers import by name (the
# module's own functions are not picklable).
def _plane(*args, **kwargs):
    return vt.plane(*args, **kwargs)


def _sweep(*args, **kwargs):
    return vt.sweep(*args, **kwargs)


def _search(*args, **kwargs):
    return vt.search(*args, **kwargs)


def _basins(*args, **kwargs):
    return vt.basins(*args, **kwargs)


def _gather(client, function, calls, name):
    # Keys of their own per call, so that two runs never share a result
    # by accident of equal arguments in another session.
    from dask.base import tokenize

    token = tokenize(function.__name__, calls)
    futures = [
        client.submit(function, *args, key=f"vt-{name}-{token}-{k}", pure=False, **kwargs)
        for k, (args, kwargs) in enumerate(calls)
    ]
    return client.gather(futures)


def plane(name, a_msg, a, b_msg, b, sequence="", size=(400, 400), steps=2000, transient=1000, args=(),
          messages=(), exact=(), shards=None, client=None, workers=None):
    """vt.plane over the workers: H rows of W exponents, row 0 at the top.

    shards: how many tasks the rows are split into (default: four per worker
    thread, at most one per row)."""
    width, height = size
    with _client(client, workers) as c:
        count = shards or min(height, 4 * _threads(c))
        # The arguments are checked here, on one row of one step, before any task runs.
        vt.plane(name, a_msg, a, b_msg, b, sequence=sequence, size=size, steps=1, transient=0, args=args,
                 messages=messages, exact=exact, shard=(0, height), threads=1)
        if count < 1 or count > height:
            raise ValueError(f"shards: {count}: needs 1 to {height} (the rows)")
        common = dict(sequence=sequence, size=tuple(size), steps=steps, transient=transient, args=tuple(args),
                      messages=tuple(messages) if not isinstance(messages, str) else messages,
                      exact=_exact(exact), threads=1)
        calls = [((name, a_msg, tuple(a), b_msg, tuple(b)), dict(common, shard=(k, count))) for k in range(count)]
        rows = _gather(c, _plane, calls, "plane")
    return np.concatenate(rows, axis=0)


def sweep(name, msg, lo, hi, points=100, steps=100000, transient=1000, args=(), messages=(), exact=(),
          shards=None, client=None, workers=None):
    """vt.sweep over the workers: rows of (value, exponent, error)."""
    with _client(client, workers) as c:
        count = shards or min(points, 4 * _threads(c))
        vt.sweep(name, msg, lo, hi, points=points, steps=1, transient=0, args=args, messages=messages,
                 exact=exact, part=(0, 0), threads=1)
        if count < 1 or count > points:
            raise ValueError(f"shards: {count}: needs 1 to {points} (the points)")
        common = dict(points=points, steps=steps, transient=transient, args=tuple(args), messages=messages,
                      exact=_exact(exact), threads=1)
        calls = [((name, msg, lo, hi), dict(common, part=part)) for part in _parts(points, count)]
        rows = _gather(c, _sweep, calls, "sweep")
    return np.concatenate(rows, axis=0)


def search(name, vary, lo, hi, count=20, seed=1, transient=1000, steps=20000, args=(), messages=(),
           render=False, shards=None, client=None, workers=None):
    """vt.search over the workers: the same finds, numbered as one run numbers them."""
    with _client(client, workers) as c:
        n = shards or min(count, 4 * _threads(c))
        vt.search(name, vary, lo, hi, count=0, seed=seed, transient=transient, steps=steps, args=args,
                  messages=messages)
        if n < 1 or n > count:
            raise ValueError(f"shards: {n}: needs 1 to {count} (the settings)")
        common = dict(seed=seed, transient=transient, steps=steps, args=tuple(args), messages=messages,
                      render=render)
        calls = [((name, vary, lo, hi), dict(common, first=first, count=last - first))
                 for first, last in _parts(count, n)]
        parts = _gather(c, _search, calls, "search")
    return [find for part in parts for find in part]


def basins(name, x, x_range, y, y_range, size=(400, 400), transient=1000, args=(), messages=(), exact=(),
           preset=None, shards=None, client=None, workers=None):
    """vt.basins over the workers, in bands of rows: the same labels, steps and attractors."""
    width, height = size
    with _client(client, workers) as c:
        count = shards or min(height, 4 * _threads(c))
        # The arguments are checked here, on no rows, before any task runs.
        vt.basins(name, x, x_range, y, y_range, size=size, transient=transient, rows=(0, 0), threads=1,
                  args=args, messages=messages, exact=exact, preset=preset)
        if count < 1 or count > height:
            raise ValueError(f"shards: {count}: needs 1 to {height} (the rows)")
        common = dict(size=tuple(size), transient=transient, threads=1, args=tuple(args),
                      messages=tuple(messages) if not isinstance(messages, str) else messages,
                      exact=_exact(exact), preset=preset)
        calls = [((name, x, tuple(x_range), y, tuple(y_range)), dict(common, rows=rows))
                 for rows in _parts(height, count)]
        parts = _gather(c, _basins, calls, "basins")
    return dict(labels=np.concatenate([p["labels"] for p in parts], axis=0),
                steps=np.concatenate([p["steps"] for p in parts], axis=0),
                attractors=parts[0]["attractors"], outlets=parts[0]["outlets"])


def _exact(exact):
    return tuple(exact.items()) if isinstance(exact, dict) else tuple(tuple(e) for e in exact)
