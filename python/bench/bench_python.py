"""Benchmarks of the Python module, each figure a ratio of two things timed
in the same run (medians of interleaved repetitions):

  orbit/<class>   ns per row of vt.orbit(class, 10**6) against ns per bang
                  of one instance through the host into a sink that only
                  counts (the host benchmark's bang); each array is freed
                  before the next orbit, whose rows take its memory
  fresh/<class>   the same with every array kept until the next is made,
                  so that each orbit's rows are new memory
  plane/workers   vt.distributed.plane on a LocalCluster of 4 one-thread
                  workers against 1, for a plane of at least 10 s of work,
                  with the cores and the load beside it

    python3 python/bench/bench_python.py [--json FILE] [--quick]
"""
import argparse
import json
import os
import statistics
import time

import vt
import vt._vt

ROWS = 10**6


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


def plane_figures(quick):
    import distributed

    size = (160, 120) if quick else (400, 300)
    kwargs = dict(sequence="AB", size=size, steps=2000, transient=1000, shards=32)
    seconds, values = {}, {}
    for workers in (1, 4):
        with vt.distributed.local_cluster(workers) as cluster, distributed.Client(cluster) as client:
            client.submit(vt.distributed._plane, "vt-logistic", "lambda", (2, 4), "lambda", (2, 4), size=(1, 1),
                          steps=1, threads=1).result()  # the workers have imported vt
            t = time.perf_counter()
            values[workers] = vt.distributed.plane("vt-logistic", "lambda", (2, 4), "lambda", (2, 4),
                                                   client=client, **kwargs)
            seconds[workers] = time.perf_counter() - t
    assert values[1].tobytes() == values[4].tobytes()
    return {"plane/workers": dict(one_s=seconds[1], four_s=seconds[4], speedup=seconds[1] / seconds[4],
                                  goal=">= 3 (one worker >= 10 s)", size=f"{size[0]}x{size[1]}",
                                  cores=len(os.sched_getaffinity(0)), load=os.getloadavg()[0])}


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--json", help="write the figures here too")
    p.add_argument("--quick", action="store_true", help="a small plane and fewer repetitions (a smoke run)")
    p.add_argument("--only", choices=("orbit", "plane"))
    a = p.parse_args()
    load = os.getloadavg()[0]
    figures = {}
    if a.only != "plane":
        figures.update(orbit_figures(3 if a.quick else 7))
    if a.only != "orbit":
        import vt.distributed  # noqa: F401

        figures.update(plane_figures(a.quick))
    for name, f in figures.items():
        shown = ", ".join(f"{k} {v:.3g}" if isinstance(v, float) else f"{k} {v}" for k, v in f.items())
        print(f"{name:18} {shown}")
    print(f"cores {len(os.sched_getaffinity(0))}, load average {load:.1f} before, {os.getloadavg()[0]:.1f} after")
    if a.json:
        with open(a.json, "w") as out:
            json.dump(figures, out, indent=2)


if __name__ == "__main__":
    main()
