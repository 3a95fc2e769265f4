# vt-sinai: x <- ((x + y) + delta cos(2 pi y)) mod 1, y <- (x + 2 y) mod 1, into [0, 1).
import math

import crmath

NAME = "vt-sinai"
SET = ["x", "y", "delta"]
DEFAULTS = {"x": 0.5, "y": 0.5, "delta": 0.1}
OUTLETS = ["x", "y"]
MESSAGES = ["delta"]


def wrap(v):
    r = math.fmod(v, 1.0) if math.isfinite(v) else math.nan
    return (0.0 if r + 1.0 == 1.0 else r + 1.0) if r < 0 else r


def step(v):
    x, y = v["x"], v["y"]
    v["x"] = wrap((x + y) + v["delta"] * crmath.cos(2 * math.pi * y))
    v["y"] = wrap(x + 2 * y)
