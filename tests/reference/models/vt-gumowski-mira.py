# vt-gumowski-mira: f(u) = mu u + ((2 (1 - mu)) (u u)) / (1 + u u),
# x <- (y + (alpha (1 - sigma (y y))) y) + f(x), y <- f(x) - x with the new x in f.
NAME = "vt-gumowski-mira"
SET = ["x", "y", "alpha", "sigma", "mu"]
DEFAULTS = {"x": 0.1, "y": 0.1, "alpha": 0.008, "sigma": 0.05, "mu": -0.496}
OUTLETS = ["x", "y"]
MESSAGES = ["alpha", "sigma", "mu"]


def step(v):
    mu = v["mu"]
    f = lambda u: mu * u + ((2 * (1 - mu)) * (u * u)) / (1 + u * u)
    x, y = v["x"], v["y"]
    nx = (y + (v["alpha"] * (1 - v["sigma"] * (y * y))) * y) + f(x)
    v["x"], v["y"] = nx, f(nx) - x
