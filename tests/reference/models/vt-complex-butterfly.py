# vt-complex-butterfly: x' = a (y - x), y' = -z sgn x, z' = |x| - 1, one Runge-Kutta step.
from rk4 import rk4
from sign import sgn, magnitude

NAME = "vt-complex-butterfly"
SET = ["x", "y", "z", "a", "dt"]
DEFAULTS = {"x": 0.2, "y": 0.0, "z": 0.0, "a": 0.55, "dt": 0.04}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["a", "dt", "x"]


def step(v):
    a = v["a"]
    rk4(v, ["x", "y", "z"], lambda s: [a * (s[1] - s[0]), (-s[2]) * sgn(s[0]), magnitude(s[0]) - 1],
        v["dt"])
