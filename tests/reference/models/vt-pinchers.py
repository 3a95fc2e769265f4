# vt-pinchers: x <- |tanh(s (x - c))|.
import math

import crmath

NAME = "vt-pinchers"
SET = ["x", "s", "c"]
DEFAULTS = {"x": 0.0, "s": 2.0, "c": 0.5}
OUTLETS = ["x"]
MESSAGES = ["s", "c"]


def step(v):
    v["x"] = abs(crmath.tanh(v["s"] * (v["x"] - v["c"])))
