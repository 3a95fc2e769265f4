"""The bifurcation diagram of the logistic map: for each lambda, the orbit
of vt-logistic after a transient, drawn as points over lambda, all the
orbits made by one vt.bifurcation call on every core.

    python3 bifurcation.py [OUT.png]
"""
import sys
import time

import matplotlib.pyplot as plt
import numpy as np

import vt

out = sys.argv[1] if len(sys.argv) > 1 else "bifurcation.png"
lambdas = np.linspace(2.8, 4.0, 1200)
points = 300
start = time.perf_counter()
x = vt.bifurcation("vt-logistic", "lambda", lambdas, transient=1000, keep=points)  # (1200, 300)
work_seconds = time.perf_counter() - start
fig, ax = plt.subplots(figsize=(8, 5), dpi=100)
ax.plot(np.repeat(lambdas, points), x.ravel(), ",", color="black", alpha=0.25)
ax.set_xlim(2.8, 4.0)
ax.set_ylim(0, 1)
ax.set_xlabel("lambda")
ax.set_ylabel("x")
ax.set_title("vt-logistic: x after 1000 steps, 300 points per lambda")
fig.savefig(out)
