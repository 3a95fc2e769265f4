# vt-lu: x' = a (y - x), y' = -x z + c y, z' = x y - b z, one Runge-Kutta step.
from rk4 import rk4

NAME = "vt-lu"
SET = ["x", "y", "z", "a", "b", "c", "dt"]
DEFAULTS = {"x": 1.0, "y": 1.0, "z": 1.0, "a": 36.0, "b": 3.0, "c": 20.0, "dt": 0.005}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["a", "b", "c", "dt"]


def step(v):
    a, b, c = v["a"], v["b"], v["c"]
    rk4(v, ["x", "y", "z"], lambda s: [a * (s[1] - s[0]), -s[0] * s[2] + c * s[1], s[0] * s[1] - b * s[2]], v["dt"])
