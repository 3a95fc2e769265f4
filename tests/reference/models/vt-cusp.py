# vt-cusp: x <- 1 - a sqrt(|x|).
import math

NAME = "vt-cusp"
SET = ["x", "a"]
DEFAULTS = {"x": 0.5, "a": 2.0}
OUTLETS = ["x"]
MESSAGES = ["a"]


def step(v):
    v["x"] = 1 - v["a"] * math.sqrt(abs(v["x"]))
