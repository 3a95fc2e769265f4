# vt-bedhead: x <- sin((x y) / b) y + cos(a x - y), y <- x + sin(y) / b.
import math

import crmath

NAME = "vt-bedhead"
SET = ["x", "y", "a", "b"]
DEFAULTS = {"x": 1.0, "y": 1.0, "a": -0.81, "b": -0.92}
OUTLETS = ["x", "y"]
MESSAGES = ["a", "b"]


def step(v):
    x, y, b = v["x"], v["y"], v["b"]
    v["x"] = crmath.sin((x * y) / b) * y + crmath.cos(v["a"] * x - y)
    v["y"] = x + crmath.sin(y) / b
