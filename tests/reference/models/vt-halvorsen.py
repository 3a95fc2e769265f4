# vt-halvorsen: x' = -a x - 4 y - 4 z - y^2 and its turns, one Runge-Kutta step.
from rk4 import rk4

NAME = "vt-halvorsen"
SET = ["x", "y", "z", "a", "dt"]
DEFAULTS = {"x": -5.0, "y": 0.0, "z": 0.0, "a": 1.27, "dt": 0.01}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["a", "dt"]


def step(v):
    a = v["a"]

    def f(s):
        x, y, z = s
        return [-a * x - 4 * y - 4 * z - y * y, -a * y - 4 * z - 4 * x - z * z, -a * z - 4 * x - 4 * y - x * x]

    rk4(v, ["x", "y", "z"], f, v["dt"])
