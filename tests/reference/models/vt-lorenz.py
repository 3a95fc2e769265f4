# vt-lorenz: one Heun step of the Lorenz system, each slope in the class's order.
from run import f32

NAME = "vt-lorenz"
SET = ["x", "y", "z", "a", "r", "c", "dt"]
DEFAULTS = {"x": 0.1, "y": 0.1, "z": 0.1, "a": 10.0, "r": 28.0, "c": 2.67, "dt": 0.01}
OUTLETS = ["x", "y", "z"]
MESSAGES = ["a", "r", "c", "dt"]


def slopes(v, x, y, z):
    return (y - x) * v["a"], (v["r"] - z) * x - y, x * y - z * v["c"]


def step(v):
    dt = v["dt"]
    x, y, z = v["x"], v["y"], v["z"]
    kx, ky, kz = slopes(v, x, y, z)
    px, py, pz = dt * kx + x, dt * ky + y, dt * kz + z
    qx, qy, qz = slopes(v, px, py, pz)
    h = dt / 2
    v["x"], v["y"], v["z"] = (kx + qx) * h + x, (ky + qy) * h + y, (kz + qz) * h + z
