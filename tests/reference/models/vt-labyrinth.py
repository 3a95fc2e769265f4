# vt-labyrinth: x' = sin y, y' = sin z, z' = sin x, one Runge-Kutta step.
import math

import crmath

from rk4 import rk4

NAME = "vt-labyrinth"
SET = ["x", "y", "z", "dt"]
DEFAULTS = {"x": 0.1, "y": 0.0, "z": 0.0, "dt": 0.05}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["dt", "x", "z"]


def step(v):
    rk4(v, ["x", "y", "z"], lambda s: [crmath.sin(s[1]), crmath.sin(s[2]), crmath.sin(s[0])], v["dt"])
