# vt-ueda: x'' + k x' + x^3 = b sin(phase), phase' = 1, one Runge-Kutta step of (x, x', phase),
# then the phase keeps its remainder after whole turns.
import math

import crmath

from rk4 import rk4

NAME = "vt-ueda"
SET = ["x", "y", "phase", "k", "b", "dt"]
DEFAULTS = {"x": 2.5, "y": 0.0, "phase": 0.0, "k": 0.05, "b": 7.5, "dt": 0.1}
OUTLETS = ["x", "y", "phase"]
MESSAGES = ["k", "b", "dt"]


def step(v):
    k, b = v["k"], v["b"]
    rk4(v, ["x", "y", "phase"], lambda s: [s[1], b * crmath.sin(s[2]) - k * s[1] - s[0] * s[0] * s[0], 1], v["dt"])
    v["phase"] = math.fmod(v["phase"], 2 * math.pi)
