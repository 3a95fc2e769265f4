# vt-latoocarfian: x <- sin(b y) + c sin(b x), y <- sin(a x) + d sin(a y).
import math

import crmath

NAME = "vt-latoocarfian"
SET = ["x", "y", "a", "b", "c", "d"]
DEFAULTS = {"x": 0.1, "y": 0.1, "a": -0.966918, "b": 2.879879, "c": 0.765145, "d": 0.744728}
OUTLETS = ["x", "y"]
MESSAGES = ["a", "b", "c", "d"]


def step(v):
    x, y, a, b = v["x"], v["y"], v["a"], v["b"]
    v["x"] = crmath.sin(b * y) + v["c"] * crmath.sin(b * x)
    v["y"] = crmath.sin(a * x) + v["d"] * crmath.sin(a * y)
