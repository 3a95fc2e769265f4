"""vt.distributed on Dask clusters of 127.0.0.1: the same arrays and bytes
as one run, through a worker's death, and from the shell."""
import os
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

distributed = pytest.importorskip("distributed", reason="no Dask distributed (scripts/setup python)")

import vt  # noqa: E402
import vt.distributed  # noqa: E402
from conftest import run_vt  # noqa: E402

PLANE = dict(sequence="AB", size=(40, 36), steps=400, transient=100)
PLANE_ARGV = ["--plane", "lambda", 2, 4, "lambda", 2, 4, "--sequence", "AB", "--size", "40x36", "--steps", 400,
              "--transient", 100]


@pytest.fixture(scope="module")
def client():
    with vt.distributed.local_cluster(2) as cluster, distributed.Client(cluster) as c:
        yield c


def test_plane_sweep_and_search_are_those_of_one_run(client, tmp_path):
    run_vt("lyapunov", *PLANE_ARGV, "-o", tmp_path / "plane.png", "vt-logistic")
    values = vt.distributed.plane("vt-logistic", "lambda", (2, 4), "lambda", (2, 4), client=client, shards=7,
                                  **PLANE)
    assert vt.plane_png(values, "vt-logistic", "lambda", (2, 4), "lambda", (2, 4), "AB") == \
        (tmp_path / "plane.png").read_bytes()

    rows = vt.distributed.sweep("vt-henon", "a", 1, 1.4, points=23, steps=2000, client=client, shards=5)
    whole = vt.sweep("vt-henon", "a", 1, 1.4, points=23, steps=2000)
    assert rows.tobytes() == whole.tobytes()

    finds = vt.distributed.search("vt-lyapunov", "a,b", -1.2, 1.2, count=9, seed=7, steps=3000, client=client,
                                  render=True)
    assert finds == vt.search("vt-lyapunov", "a,b", -1.2, 1.2, count=9, seed=7, steps=3000, render=True)
    assert [f["number"] for f in finds] == list(range(1, 10))


def test_bad_arguments_are_refused_before_any_task(client):
    with pytest.raises(ValueError, match="each FROM must lie below its TO"):
        vt.distributed.plane("vt-logistic", "lambda", (4, 2), "lambda", (2, 4), client=client)
    with pytest.raises(ValueError, match="shards"):
        vt.distributed.plane("vt-logistic", "lambda", (2, 4), "lambda", (2, 4), size=(4, 4), shards=5,
                             client=client)
    with pytest.raises(LookupError):
        vt.distributed.sweep("lorenz", "r", 1, 2, client=client)


def test_a_killed_worker_costs_time_not_results():
    kwargs = dict(sequence="AB", size=(48, 48), steps=6000, transient=100)
    want = vt.plane("vt-logistic", "lambda", (2, 4), "lambda", (2, 4), **kwargs)
    with vt.distributed.local_cluster(2) as cluster, distributed.Client(cluster) as client:
        pids = client.run(os.getpid)
        result = {}

        def run():
            result["values"] = vt.distributed.plane("vt-logistic", "lambda", (2, 4), "lambda", (2, 4),
                                                    client=client, shards=24, **kwargs)

        t = threading.Thread(target=run)
        t.start()
        # Once some shard is done and another is running on that worker, kill it.
        victim = None
        deadline = time.monotonic() + 60
        while victim is None and t.is_alive() and time.monotonic() < deadline:
            done = sum(len(keys) for keys in client.has_what().values())
            busy = [w for w, keys in client.processing().items() if keys]
            if done and busy:
                victim = busy[0]
                os.kill(pids[victim], signal.SIGKILL)
            time.sleep(0.005)
        t.join()
        assert victim is not None, "the plane ended before a worker could be killed"
        assert pids[victim] not in client.run(os.getpid).values()
    assert result["values"].tobytes() == want.tobytes()


