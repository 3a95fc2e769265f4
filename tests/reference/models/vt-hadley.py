# vt-hadley: x' = -y^2 - z^2 - a x + a f, y' = x y - b x z - y + g, z' = b x y + x z - z, one Runge-Kutta step.
from rk4 import rk4

NAME = "vt-hadley"
SET = ["x", "y", "z", "a", "b", "f", "g", "dt"]
DEFAULTS = {"x": 0.0, "y": 0.0, "z": 1.3, "a": 0.25, "b": 4.0, "f": 8.0, "g": 1.0, "dt": 0.02}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["a", "b", "f", "g", "dt"]


def step(v):
    a, b, f, g = v["a"], v["b"], v["f"], v["g"]

    def slope(s):
        x, y, z = s
        return [((-(y * y) - z * z) - a * x) + a * f, ((x * y - (b * x) * z) - y) + g, ((b * x) * y + x * z) - z]

    rk4(v, ["x", "y", "z"], slope, v["dt"])
