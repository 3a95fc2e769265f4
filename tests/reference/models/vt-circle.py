# vt-circle: x <- ((x + omega) - (k / 2 pi) sin(2 pi x)) mod 1, into [0, 1).
import math

import crmath

NAME = "vt-circle"
SET = ["x", "omega", "k"]
DEFAULTS = {"x": 0.1, "omega": 0.5, "k": 2.0}
OUTLETS = ["x"]
MESSAGES = ["omega", "k"]
TWO_PI = 2 * math.pi


def step(v):
    x = v["x"]
    u = (x + v["omega"]) - (v["k"] / TWO_PI) * crmath.sin(TWO_PI * x)
    r = math.fmod(u, 1.0)
    v["x"] = (0.0 if r + 1.0 == 1.0 else r + 1.0) if r < 0 else r
