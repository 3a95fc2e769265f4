# vt-hindmarsh-rose: x' = y - a x^3 + b x^2 - z + i, y' = c - d x^2 - y, z' = r (s (x - xr) - z),
# one Runge-Kutta step.
from rk4 import rk4

NAME = "vt-hindmarsh-rose"
SET = ["x", "y", "z", "a", "b", "c", "d", "r", "s", "xr", "i", "dt"]
DEFAULTS = {"x": -1.6, "y": 0.0, "z": 0.0, "a": 1.0, "b": 3.0, "c": 1.0, "d": 5.0, "r": 0.006, "s": 4.0,
            "xr": -1.6, "i": 3.25, "dt": 0.05}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["a", "b", "c", "d", "r", "s", "xr", "i", "dt"]


def step(v):
    a, b, c, d, r, s, xr, i = (v[k] for k in ["a", "b", "c", "d", "r", "s", "xr", "i"])

    def f(q):
        x, y, z = q
        x2 = x * x
        return [y - a * (x2 * x) + b * x2 - z + i, c - d * x2 - y, r * (s * (x - xr) - z)]

    rk4(v, ["x", "y", "z"], f, v["dt"])
