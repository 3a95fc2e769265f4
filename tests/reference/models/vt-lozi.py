# vt-lozi: x <- (1 - a |x|) + b y, y <- x.
NAME = "vt-lozi"
SET = ["x", "y", "a", "b"]
DEFAULTS = {"x": -0.1, "y": 0.1, "a": 1.7, "b": 0.5}
OUTLETS = ["x", "y"]
MESSAGES = ["a", "b"]


def step(v):
    x, y = v["x"], v["y"]
    v["x"] = (1 - v["a"] * abs(x)) + v["b"] * y
    v["y"] = x
