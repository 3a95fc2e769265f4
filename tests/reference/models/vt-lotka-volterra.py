# vt-lotka-volterra: x_i' = r_i x_i (1 - sum_j a_ij x_j) for four species, one Runge-Kutta step.
from rk4 import rk4

NAME = "vt-lotka-volterra"
SPECIES = ["x1", "x2", "x3", "x4"]
RATES = ["r1", "r2", "r3", "r4"]
COEFFICIENTS = ["a%d%d" % (i, j) for i in range(1, 5) for j in range(1, 5)]
SET = SPECIES + RATES + COEFFICIENTS + ["dt"]
DEFAULTS = dict(zip(SET, [0.3, 0.4, 0.3, 0.2, 1.0, 0.72, 1.53, 1.27,
                          1.0, 1.09, 1.52, 0.0, 0.0, 1.0, 0.44, 1.36, 2.33, 0.0, 1.0, 0.47, 1.21, 0.51, 0.35, 1.0, 0.1]))
OUTLETS = SPECIES
MESSAGES = RATES + ["dt", "x3"]


def step(v):
    r = [v[n] for n in RATES]
    a = [[v["a%d%d" % (i, j)] for j in range(1, 5)] for i in range(1, 5)]

    def slope(s):
        return [(r[i] * s[i]) * (1 - (((a[i][0] * s[0] + a[i][1] * s[1]) + a[i][2] * s[2]) + a[i][3] * s[3]))
                for i in range(4)]

    rk4(v, SPECIES, slope, v["dt"])
