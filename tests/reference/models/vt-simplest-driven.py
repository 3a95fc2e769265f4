# vt-simplest-driven: x'' + x^3 = sin(phase), phase' = w, one Runge-Kutta step, then the phase within a turn.
import math

import crmath

from rk4 import rk4

NAME = "vt-simplest-driven"
SET = ["x", "y", "phase", "w", "dt"]
DEFAULTS = {"x": 0.0, "y": 0.0, "phase": 0.0, "w": 1.88, "dt": 0.01}
OUTLETS = ["x", "y", "phase"]
MESSAGES = ["w", "dt", "phase"]


def step(v):
    w = v["w"]
    rk4(v, ["x", "y", "phase"], lambda s: [s[1], -((s[0] * s[0]) * s[0]) + crmath.sin(s[2]), w], v["dt"])
    v["phase"] = math.fmod(v["phase"], 2 * math.pi)
