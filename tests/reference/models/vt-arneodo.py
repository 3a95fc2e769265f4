# vt-arneodo: x' = y, y' = z, z' = -a x - b y - z + c x^3, one Runge-Kutta step.
from rk4 import rk4

NAME = "vt-arneodo"
SET = ["x", "y", "z", "a", "b", "c", "dt"]
DEFAULTS = {"x": 0.2, "y": 0.2, "z": 0.2, "a": -5.5, "b": 3.5, "c": -1.0, "dt": 0.01}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["a", "b", "c", "dt"]


def step(v):
    a, b, c = v["a"], v["b"], v["c"]
    rk4(v, ["x", "y", "z"], lambda s: [s[1], s[2], -a * s[0] - b * s[1] - s[2] + c * (s[0] * s[0] * s[0])], v["dt"])
