# vt-windmi: x''' = -a x'' - x' + b - exp x as x' = y, y' = z, z' = -a z - y + b - exp x, one Runge-Kutta step.
import math

import crmath

from rk4 import rk4

NAME = "vt-windmi"
SET = ["x", "y", "z", "a", "b", "dt"]
DEFAULTS = {"x": 0.0, "y": 0.8, "z": 0.0, "a": 0.7, "b": 2.5, "dt": 0.02}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["a", "b", "dt"]


def step(v):
    a, b = v["a"], v["b"]
    rk4(v, ["x", "y", "z"], lambda s: [s[1], s[2], ((-(a * s[2]) - s[1]) + b) - crmath.exp(s[0])], v["dt"])