def test_the_shell_command_on_a_scheduler_and_workers(tmp_path):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    scheduler_file = tmp_path / "scheduler.json"
    procs = [subprocess.Popen([sys.executable, "-m", "distributed.cli.dask_scheduler", "--host", "127.0.0.1",
                               "--port", "0", "--no-dashboard", "--scheduler-file", scheduler_file],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
    try:
        deadline = time.monotonic() + 60
        while not scheduler_file.exists() and time.monotonic() < deadline:
            time.sleep(0.05)
        for _ in range(2):
            procs.append(subprocess.Popen(
                [sys.executable, "-m", "distributed.cli.dask_worker", "--host", "127.0.0.1", "--nthreads", "1",
                 "--no-nanny", "--no-dashboard", "--scheduler-file", scheduler_file],
                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        import json

        address = json.loads(scheduler_file.read_text())["address"]
        assert address.startswith("tcp://127.0.0.1:")
        with distributed.Client(address) as c:
            c.wait_for_workers(2, timeout=60)
        run_vt("lyapunov", *PLANE_ARGV, "-o", tmp_path / "vt.png", "vt-logistic")
        argv = [sys.executable, "-m", "vt.distributed", "plane", "--scheduler", address,
                *map(str, PLANE_ARGV), "-o", tmp_path / "dask.png", "vt-logistic"]
        p = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=120)
        assert p.returncode == 0, p.stderr
        assert (tmp_path / "dask.png").read_bytes() == (tmp_path / "vt.png").read_bytes()
        # A refusal is one line and status 2, as from vt.
        bad = subprocess.run([*argv[:6], "--plane", "lambda", "4", "2", "lambda", "2", "4", "-o",
                              tmp_path / "x.png", "vt-logistic"], env=env, capture_output=True, text=True,
                             timeout=120)
        assert bad.returncode == 2 and bad.stderr.count("\n") == 1 and "below its TO" in bad.stderr
    finally:
        # The workers have no nanny and nothing to keep: they go at once.
        for p in reversed(procs):
            p.kill() if p is not procs[0] else p.terminate()
        for p in procs:
            p.wait(timeout=30)


def test_the_shell_sweep_prints_vt_lyapunov_sweep(tmp_path):
    argv = ["--sweep", "lambda", 3, 4, "--points", 12, "--steps", 2000]
    _, want, _ = run_vt("lyapunov", *argv, "-o", tmp_path / "vt.png", "vt-logistic")
    p = subprocess.run([sys.executable, "-m", "vt.distributed", "sweep", "--workers", "2", *map(str, argv), "-o",
                        tmp_path / "dask.png", "vt-logistic"], capture_output=True, timeout=120)
    assert p.returncode == 0, p.stderr.decode()
    assert p.stdout == want
    assert (tmp_path / "dask.png").read_bytes() == (tmp_path / "vt.png").read_bytes()


# ---- failing loudly ---------------------------------------------------------------------------------

@pytest.mark.parametrize("call, error, text", [
    (lambda: vt.distributed.sweep("vt-logistic", "lambda", 3, 4, steps=0), ValueError, "steps 0"),
    (lambda: vt.distributed.plane("vt-logistic", "lambda", (2, 4), "lambda", (2, 4), transient=-1), ValueError,
     "transient -1"),
    (lambda: vt.distributed.plane("vt-logistic", "lambda", (2, 4), "lambda", (2, 4), size=(16385, 4)), ValueError,
     "the width 16385"),
    (lambda: vt.distributed.sweep("vt-logistic", "lambda", 3, 4, shards=0), ValueError, "shards 0"),
    (lambda: vt.distributed.sweep("vt-logistic", "lambda", 3, 4, workers=0), ValueError, "workers 0"),
    (lambda: vt.distributed.sweep("vt-logistic", "lambda", 3, 4, workers=-3), ValueError, "workers -3"),
    (lambda: vt.distributed.search("vt-logistic", "lambda", 3, 4, count=-1), ValueError, "count -1"),
    (lambda: vt.distributed.sweep("vt-logistic", "lambda", 3, 4, messages=["lambda 3\nfrob"]), ValueError,
     "holds a line break"),
])
def test_bad_arguments_are_refused_in_the_calling_process(call, error, text):
    # No cluster is started, no task sent: these come back at once.
    start = time.monotonic()
    with pytest.raises(error, match=text):
        call()
    assert time.monotonic() - start < 5


def test_no_settings_is_no_finds():
    assert vt.distributed.search("vt-logistic", "lambda", 3, 4, count=0) == [] == \
        vt.search("vt-logistic", "lambda", 3, 4, count=0)


def listening(pids):
    """The local addresses (hex, as /proc/net/tcp has them) that these processes listen on."""
    import glob

    inodes = set()
    for pid in pids:
        for fd in glob.glob(f"/proc/{pid}/fd/*"):
            try:
                link = os.readlink(fd)
            except OSError:
                continue
            if link.startswith("socket:["):
                inodes.add(link[8:-1])
    found = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        for line in open(table).read().splitlines()[1:]:
            f = line.split()
            if f[3] == "0A" and f[9] in inodes:
                found.append(f[1].split(":")[0])
    return found


def descendants(pid):
    import glob

    out = []
    for t in glob.glob(f"/proc/{pid}/task/*/children"):
        for c in open(t).read().split():
            out += [int(c)] + descendants(int(c))
    return out


def test_a_local_cluster_listens_on_the_loopback_only(client):
    addresses = listening([os.getpid(), *descendants(os.getpid())])
    assert addresses
    loopback = {"0100007F", "00000000000000000000000001000000"}
    assert set(addresses) <= loopback, addresses


def test_a_worker_of_another_build_refuses_the_task(client):
    with pytest.raises(ValueError, match="vt-logistic is another build"):
        client.submit(vt.distributed._sweep, "0" * 64, "vt-logistic", "lambda", 3, 4, points=2, steps=10,
                      pure=False).result(timeout=60)
    # Its own digest is the caller's.
    assert client.submit(vt.distributed.digest, "vt-logistic", pure=False).result(timeout=60) == \
        vt.distributed.digest("vt-logistic")


def test_a_run_without_workers_ends_with_an_error():
    with vt.distributed.local_cluster(1) as cluster, distributed.Client(cluster) as c:
        c.wait_for_workers(1, timeout=60)
        cluster.scale(0)
        deadline = time.monotonic() + 60
        while c.scheduler_info()["workers"] and time.monotonic() < deadline:
            time.sleep(0.05)
        start = time.monotonic()
        with pytest.raises(RuntimeError, match="no worker"):
            vt.distributed.sweep("vt-logistic", "lambda", 3, 4, points=4, steps=1000, client=c, worker_timeout=1)
        assert time.monotonic() - start < 30


@pytest.mark.parametrize("argv, text", [
    (["sweep", "--steps", "0"], "--steps: 0: needs a whole number from 1"),
    (["sweep", "--shards", "0"], "--shards: 0"),
    (["sweep", "--workers", "0"], "--workers: 0"),
    (["sweep", "--scheduler", "tcp://127.0.0.1:1", "--connect-timeout", "1"], "cannot reach the scheduler"),
    (["plane", "-o", "DIR"], "Is a directory"),
    (["plane", "-o", "READONLY"], "READONLY"),
])
def test_the_shell_command_refuses_in_one_line_with_status_2(argv, text, tmp_path):
    readonly = tmp_path / "readonly.png"
    readonly.write_bytes(b"old")
    readonly.chmod(0o444)
    argv = [str(tmp_path) if a == "DIR" else str(readonly) if a == "READONLY" else a for a in argv]
    text = str(readonly) if text == "READONLY" else text
    where = ["--plane", "lambda", "2", "4", "lambda", "2", "4"] if argv[0] == "plane" else \
        ["--sweep", "lambda", "3", "4"]
    start = time.monotonic()
    p = subprocess.run([sys.executable, "-m", "vt.distributed", *argv, *where, "vt-logistic"], capture_output=True,
                       text=True, timeout=120, env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)))
    assert p.returncode == 2 and p.stderr.count("\n") == 1 and text in p.stderr, p.stderr
    assert time.monotonic() - start < 30
    assert readonly.read_bytes() == b"old"
