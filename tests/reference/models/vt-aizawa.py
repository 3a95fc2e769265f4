# vt-aizawa: x' = (z - b) x - d y, y' = d x + (z - b) y,
# z' = c + a z - (x^2 + y^2)(1 + e z) + f z x^3 - z^3/3, the third a double, one Runge-Kutta step.
from rk4 import rk4

NAME = "vt-aizawa"
SET = ["x", "y", "z", "a", "b", "c", "d", "e", "f", "dt"]
DEFAULTS = {"x": 0.1, "y": 0.0, "z": 0.0, "a": 0.95, "b": 0.7, "c": 0.6, "d": 3.5, "e": 0.25, "f": 0.1, "dt": 0.01}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["a", "b", "c", "d", "e", "f", "dt"]


def step(v):
    a, b, c, d, e, f = (v[k] for k in "abcdef")

    def slope(s):
        x, y, z = s
        return [(z - b) * x - d * y, d * x + (z - b) * y,
                c + a * z - (x * x + y * y) * (1 + e * z) + f * z * (x * x * x) - z * z * z * (1 / 3)]

    rk4(v, ["x", "y", "z"], slope, v["dt"])
