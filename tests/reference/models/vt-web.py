# vt-web: q = y + k sin x, x <- x cos alpha - q sin alpha, y <- x sin alpha + q cos alpha.
import math

NAME = "vt-web"
SET = ["x", "y", "alpha", "k"]
DEFAULTS = {"x": 0.0, "y": 3.0, "alpha": math.pi / 2, "k": 1.0}
OUTLETS = ["x", "y"]
MESSAGES = ["alpha", "k"]


def step(v):
    x, alpha = v["x"], v["alpha"]
    q = v["y"] + v["k"] * math.sin(x)
    v["x"] = x * math.cos(alpha) - q * math.sin(alpha)
    v["y"] = x * math.sin(alpha) + q * math.cos(alpha)
