# vt-burke-shaw: x' = -u (x + y), y' = -u x z - y, z' = u x y + v, one Runge-Kutta step.
from rk4 import rk4

NAME = "vt-burke-shaw"
SET = ["x", "y", "z", "u", "v", "dt"]
DEFAULTS = {"x": 0.6, "y": 0.0, "z": 0.0, "u": 10.0, "v": 13.0, "dt": 0.005}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["u", "v", "dt"]


def step(values):
    u, v = values["u"], values["v"]
    rk4(values, ["x", "y", "z"], lambda s: [-u * (s[0] + s[1]), -u * s[0] * s[2] - s[1], u * s[0] * s[1] + v],
        values["dt"])
