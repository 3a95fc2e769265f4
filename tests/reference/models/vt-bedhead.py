# vt-bedhead: x <- sin((x y) / b) y + cos(a x - y), y <- x + sin(y) / b.
import math

NAME = "vt-bedhead"
SET = ["x", "y", "a", "b"]
DEFAULTS = {"x": 1.0, "y": 1.0, "a": -0.81, "b": -0.92}
OUTLETS = ["x", "y"]
MESSAGES = ["a", "b"]


def step(v):
    x, y, b = v["x"], v["y"], v["b"]
    v["x"] = math.sin((x * y) / b) * y + math.cos(v["a"] * x - y)
    v["y"] = x + math.sin(y) / b
