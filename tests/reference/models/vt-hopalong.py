# vt-hopalong: x <- y - sign(x) sqrt(|b x - c|) with sign(0) = 0, y <- a - x.
import math

NAME = "vt-hopalong"
SET = ["x", "y", "a", "b", "c"]
DEFAULTS = {"x": 0.0, "y": 0.0, "a": 0.4, "b": 1.0, "c": 0.0}
OUTLETS = ["x", "y"]
MESSAGES = ["a", "b", "c"]


def step(v):
    x, y = v["x"], v["y"]
    root = math.sqrt(abs(v["b"] * x - v["c"]))
    v["x"] = y - root if x > 0 else y + root if x < 0 else y
    v["y"] = v["a"] - x
