# vt-tinkerbell: x <- ((x x - y y) + a x) + b y, y <- (((2 x) y) + c x) + d y.
NAME = "vt-tinkerbell"
SET = ["x", "y", "a", "b", "c", "d"]
DEFAULTS = {"x": 0.0, "y": 0.5, "a": 0.9, "b": -0.6, "c": 2.0, "d": 0.5}
OUTLETS = ["x", "y"]
MESSAGES = ["a", "b", "c", "d"]


def step(v):
    x, y = v["x"], v["y"]
    v["x"] = ((x * x - y * y) + v["a"] * x) + v["b"] * y
    v["y"] = ((2 * x * y) + v["c"] * x) + v["d"] * y
