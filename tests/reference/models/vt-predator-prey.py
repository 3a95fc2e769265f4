# vt-predator-prey: x <- x exp(r (1 - x) - b y), y <- x (1 - exp(-(b y))).
import math

import crmath

NAME = "vt-predator-prey"
SET = ["x", "y", "r", "b"]
DEFAULTS = {"x": 0.5, "y": 0.5, "r": 3.0, "b": 5.0}
OUTLETS = ["x", "y"]
MESSAGES = ["r", "b"]


def step(v):
    x, y = v["x"], v["y"]
    catch = v["b"] * y
    v["x"] = x * crmath.exp(v["r"] * (1 - x) - catch)
    v["y"] = x * (1 - crmath.exp(-catch))
