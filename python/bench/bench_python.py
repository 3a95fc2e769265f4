"""Benchmarks of the Python module, each figure a ratio of two things timed
side by side in the same run (medians of interleaved repetitions), with
its goal:

  bifurcation/1      vt.bifurcation of vt-logistic, 1000 lambda x (1000
                     transient + 500 kept), one thread, against the same
                     diagram in vectorised numpy (goal: >= 2 x faster)
  bifurcation/N      the same on every core (the cores beside it)
  memory/10000       resident memory of 10000 kept orbits of 3 rows, in a
                     fresh interpreter (goal: < 50 MB)
  call/orbit         vt.orbit(name, 1): microseconds a call (goal: <= 10)
  step/bang          Instance.bang() against one step of the map in plain
                     Python, x = r * x * (1 - x) (goal: <= 2 x)
  step/send          Instance.send("lambda", 3.9) against the same step
  orbit/<class>      ns per row of vt.orbit(class, 10**6) against ns per
                     bang of one instance through the host into a sink
                     that only counts (goal: <= 1.1); each array is freed
                     before the next orbit
  fresh/<class>      the same with every array kept until the next is made
  interrupt          milliseconds from SIGINT to KeyboardInterrupt in a
                     long vt.lyapunov, in a child interpreter (goal: <= 100)
  example            examples/python/bifurcation.py's work (its vt call) and
                     its peak memory above that of its imports (goal: < 50 ms,
                     < 50 MB)
  plane/workers      vt.distributed.plane on a LocalCluster of 4 one-thread
                     workers against 1 (at least 10 s of work)

    python3 python/bench/bench_python.py [--json FILE] [--quick] [--only NAME,...]
"""
import argparse
import json
import os
import signal
import statistics
import subprocess
import sys
import textwrap
import time

import numpy as np

import vt
import vt._vt

ROWS = 10**6
CORES = len(os.sched_getaffinity(0))


def median_of(repetitions, *functions):
    """Medians of interleaved runs of each function, in seconds."""
    times = [[] for _ in functions]
    for _ in range(repetitions):
        for k, f in enumerate(functions):
            t = time.perf_counter()
            f()
            times[k].append(time.perf_counter() - t)
    return [statistics.median(t) for t in times]


def numpy_bifurcation(lam, transient=1000, keep=500):
    x = np.full(len(lam), float(np.float32(0.777)))  # the class's start, a float
    for _ in range(transient):
        x = lam * x * (1 - x)
    out = np.empty((keep, len(lam)))
    for k in range(keep):  # a bang sends x, then steps
        out[k] = x
        x = lam * x * (1 - x)
    return out


def bifurcation_figures(repetitions):
    lam = np.linspace(2.8, 4, 1000)
    one = lambda: vt.bifurcation("vt-logistic", "lambda", lam, transient=1000, keep=500, threads=1)  # noqa: E731
    every = lambda: vt.bifurcation("vt-logistic", "lambda", lam, transient=1000, keep=500)  # noqa: E731
    # The same diagram: numpy's formula is the class's, in its order.
    assert np.array_equal(one(), numpy_bifurcation(lam).T)
    vt_one, vt_all, np_s = median_of(repetitions, one, every, lambda: numpy_bifurcation(lam))
    return {
        "bifurcation/1": dict(vt_ms=vt_one * 1e3, numpy_ms=np_s * 1e3, faster=np_s / vt_one, goal=">= 2"),
        f"bifurcation/{CORES}": dict(vt_ms=vt_all * 1e3, numpy_ms=np_s * 1e3, faster=np_s / vt_all, cores=CORES),
    }


def child(code):
    p = subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True, check=True,
                       env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)))
    return p.stdout


def memory_figures():
    grown = int(child("""
        import resource, vt
        def rss():
            return int(open("/proc/self/statm").read().split()[1]) * resource.getpagesize()
        vt.orbit("vt-henon", 3)
        before = rss()
        kept = [vt.orbit("vt-henon", 3) for _ in range(10000)]
        print(rss() - before)
    """))
    return {"memory/10000": dict(mb=grown / 2**20, data_mb=10000 * 3 * 2 * 8 / 2**20, goal="< 50")}


def step_figures(repetitions):
    henon, logistic = vt.load("vt-henon"), vt.Instance("vt-logistic")
    vt.orbit(henon, 1)
    n = 20000

    def calls():
        for _ in range(n):
            vt.orbit("vt-logistic", 1)

    def bangs():
        for _ in range(n):
            logistic.bang()

    def sends():
        for _ in range(n):
            logistic.send("lambda", 3.9)

    def steps():
        x, r = 0.5, 3.9
        for _ in range(n):
            x = r * x * (1 - x)

    call_s, bang_s, send_s, step_s = median_of(repetitions, calls, bangs, sends, steps)
    return {
        "call/orbit": dict(us=call_s / n * 1e6, goal="<= 10"),
        "step/bang": dict(bang_ns=bang_s / n * 1e9, python_step_ns=step_s / n * 1e9, ratio=bang_s / step_s,
                          goal="<= 2"),
        "step/send": dict(send_ns=send_s / n * 1e9, python_step_ns=step_s / n * 1e9, ratio=send_s / step_s,
                          goal="<= 2"),
    }


