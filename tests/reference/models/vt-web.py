# vt-web: q = y + k sin x, x <- x cos alpha - q sin alpha, y <- x sin alpha + q cos alpha.
import math

import crmath

NAME = "vt-web"
SET = ["x", "y", "alpha", "k"]
DEFAULTS = {"x": 0.0, "y": 3.0, "alpha": math.pi / 2, "k": 1.0}
OUTLETS = ["x", "y"]
MESSAGES = ["alpha", "k"]


def step(v):
    x, alpha = v["x"], v["alpha"]
    q = v["y"] + v["k"] * crmath.sin(x)
    v["x"] = x * crmath.cos(alpha) - q * crmath.sin(alpha)
    v["y"] = x * crmath.sin(alpha) + q * crmath.cos(alpha)
