# vt-henon-area: with c = cos a, s = sqrt(1 - c c) and q = y - x x:
# x <- x c - q s, y <- x s + q c.
import math

NAME = "vt-henon-area"
SET = ["x", "y", "c"]
DEFAULTS = {"x": 0.6, "y": 0.13, "c": 0.24}
OUTLETS = ["x", "y"]
MESSAGES = ["c"]


def step(v):
    x, y, c = v["x"], v["y"], v["c"]
    s = math.sqrt(1 - c * c)
    q = y - x * x
    v["x"] = x * c - q * s
    v["y"] = x * s + q * c
