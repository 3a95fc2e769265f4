# vt-pendulum: x'' + b x' + sin x = a sin(phase), phase' = w, one Runge-Kutta step, then the phase within a turn.
import math

import crmath

from rk4 import rk4

NAME = "vt-pendulum"
SET = ["x", "y", "phase", "b", "a", "w", "dt"]
DEFAULTS = {"x": 0.0, "y": 0.0, "phase": 0.0, "b": 0.05, "a": 0.6, "w": 0.7, "dt": 0.05}
OUTLETS = ["x", "y", "phase"]
MESSAGES = ["b", "a", "w", "dt", "phase"]


def step(v):
    b, a, w = v["b"], v["a"], v["w"]
    rk4(v, ["x", "y", "phase"], lambda s: [s[1], (-(b * s[1]) - crmath.sin(s[0])) + a * crmath.sin(s[2]), w], v["dt"])
    v["phase"] = math.fmod(v["phase"], 2 * math.pi)
