# vt-chen: x' = a (y - x), y' = (c - a) x - x z + c y, z' = x y - b z, one Runge-Kutta step.
from rk4 import rk4

NAME = "vt-chen"
SET = ["x", "y", "z", "a", "b", "c", "dt"]
DEFAULTS = {"x": -10.0, "y": 0.0, "z": 37.0, "a": 35.0, "b": 3.0, "c": 28.0, "dt": 0.005}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["a", "b", "c", "dt"]


def step(v):
    a, b, c = v["a"], v["b"], v["c"]
    rk4(v, ["x", "y", "z"],
        lambda s: [a * (s[1] - s[0]), (c - a) * s[0] - s[0] * s[2] + c * s[1], s[0] * s[1] - b * s[2]], v["dt"])
