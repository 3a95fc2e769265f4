# vt-shaw: x' = y + a sin(phase), y' = -x + b (1 - x^2) y, phase' = w, one Runge-Kutta step, then the phase
# within a turn.
import math

import crmath

from rk4 import rk4

NAME = "vt-shaw"
SET = ["x", "y", "phase", "b", "a", "w", "dt"]
DEFAULTS = {"x": 1.3, "y": 0.0, "phase": 0.0, "b": 1.0, "a": 1.0, "w": 2.0, "dt": 0.02}
OUTLETS = ["x", "y", "phase"]
MESSAGES = ["b", "a", "w", "dt", "x"]


def step(v):
    b, a, w = v["b"], v["a"], v["w"]
    rk4(v, ["x", "y", "phase"],
        lambda s: [s[1] + a * crmath.sin(s[2]), -s[0] + (b * (1 - s[0] * s[0])) * s[1], w], v["dt"])
    v["phase"] = math.fmod(v["phase"], 2 * math.pi)
