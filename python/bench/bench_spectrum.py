"""The Hénon-Heiles spectrum (4 exponents over 10**4 steps, energy near 1/6,
vt-henon-heilles's preset sixth) by vt.spectrum against the same method
written as a user would in numpy: the object's step and its Jacobian as
Python functions, the frame carried by J @ Q and made orthonormal by
numpy.linalg.qr every step, the logs of |diag R| summed. Both in one run,
the medians of interleaved repetitions on the calling thread, with their
exponents beside them (the same orbit, so they agree to rounding).

    python3 python/bench/bench_spectrum.py [--json FILE] [--repetitions N]
"""
import argparse
import json
import os
import statistics
import time

import numpy as np

import vt

STEPS = 10**4


def setting():
    """x, y, x', y', e and dt as the preset leaves them, from vt's own orbit."""
    preset = next(p for p in vt.info("vt-henon-heilles")["presets"] if p["name"] == "sixth")
    first = vt.orbit("vt-henon-heilles", 1, messages=preset["messages"])[0]
    dt = np.float64(np.float32(0.02))  # set's atom, a float
    return first, dt, preset["messages"]


def step(s, dt):
    """One semi-implicit Euler step, in the object's order and grouping."""
    x, y, xp, yp = s
    fx = (-x) - (2 * x) * y
    fy = (y * y - y) - x * x
    xp = fx * dt + xp
    yp = fy * dt + yp
    return np.array([xp * dt + x, yp * dt + y, xp, yp])


def jacobian(s, dt):
    x, y, _, _ = s
    dfx = np.array([-1 - 2 * y, -2 * x])  # d fx / d(x, y)
    dfy = np.array([-2 * x, 2 * y - 1])
    j = np.zeros((4, 4))
    j[2, :2], j[2, 2] = dfx * dt, 1  # x' <- fx dt + x'
    j[3, :2], j[3, 3] = dfy * dt, 1
    j[0] = dt * j[2]
    j[0, 0] += 1  # x <- x' dt + x
    j[1] = dt * j[3]
    j[1, 1] += 1
    return j


def numpy_spectrum(start, dt):
    s, q, sums = start.copy(), np.eye(4), np.zeros(4)
    for _ in range(STEPS):
        q = jacobian(s, dt) @ q
        s = step(s, dt)
        q, r = np.linalg.qr(q)
        sums += np.log(np.abs(np.diag(r)))
    return sums / STEPS


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--json")
    parser.add_argument("--repetitions", type=int, default=7)
    a = parser.parse_args()
    start, dt, messages = setting()
    ours, theirs = [], []
    for _ in range(a.repetitions):
        t = time.perf_counter()
        got = vt.spectrum("vt-henon-heilles", steps=STEPS, transient=0, messages=messages)
        ours.append(time.perf_counter() - t)
        t = time.perf_counter()
        want = numpy_spectrum(start, dt)
        theirs.append(time.perf_counter() - t)
    vt_s, np_s = statistics.median(ours), statistics.median(theirs)
    figures = {
        "spectrum/vt-henon-heilles": dict(
            vt_ms=vt_s * 1e3, numpy_ms=np_s * 1e3, faster=np_s / vt_s, goal=">= 50",
            published_ms=95.7, faster_than_published=95.7 / (vt_s * 1e3),
            vt_exponents=got["exponents"].tolist(), numpy_exponents=want.tolist(),
            cores=os.cpu_count(), load=os.getloadavg()[0]),
    }
    for name, f in figures.items():
        print(f"{name}: vt {f['vt_ms']:.3f} ms, numpy {f['numpy_ms']:.1f} ms: {f['faster']:.0f} times faster "
              f"(the published 95.7 ms: {f['faster_than_published']:.0f} times); exponents {f['vt_exponents']} "
              f"and {f['numpy_exponents']}; {f['cores']} cores, load {f['load']:.1f}")
    if a.json:
        with open(a.json, "w") as out:
            json.dump(figures, out, indent=2)


if __name__ == "__main__":
    main()
