# vt-moore-spiegel: x' = y, y' = z, z' = -z - (t - r + r x^2) y - t x, one Runge-Kutta step.
from rk4 import rk4

NAME = "vt-moore-spiegel"
SET = ["x", "y", "z", "t", "r", "dt"]
DEFAULTS = {"x": 0.1, "y": 0.0, "z": 0.0, "t": 6.0, "r": 20.0, "dt": 0.01}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["t", "r", "dt"]


def step(v):
    t, r = v["t"], v["r"]
    rk4(v, ["x", "y", "z"], lambda s: [s[1], s[2], -s[2] - (t - r + r * (s[0] * s[0])) * s[1] - t * s[0]], v["dt"])
