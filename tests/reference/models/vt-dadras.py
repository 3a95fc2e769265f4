# vt-dadras: x' = y - a x + b y z, y' = c y - x z + z, z' = d x y - h z, one Runge-Kutta step.
from rk4 import rk4

NAME = "vt-dadras"
SET = ["x", "y", "z", "a", "b", "c", "d", "h", "dt"]
DEFAULTS = {"x": 1.0, "y": 1.0, "z": 1.0, "a": 3.0, "b": 2.7, "c": 1.7, "d": 2.0, "h": 9.0, "dt": 0.01}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["a", "b", "c", "d", "h", "dt"]


def step(v):
    a, b, c, d, h = (v[k] for k in "abcdh")

    def f(s):
        x, y, z = s
        return [y - a * x + b * y * z, c * y - x * z + z, d * x * y - h * z]

    rk4(v, ["x", "y", "z"], f, v["dt"])
