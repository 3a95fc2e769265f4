# vt-duffing-van-der-pol: x'' - mu (1 - gamma x^2) x' + x^3 = a sin(phase), phase' = w, one Runge-Kutta step,
# then the phase within a turn.
import math

import crmath

from rk4 import rk4

NAME = "vt-duffing-van-der-pol"
SET = ["x", "y", "phase", "mu", "gamma", "a", "w", "dt"]
DEFAULTS = {"x": 0.2, "y": -0.2, "phase": 0.0, "mu": 0.2, "gamma": 8.0, "a": 0.35, "w": 1.02, "dt": 0.04}
OUTLETS = ["x", "y", "phase"]
MESSAGES = ["mu", "gamma", "a", "w", "dt"]


def step(v):
    mu, gamma, a, w = v["mu"], v["gamma"], v["a"], v["w"]

    def slope(s):
        x, y, phase = s
        return [y, ((mu * (1 - (gamma * x) * x)) * y - (x * x) * x) + a * crmath.sin(phase), w]

    rk4(v, ["x", "y", "phase"], slope, v["dt"])
    v["phase"] = math.fmod(v["phase"], 2 * math.pi)
