# vt-towel: u = (y + 0.35) (1 - 2 z), x <- (a x) (1 - x) - b u, y <- (0.1 (u - 1)) (1 - 1.9 x),
# z <- (c z) (1 - z) + d y.
NAME = "vt-towel"
SET = ["x", "y", "z", "a", "b", "c", "d"]
DEFAULTS = {"x": 0.085, "y": -0.121, "z": 0.075, "a": 3.8, "b": 0.05, "c": 3.78, "d": 0.2}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["a", "b", "c", "d"]


def step(v):
    x, y, z = v["x"], v["y"], v["z"]
    u = (y + 0.35) * (1 - 2 * z)
    v["x"] = (v["a"] * x) * (1 - x) - v["b"] * u
    v["y"] = (0.1 * (u - 1)) * (1 - 1.9 * x)
    v["z"] = (v["c"] * z) * (1 - z) + v["d"] * y
