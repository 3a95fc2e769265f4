# vt-four-wing: x' = a x + y z, y' = b x + c y - x z, z' = -z - x y, one Runge-Kutta step.
from rk4 import rk4

NAME = "vt-four-wing"
SET = ["x", "y", "z", "a", "b", "c", "dt"]
DEFAULTS = {"x": 1.0, "y": 1.0, "z": 1.0, "a": 0.2, "b": 0.01, "c": -0.4, "dt": 0.05}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["a", "b", "c", "dt"]


def step(v):
    a, b, c = v["a"], v["b"], v["c"]
    rk4(v, ["x", "y", "z"], lambda s: [a * s[0] + s[1] * s[2], b * s[0] + c * s[1] - s[0] * s[2], -s[2] - s[0] * s[1]],
        v["dt"])
