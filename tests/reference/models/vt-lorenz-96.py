# vt-lorenz-96: x_i' = (x_(i+1) - x_(i-2)) x_(i-1) - x_i + f round a ring of five, one Runge-Kutta step.
from rk4 import rk4

NAME = "vt-lorenz-96"
RING = ["x1", "x2", "x3", "x4", "x5"]
SET = RING + ["f", "dt"]
DEFAULTS = {"x1": 8.01, "x2": 8.0, "x3": 8.0, "x4": 8.0, "x5": 8.0, "f": 8.0, "dt": 0.01}
OUTLETS = RING
MESSAGES = ["f", "dt"]


def step(v):
    f = v["f"]
    n = len(RING)
    rk4(v, RING, lambda s: [(s[(i + 1) % n] - s[(i - 2) % n]) * s[(i - 1) % n] - s[i] + f for i in range(n)], v["dt"])
