# vt-van-der-pol: x'' - b (1 - x^2) x' + x = a sin(phase), phase' = w, one Runge-Kutta step of
# (x, x', phase), then the phase keeps its remainder after whole turns.
import math

import crmath

from rk4 import rk4

NAME = "vt-van-der-pol"
SET = ["x", "y", "phase", "b", "a", "w", "dt"]
DEFAULTS = {"x": -1.9, "y": 0.0, "phase": 0.0, "b": 3.0, "a": 5.0, "w": 1.788, "dt": 0.02}
OUTLETS = ["x", "y", "phase"]
MESSAGES = ["b", "a", "w", "dt"]


def step(v):
    b, a, w = v["b"], v["a"], v["w"]
    rk4(v, ["x", "y", "phase"], lambda s: [s[1], b * (1 - s[0] * s[0]) * s[1] - s[0] + a * crmath.sin(s[2]), w], v["dt"])
    v["phase"] = math.fmod(v["phase"], 2 * math.pi)
