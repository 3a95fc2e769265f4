#!/usr/bin/python3
"""Figures of the pictures, each measured in this one run (make bench):

  numba      one core, 10^8 points into 800 x 800: `vt plot --threads 1 --bare` against the loop
             attractor artists write in Python, compiled by numba, which iterates the same map with
             the object's own formula (vt-lorenz: the same Heun step) and bins the points. Each side
             is timed three times in turn, pinned to the same core; the medians' ratio is the figure.
             vt's time is less its start-up (a picture of 1000 points). That numba's orbit is the
             object's, to the bit, is checked against `vt orbit` at the end of the orbit.
  movie      a 10-second 1280 x 720 movie at 30 frames a second, 10^6 points a frame, with its
             sound, on every core: its time against its length.
  bytes      every picture command's file the same bytes for 1, 2 and all threads.

Usage: bench/pictures.py VT JSON [CPU]
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

VT = OUT = None
CPU = "2"
POINTS = 100_000_000
W = H = 800


def f32(v):
    return float(np.float32(v))


def loops():
    from numba import njit

    @njit(cache=False)
    def henon(n, a, b, x0, x1, y0, y1):
        hist = np.zeros((H, W), np.uint32)
        sx = W / (x1 - x0)
        sy = H / (y1 - y0)
        x = 1.0
        y = 1.0
        for i in range(1000):
            x, y = (y + 1.0) - (x * x) * a, b * x
        for i in range(n):
            x, y = (y + 1.0) - (x * x) * a, b * x
            fx = (x - x0) * sx
            fy = (y1 - y) * sy
            if fx >= 0 and fx < W and fy >= 0 and fy < H:
                hist[int(fy), int(fx)] += 1
        return hist, x, y, 0.0

    @njit(cache=False)
    def clifford(n, a, b, c, d, x0, x1, y0, y1):
        hist = np.zeros((H, W), np.uint32)
        sx = W / (x1 - x0)
        sy = H / (y1 - y0)
        x = 0.0
        y = 0.0
        for i in range(1000 + n):
            s = np.sin(a * y)
            nx = np.cos(a * x) * c + s
            t = np.sin(b * x)
            ny = np.cos(b * y) * d + t
            x = nx
            y = ny
            if i >= 1000:
                fx = (x - x0) * sx
                fy = (y1 - y) * sy
                if fx >= 0 and fx < W and fy >= 0 and fy < H:
                    hist[int(fy), int(fx)] += 1
        return hist, x, y, 0.0

    @njit(cache=False)
    def lorenz(n, a, r, c, dt, x0, x1, y0, y1):
        hist = np.zeros((H, W), np.uint32)
        sx = W / (x1 - x0)
        sy = H / (y1 - y0)
        x = 0.1
        y = 0.1
        z = 0.1
        h = dt / 2
        for i in range(1000 + n):
            kx = (y - x) * a
            kz = x * y - z * c
            ky = (r - z) * x - y
            px = dt * kx + x
            py = dt * ky + y
            pz = dt * kz + z
            qx = (py - px) * a
            qz = px * py - pz * c
            qy = (r - pz) * px - py
            x = (kx + qx) * h + x
            y = (ky + qy) * h + y
            z = (kz + qz) * h + z
            if i >= 1000:
                fx = (x - x0) * sx
                fy = (y1 - z) * sy
                if fx >= 0 and fx < W and fy >= 0 and fy < H:
                    hist[int(fy), int(fx)] += 1
        return hist, x, y, z

    return {
        "vt-henon": (henon, (f32(1.4), f32(0.3)), (-1.5, 1.5, -0.45, 0.45), 0.8),
        "vt-clifford": (clifford, (f32(-1.4), f32(1.6), 1.0, f32(0.7)), (-2.2, 2.2, -2.2, 2.2), 1.0),
        "vt-lorenz": (lorenz, (10.0, 28.0, 2.67, 0.01), (-25.0, 25.0, 0.0, 55.0), 0.8),
    }


def pinned(args):
    return ["taskset", "-c", CPU] + args


def seconds(cmd):
    start = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def vt_plot(cls, window, points, out):
    return pinned([VT, "plot", "--threads", "1", "--bare", "--size", f"{W}x{H}", "--points", str(points),
                   "--range"] + [repr(v) for v in window] + ["-o", out, cls])


NUMBA_CHILD = """
import sys, time, json
sys.path.insert(0, %r)
import pictures
table = pictures.loops()
fn, params, window, goal = table[%r]
fn(1000, *params, *window)
start = time.perf_counter()
hist, x, y, z = fn(%d, *params, *window)
t = time.perf_counter() - start
print(json.dumps({"seconds": t, "drawn": int(hist.sum()), "state": [repr(x), repr(y), repr(z)]}))
"""


def numba_run(cls):
    code = NUMBA_CHILD % (os.path.dirname(os.path.abspath(__file__)), cls, POINTS)
    env = dict(os.environ)
    env.pop("OPENBLAS_CORETYPE", None)
    env.pop("OPENBLAS_L2_SIZE", None)
    out = subprocess.run(pinned(["/usr/bin/python3", "-c", code]), check=True, capture_output=True,
                         text=True, env=env).stdout
    return json.loads(out.strip().splitlines()[-1])


def same_orbit(cls, state):
    """numba's state after 1000 + 10^8 steps against vt orbit's after as many bangs."""
    rows = subprocess.run([VT, "orbit", "--transient", str(POINTS + 1000), "-n", "1", cls], check=True,
                          capture_output=True, text=True).stdout.splitlines()
    values = rows[1].split(",")
    names = rows[0].split(",")
    want = {"x": state[0], "y": state[1], "z": state[2]}
    return all(float(values[k]) == float(want[n]) for k, n in enumerate(names) if n in want)


def numba_figures(tmp):
    figures = {}
    for cls, (fn, params, window, goal) in loops().items():
        png = os.path.join(tmp, cls + ".png")
        start_up = statistics.median(seconds(vt_plot(cls, window, 1000, png)) for _ in range(3))
        vt_times, nb_times, nb = [], [], None
        for _ in range(3):
            vt_times.append(seconds(vt_plot(cls, window, POINTS, png)) - start_up)
            nb = numba_run(cls)
            nb_times.append(nb["seconds"])
        vt_s, nb_s = statistics.median(vt_times), statistics.median(nb_times)
        figures[cls] = {"vt_s": round(vt_s, 3), "numba_s": round(nb_s, 3), "ratio": round(vt_s / nb_s, 3),
                        "goal": goal, "start_up_s": round(start_up, 3), "same_orbit": same_orbit(cls, nb["state"])}
        print(f"numba/{cls}: vt {vt_s:.3f} s, numba {nb_s:.3f} s: {vt_s / nb_s:.2f} (goal <= {goal}); "
              f"the same orbit: {figures[cls]['same_orbit']}", flush=True)
    return figures


def movie_figure(tmp):
    out = os.path.join(tmp, "morph.mp4")
    cmd = [VT, "movie", "-o", out, "--sweep", "a", "1.3", "1.42", "--seconds", "10", "--fps", "30", "--sound",
           "vt-henon"]
    t = statistics.median(seconds(cmd) for _ in range(3))
    print(f"movie/vt-henon: 10 s of 1280x720 at 30 fps, 10^6 points a frame, with sound: {t:.2f} s "
          f"({t / 10:.2f} x its length; goal < 10) on {os.cpu_count()} cores", flush=True)
    return {"seconds": round(t, 3), "ratio": round(t / 10, 3), "goal": 10, "cores": os.cpu_count()}


def bytes_figure(tmp):
    cores = str(os.cpu_count())
    commands = {
        "plot density": ["plot", "--preset", "classic", "--size", "400x300", "vt-clifford"],
        "plot orbits": ["plot", "--orbits", "12", "--points", "3000000", "--supersample", "2", "--tone", "eq",
                        "vt-jong"],
        "plot sweep": ["plot", "--sweep", "lambda", "2.8", "4", "--size", "400x300", "vt-logistic"],
        "plot svg": ["plot", "--size", "300x200", "vt-henon"],
        "lyapunov plane": ["lyapunov", "--plane", "a", "1", "1.4", "b", "0.2", "0.3", "--size", "60x40",
                           "vt-henon"],
        "movie": ["movie", "--sweep", "a", "1.2", "1.4", "--seconds", "1", "--sound", "--size", "320x180",
                  "vt-henon"],
    }
    ext = {"plot svg": ".svg", "movie": ".mp4"}
    same = {}
    for name, args in commands.items():
        files = []
        for t in ["1", "2", cores]:
            f = os.path.join(tmp, name.replace(" ", "-") + "-" + t + ext.get(name, ".png"))
            cmd = [VT, args[0], "--threads", t, "-o", f] + args[1:]
            subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            files.append(open(f, "rb").read())
        same[name] = all(b == files[0] for b in files)
        print(f"bytes/{name}: the same for 1, 2 and {cores} threads: {same[name]}", flush=True)
    return same


if __name__ == "__main__":
    VT, OUT = sys.argv[1], sys.argv[2]
    CPU = sys.argv[3] if len(sys.argv) > 3 and sys.argv[3] else CPU
    with tempfile.TemporaryDirectory() as tmp:
        result = {"numba": numba_figures(tmp), "movie": movie_figure(tmp), "bytes": bytes_figure(tmp),
                  "cores": os.cpu_count(), "cpu": CPU}
    with open(OUT, "w") as f:
        json.dump(result, f, indent=1)
