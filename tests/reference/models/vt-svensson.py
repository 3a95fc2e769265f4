# vt-svensson: x <- d sin(a x) - sin(b y), y <- c cos(a x) + cos(b y).
import math

import crmath

NAME = "vt-svensson"
SET = ["x", "y", "a", "b", "c", "d"]
DEFAULTS = {"x": 0.1, "y": 0.1, "a": 1.4, "b": 1.56, "c": 1.4, "d": -6.56}
OUTLETS = ["x", "y"]
MESSAGES = ["a", "b", "c", "d"]


def step(v):
    x, y, a, b = v["x"], v["y"], v["a"], v["b"]
    v["x"] = v["d"] * crmath.sin(a * x) - crmath.sin(b * y)
    v["y"] = v["c"] * crmath.cos(a * x) + crmath.cos(b * y)
