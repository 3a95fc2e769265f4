# vt-diffusionless-lorenz: x' = -y - x, y' = -x z, z' = x y + r, one Runge-Kutta step.
from rk4 import rk4

NAME = "vt-diffusionless-lorenz"
SET = ["x", "y", "z", "r", "dt"]
DEFAULTS = {"x": 1.0, "y": -1.0, "z": 0.01, "r": 1.0, "dt": 0.04}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["r", "dt", "z"]


def step(v):
    r = v["r"]
    rk4(v, ["x", "y", "z"], lambda s: [-s[1] - s[0], -(s[0] * s[2]), s[0] * s[1] + r], v["dt"])
