# vt-ricker: x <- (a x) exp(-x).
import math

import crmath

NAME = "vt-ricker"
SET = ["x", "a"]
DEFAULTS = {"x": 0.1, "a": 20.0}
OUTLETS = ["x"]
MESSAGES = ["a"]


def step(v):
    v["x"] = (v["a"] * v["x"]) * crmath.exp(-v["x"])
