# vt-burgers: x <- a x - y y, y <- b y + x y.
NAME = "vt-burgers"
SET = ["x", "y", "a", "b"]
DEFAULTS = {"x": -0.1, "y": 0.1, "a": 0.75, "b": 1.75}
OUTLETS = ["x", "y"]
MESSAGES = ["a", "b"]


def step(v):
    x, y = v["x"], v["y"]
    v["x"] = v["a"] * x - y * y
    v["y"] = v["b"] * y + x * y
