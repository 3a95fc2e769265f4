# vt-pickover: x <- sin(a y) - z cos(b x), y <- z sin(c x) - cos(d y), z <- sin x.
import math

import crmath

NAME = "vt-pickover"
SET = ["x", "y", "z", "a", "b", "c", "d"]
DEFAULTS = {"x": 0.0, "y": 0.0, "z": 0.0, "a": 2.24, "b": 0.43, "c": -0.65, "d": -2.43}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["a", "b", "c", "d"]


def step(v):
    x, y, z = v["x"], v["y"], v["z"]
    v["x"] = crmath.sin(v["a"] * y) - z * crmath.cos(v["b"] * x)
    v["y"] = z * crmath.sin(v["c"] * x) - crmath.cos(v["d"] * y)
    v["z"] = crmath.sin(x)
