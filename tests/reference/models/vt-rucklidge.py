# vt-rucklidge: x' = -kappa x + lambda y - y z, y' = x, z' = -z + y^2, one Runge-Kutta step.
from rk4 import rk4

NAME = "vt-rucklidge"
SET = ["x", "y", "z", "kappa", "lambda", "dt"]
DEFAULTS = {"x": 1.0, "y": 0.0, "z": 4.5, "kappa": 2.0, "lambda": 6.7, "dt": 0.01}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["kappa", "lambda", "dt"]


def step(v):
    k, l = v["kappa"], v["lambda"]
    rk4(v, ["x", "y", "z"], lambda s: [-k * s[0] + l * s[1] - s[1] * s[2], s[0], -s[2] + s[1] * s[1]], v["dt"])
