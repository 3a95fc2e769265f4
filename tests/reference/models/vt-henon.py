# vt-henon: x <- (y + 1) - (x x) a, y <- b x.
from run import f32

NAME = "vt-henon"
SET = ["x", "y", "a", "b"]
DEFAULTS = {"x": 1.0, "y": 1.0, "a": f32(1.4), "b": f32(0.3)}
OUTLETS = ["x", "y"]
MESSAGES = ["a", "b"]


def step(v):
    x, y = v["x"], v["y"]
    v["x"] = (y + 1.0) - (x * x) * v["a"]
    v["y"] = v["b"] * x
