# vt-standard: y <- (y + k sin x) mod 2 pi, x <- (x + y) mod 2 pi with the new y, into [0, 2 pi).
import math

import crmath

NAME = "vt-standard"
SET = ["x", "y", "k"]
DEFAULTS = {"x": 0.0, "y": 6.0, "k": 1.0}
OUTLETS = ["x", "y"]
MESSAGES = ["k"]
TWO_PI = 2 * math.pi


def wrap(v, m):
    r = math.fmod(v, m) if math.isfinite(v) else math.nan
    return (0.0 if r + m == m else r + m) if r < 0 else r


def step(v):
    v["y"] = wrap(v["y"] + v["k"] * crmath.sin(v["x"]), TWO_PI)
    v["x"] = wrap(v["x"] + v["y"], TWO_PI)
