# vt-delayed-logistic: x <- (a x) (1 - y), y <- x.
NAME = "vt-delayed-logistic"
SET = ["x", "y", "a"]
DEFAULTS = {"x": 0.001, "y": 0.001, "a": 2.27}
OUTLETS = ["x", "y"]
MESSAGES = ["a"]


def step(v):
    x = v["x"]
    v["x"] = (v["a"] * x) * (1 - v["y"])
    v["y"] = x
