# vt-pinchers: x <- |tanh(s (x - c))|.
import math

NAME = "vt-pinchers"
SET = ["x", "s", "c"]
DEFAULTS = {"x": 0.0, "s": 2.0, "c": 0.5}
OUTLETS = ["x"]
MESSAGES = ["s", "c"]


def step(v):
    v["x"] = abs(math.tanh(v["s"] * (v["x"] - v["c"])))
