# vt-cubic: x <- (a x) (1 - x x).
NAME = "vt-cubic"
SET = ["x", "a"]
DEFAULTS = {"x": 0.1, "a": 3.0}
OUTLETS = ["x"]
MESSAGES = ["a"]


def step(v):
    x = v["x"]
    v["x"] = (v["a"] * x) * (1 - x * x)
