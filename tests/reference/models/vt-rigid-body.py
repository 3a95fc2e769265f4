# vt-rigid-body: x' = -a x + y + 10 y z, y' = -x - a y + 5 x z, z' = b z - 5 x y, one Runge-Kutta step.
from rk4 import rk4

NAME = "vt-rigid-body"
SET = ["x", "y", "z", "a", "b", "dt"]
DEFAULTS = {"x": 0.6, "y": 0.0, "z": 0.0, "a": 0.4, "b": 0.175, "dt": 0.04}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["a", "b", "dt"]


def step(v):
    a, b = v["a"], v["b"]

    def slope(s):
        x, y, z = s
        return [(-(a * x) + y) + (10 * y) * z, (-x - a * y) + (5 * x) * z, b * z - (5 * x) * y]

    rk4(v, ["x", "y", "z"], slope, v["dt"])
