# vt-chua: Chua's circuit, x' = alpha (y - x + b x + (a - b)/2 (|x + 1| - |x - 1|)), y' = x - y + z,
# z' = -beta y, one Runge-Kutta step.
from rk4 import rk4

NAME = "vt-chua"
SET = ["x", "y", "z", "alpha", "beta", "a", "b", "dt"]
DEFAULTS = {"x": 0.0, "y": 0.0, "z": 0.6, "alpha": 9.0, "beta": 100 / 7, "a": 8 / 7, "b": 5 / 7, "dt": 0.01}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["alpha", "beta", "a", "b", "dt"]


def step(v):
    al, be, a, b = v["alpha"], v["beta"], v["a"], v["b"]

    def f(s):
        x, y, z = s
        diode = 0.5 * (a - b) * (abs(x + 1) - abs(x - 1))
        return [al * (y - x + b * x + diode), x - y + z, -be * y]

    rk4(v, ["x", "y", "z"], f, v["dt"])
