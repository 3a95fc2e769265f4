# vt-double-scroll: x''' = -a (x'' + x' + x - sgn x) as x' = y, y' = z, z' = -a (z + y + x - sgn x),
# one Runge-Kutta step.
from rk4 import rk4
from sign import sgn

NAME = "vt-double-scroll"
SET = ["x", "y", "z", "a", "dt"]
DEFAULTS = {"x": 0.01, "y": 0.01, "z": 0.0, "a": 0.8, "dt": 0.04}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["a", "dt", "x"]


def step(v):
    a = v["a"]
    rk4(v, ["x", "y", "z"], lambda s: [s[1], s[2], -(a * (((s[2] + s[1]) + s[0]) - sgn(s[0])))], v["dt"])
