# vt-lorenz-map: x <- x y - z, y <- x, z <- y.
NAME = "vt-lorenz-map"
SET = ["x", "y", "z"]
DEFAULTS = {"x": 0.5, "y": 0.5, "z": -1.0}
OUTLETS = ["x", "y", "z"]
MESSAGES = []


def step(v):
    x, y, z = v["x"], v["y"], v["z"]
    v["x"], v["y"], v["z"] = x * y - z, x, y
