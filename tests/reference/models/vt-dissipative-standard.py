# vt-dissipative-standard: y <- (b y + k sin x) mod 2 pi, x <- (x + y) mod 2 pi with the new y,
# into [0, 2 pi).
import math

import crmath

NAME = "vt-dissipative-standard"
SET = ["x", "y", "b", "k"]
DEFAULTS = {"x": 0.1, "y": 0.1, "b": 0.1, "k": 8.8}
OUTLETS = ["x", "y"]
MESSAGES = ["b", "k"]
TWO_PI = 2 * math.pi


def wrap(v, m):
    r = math.fmod(v, m) if math.isfinite(v) else math.nan
    return (0.0 if r + m == m else r + m) if r < 0 else r


def step(v):
    v["y"] = wrap(v["b"] * v["y"] + v["k"] * crmath.sin(v["x"]), TWO_PI)
    v["x"] = wrap(v["x"] + v["y"], TWO_PI)
