# vt-rabinovich-fabrikant: x' = y (z - 1 + x^2) + gamma x, y' = x (3 z + 1 - x^2) + gamma y,
# z' = -2 z (alpha + x y), one Runge-Kutta step.
from rk4 import rk4

NAME = "vt-rabinovich-fabrikant"
SET = ["x", "y", "z", "gamma", "alpha", "dt"]
DEFAULTS = {"x": -1.0, "y": 0.0, "z": 0.5, "gamma": 0.87, "alpha": 1.1, "dt": 0.01}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["gamma", "alpha", "dt"]


def step(v):
    g, al = v["gamma"], v["alpha"]

    def f(s):
        x, y, z = s
        return [y * (z - 1 + x * x) + g * x, x * (3 * z + 1 - x * x) + g * y, -2 * z * (al + x * y)]

    rk4(v, ["x", "y", "z"], f, v["dt"])