def orbit_figures(repetitions):
    out = {}
    for cls in ("vt-henon", "vt-lorenz"):
        for kind in ("orbit", "fresh"):
            rows, bangs, kept = [], [], [vt.orbit(cls, ROWS)]  # the plug-in loaded
            for _ in range(repetitions):
                if kind == "orbit":
                    kept.clear()
                t = time.perf_counter()
                kept.append(vt.orbit(cls, ROWS))
                rows.append(time.perf_counter() - t)
                bangs.append(vt._vt._bang_seconds(cls, ROWS))
            row_s, bang_s = statistics.median(rows), statistics.median(bangs)
            out[f"{kind}/{cls}"] = dict(row_ns=row_s / ROWS * 1e9, bang_ns=bang_s / ROWS * 1e9,
                                        ratio=row_s / bang_s, goal="<= 1.1" if kind == "orbit" else "")
    return out


def interrupt_figures(repetitions):
    delays = []
    for _ in range(repetitions):
        p = subprocess.Popen([sys.executable, "-c", textwrap.dedent("""
            import sys, time, vt
            vt.lyapunov("vt-lorenz", steps=1000)
            print("start", flush=True)
            try:
                vt.lyapunov("vt-lorenz", steps=10**11)
            except KeyboardInterrupt:
                print(time.monotonic(), flush=True)
        """)], stdout=subprocess.PIPE, text=True, env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)))
        p.stdout.readline()
        time.sleep(0.5)
        sent = time.monotonic()
        p.send_signal(signal.SIGINT)
        caught = float(p.stdout.readline())
        p.wait()
        delays.append(caught - sent)
    return {"interrupt": dict(ms=statistics.median(delays) * 1e3, worst_ms=max(delays) * 1e3, goal="<= 100")}


def example_figures():
    script = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "python", "bifurcation.py")
    out = child(f"""
        import os, resource, runpy, sys, tempfile, time
        import matplotlib
        matplotlib.use("Agg")
        import vt
        sys.argv = ["bifurcation.py", os.path.join(tempfile.mkdtemp(), "b.png")]
        before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        t = time.perf_counter()
        g = runpy.run_path({script!r}, run_name="not_main")
        print(g["work_seconds"], resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before)
    """)
    work, grown = out.split()
    return {"example": dict(work_ms=float(work) * 1e3, peak_growth_mb=int(grown) / 1024, goal="< 50 ms, < 50 MB")}


def plane_figures(quick):
    import distributed
    import vt.distributed

    size = (160, 120) if quick else (400, 300)
    kwargs = dict(sequence="AB", size=size, steps=2000, transient=1000, shards=32)
    seconds, values = {}, {}
    for workers in (1, 4):
        with vt.distributed.local_cluster(workers) as cluster, distributed.Client(cluster) as client:
            client.submit(vt.distributed._plane, vt.distributed.digest("vt-logistic"), "vt-logistic", "lambda",
                          (2, 4), "lambda", (2, 4), size=(1, 1), steps=1, threads=1,
                          pure=False).result()  # the workers have imported vt
            t = time.perf_counter()
            values[workers] = vt.distributed.plane("vt-logistic", "lambda", (2, 4), "lambda", (2, 4),
                                                   client=client, **kwargs)
            seconds[workers] = time.perf_counter() - t
    assert values[1].tobytes() == values[4].tobytes()
    return {"plane/workers": dict(one_s=seconds[1], four_s=seconds[4], speedup=seconds[1] / seconds[4],
                                  goal=">= 3 (one worker >= 10 s)", size=f"{size[0]}x{size[1]}", cores=CORES)}


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--json", help="write the figures here too")
    p.add_argument("--quick", action="store_true", help="fewer repetitions (a smoke run)")
    p.add_argument("--only", help="comma-separated: bifurcation, memory, step, orbit, interrupt, example, plane")
    a = p.parse_args()
    parts = set(a.only.split(",")) if a.only else {"bifurcation", "memory", "step", "orbit", "interrupt",
                                                   "example", "plane"}
    reps = 3 if a.quick else 9
    load = os.getloadavg()[0]
    figures = {}
    if "bifurcation" in parts:
        figures.update(bifurcation_figures(reps))
    if "memory" in parts:
        figures.update(memory_figures())
    if "step" in parts:
        figures.update(step_figures(reps))
    if "orbit" in parts:
        figures.update(orbit_figures(3 if a.quick else 7))
    if "interrupt" in parts:
        figures.update(interrupt_figures(3 if a.quick else 7))
    if "example" in parts:
        figures.update(example_figures())
    if "plane" in parts:
        figures.update(plane_figures(a.quick))
    for name, f in figures.items():
        shown = ", ".join(f"{k} {v:.3g}" if isinstance(v, float) else f"{k} {v}" for k, v in f.items())
        print(f"{name:18} {shown}")
    print(f"cores {CORES}, load average {load:.1f} before, {os.getloadavg()[0]:.1f} after")
    if a.json:
        with open(a.json, "w") as out:
            json.dump(dict(figures, cores=CORES, load=[load, os.getloadavg()[0]]), out, indent=2)


if __name__ == "__main__":
    main()
