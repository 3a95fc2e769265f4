# vt-jerk: x''' = -a x'' + x'^2 - x as x' = y, y' = z, z' = -a z + y^2 - x, one Runge-Kutta step.
from rk4 import rk4

NAME = "vt-jerk"
SET = ["x", "y", "z", "a", "dt"]
DEFAULTS = {"x": -0.9, "y": 0.0, "z": 0.5, "a": 2.017, "dt": 0.05}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["a", "dt"]


def step(v):
    a = v["a"]
    rk4(v, ["x", "y", "z"], lambda s: [s[1], s[2], -a * s[2] + s[1] * s[1] - s[0]], v["dt"])
