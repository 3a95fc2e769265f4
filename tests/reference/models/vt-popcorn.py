# vt-popcorn: x <- x - h sin(y + tan(3 y)), y <- y - h sin(x + tan(3 x)).
import math

NAME = "vt-popcorn"
SET = ["x", "y", "h"]
DEFAULTS = {"x": 0.3, "y": 0.1, "h": 0.05}
OUTLETS = ["x", "y"]
MESSAGES = ["h"]


def step(v):
    x, y, h = v["x"], v["y"], v["h"]
    v["x"] = x - h * math.sin(y + math.tan(3 * y))
    v["y"] = y - h * math.sin(x + math.tan(3 * x))
