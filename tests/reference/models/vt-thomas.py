# vt-thomas: x' = sin y - b x, y' = sin z - b y, z' = sin x - b z, one Runge-Kutta step.
import math

import crmath

from rk4 import rk4

NAME = "vt-thomas"
SET = ["x", "y", "z", "b", "dt"]
DEFAULTS = {"x": 0.1, "y": 0.0, "z": 0.0, "b": 0.18, "dt": 0.05}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["b", "dt"]


def step(v):
    b = v["b"]
    rk4(v, ["x", "y", "z"],
        lambda s: [crmath.sin(s[1]) - b * s[0], crmath.sin(s[2]) - b * s[1], crmath.sin(s[0]) - b * s[2]], v["dt"])
