# vt-cat: x <- (x + y) mod 1, y <- (x + 2 y) mod 1, into [0, 1).
import math

NAME = "vt-cat"
SET = ["x", "y"]
DEFAULTS = {"x": 0.0, "y": math.sqrt(0.5)}
OUTLETS = ["x", "y"]
MESSAGES = []


def wrap(v):
    r = math.fmod(v, 1.0) if math.isfinite(v) else math.nan
    return (0.0 if r + 1.0 == 1.0 else r + 1.0) if r < 0 else r


def step(v):
    x, y = v["x"], v["y"]
    v["x"] = wrap(x + y)
    v["y"] = wrap(x + 2 * y)
