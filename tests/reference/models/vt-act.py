# vt-act: x' = alpha (x - y), y' = -4 alpha y + x z + mu x^3, z' = -delta alpha z + x y + beta z^2,
# one Runge-Kutta step.
from rk4 import rk4

NAME = "vt-act"
SET = ["x", "y", "z", "alpha", "beta", "delta", "mu", "dt"]
DEFAULTS = {"x": 0.5, "y": 0.0, "z": 0.0, "alpha": 1.8, "beta": -0.07, "delta": 1.5, "mu": 0.02, "dt": 0.04}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["alpha", "beta", "delta", "mu", "dt"]


def step(v):
    alpha, beta, delta, mu = v["alpha"], v["beta"], v["delta"], v["mu"]

    def slope(s):
        x, y, z = s
        return [alpha * (x - y), (-((4 * alpha) * y) + x * z) + ((mu * x) * x) * x,
                (-((delta * alpha) * z) + x * y) + (beta * z) * z]

    rk4(v, ["x", "y", "z"], slope, v["dt"])
