# vt-pwl-jerk: x''' = -a x'' - x' + |x| - 1 as x' = y, y' = z, z' = -a z - y + |x| - 1, one Runge-Kutta step.
from rk4 import rk4
from sign import magnitude

NAME = "vt-pwl-jerk"
SET = ["x", "y", "z", "a", "dt"]
DEFAULTS = {"x": 0.0, "y": -0.7, "z": 0.0, "a": 0.6, "dt": 0.01}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["a", "dt", "y"]


def step(v):
    a = v["a"]
    rk4(v, ["x", "y", "z"], lambda s: [s[1], s[2], ((-(a * s[2]) - s[1]) + magnitude(s[0])) - 1],
        v["dt"])
