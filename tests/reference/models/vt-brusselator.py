# vt-brusselator: x' = x^2 y - (b + 1) x + a + f sin(phase), y' = -x^2 y + b x, phase' = w, one Runge-Kutta
# step, then the phase within a turn.
import math

import crmath

from rk4 import rk4

NAME = "vt-brusselator"
SET = ["x", "y", "phase", "a", "b", "f", "w", "dt"]
DEFAULTS = {"x": 0.3, "y": 2.0, "phase": 0.0, "a": 0.4, "b": 1.2, "f": 0.05, "w": 0.8, "dt": 0.05}
OUTLETS = ["x", "y", "phase"]
MESSAGES = ["a", "b", "f", "w", "dt"]


def step(v):
    a, b, f, w = v["a"], v["b"], v["f"], v["w"]

    def slope(s):
        x, y, phase = s
        return [(((x * x) * y - (b + 1) * x) + a) + f * crmath.sin(phase), -((x * x) * y) + b * x, w]

    rk4(v, ["x", "y", "phase"], slope, v["dt"])
    v["phase"] = math.fmod(v["phase"], 2 * math.pi)
