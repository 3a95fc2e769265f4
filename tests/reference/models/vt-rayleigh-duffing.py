# vt-rayleigh-duffing: x'' - b (1 - c x'^2) x' + x^3 = a sin(phase), phase' = w, one Runge-Kutta step, then the
# phase within a turn.
import math

import crmath

from rk4 import rk4

NAME = "vt-rayleigh-duffing"
SET = ["x", "y", "phase", "b", "c", "a", "w", "dt"]
DEFAULTS = {"x": 0.3, "y": 0.0, "phase": 0.0, "b": 0.2, "c": 4.0, "a": 0.3, "w": 1.1, "dt": 0.02}
OUTLETS = ["x", "y", "phase"]
MESSAGES = ["b", "c", "a", "w", "dt"]


def step(v):
    b, c, a, w = v["b"], v["c"], v["a"], v["w"]

    def slope(s):
        x, y, phase = s
        return [y, ((b * (1 - (c * y) * y)) * y - (x * x) * x) + a * crmath.sin(phase), w]

    rk4(v, ["x", "y", "phase"], slope, v["dt"])
    v["phase"] = math.fmod(v["phase"], 2 * math.pi)
