# vt-nose-hoover: x' = y, y' = -x + y z, z' = a - y^2, one Runge-Kutta step.
from rk4 import rk4

NAME = "vt-nose-hoover"
SET = ["x", "y", "z", "a", "dt"]
DEFAULTS = {"x": 0.0, "y": 5.0, "z": 0.0, "a": 1.0, "dt": 0.01}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["a", "dt"]


def step(v):
    a = v["a"]
    rk4(v, ["x", "y", "z"], lambda s: [s[1], -s[0] + s[1] * s[2], a - s[1] * s[1]], v["dt"])
