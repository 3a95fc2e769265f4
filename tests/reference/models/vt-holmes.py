# vt-holmes: x <- y, y <- (d y - b x) - (y y) y.
NAME = "vt-holmes"
SET = ["x", "y", "b", "d"]
DEFAULTS = {"x": 1.6, "y": 0.0, "b": 0.2, "d": 2.77}
OUTLETS = ["x", "y"]
MESSAGES = ["b", "d"]


def step(v):
    x, y = v["x"], v["y"]
    v["x"] = y
    v["y"] = (v["d"] * y - v["b"] * x) - (y * y) * y
