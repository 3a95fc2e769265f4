# vt-popcorn: x <- x - h sin(y + tan(3 y)), y <- y - h sin(x + tan(3 x)).
import math

import crmath

NAME = "vt-popcorn"
SET = ["x", "y", "h"]
DEFAULTS = {"x": 0.3, "y": 0.1, "h": 0.05}
OUTLETS = ["x", "y"]
MESSAGES = ["h"]


def step(v):
    x, y, h = v["x"], v["y"], v["h"]
    v["x"] = x - h * crmath.sin(y + crmath.tan(3 * y))
    v["y"] = y - h * crmath.sin(x + crmath.tan(3 * x))
