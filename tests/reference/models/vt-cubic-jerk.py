# vt-cubic-jerk: x''' = -a x'' + x x'^2 - x as x' = y, y' = z, z' = -a z + x y^2 - x, one Runge-Kutta step.
from rk4 import rk4

NAME = "vt-cubic-jerk"
SET = ["x", "y", "z", "a", "dt"]
DEFAULTS = {"x": 0.0, "y": 0.96, "z": 0.0, "a": 2.028, "dt": 0.04}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["a", "dt"]
SPREAD = 0.005  # chaotic only in a narrow band of a; wider settings fall to the origin


def step(v):
    a = v["a"]
    rk4(v, ["x", "y", "z"], lambda s: [s[1], s[2], (-(a * s[2]) + (s[0] * s[1]) * s[1]) - s[0]], v["dt"])
