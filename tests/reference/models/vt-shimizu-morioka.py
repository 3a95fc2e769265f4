# vt-shimizu-morioka: x' = y, y' = x - a y - x z, z' = -b z + x^2, one Runge-Kutta step.
from rk4 import rk4

NAME = "vt-shimizu-morioka"
SET = ["x", "y", "z", "a", "b", "dt"]
DEFAULTS = {"x": 0.1, "y": 0.0, "z": 0.0, "a": 0.75, "b": 0.45, "dt": 0.05}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["a", "b", "dt"]


def step(v):
    a, b = v["a"], v["b"]
    rk4(v, ["x", "y", "z"], lambda s: [s[1], s[0] - a * s[1] - s[0] * s[2], -b * s[2] + s[0] * s[0]], v["dt"])
