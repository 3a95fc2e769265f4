"""The Lorenz butterfly: one orbit of vt-lorenz as a numpy array, x against z,
the axes named after the outlets.

    python3 orbit.py [OUT.png]
"""
import sys

import matplotlib.pyplot as plt

import vt

out = sys.argv[1] if len(sys.argv) > 1 else "lorenz.png"
xyz, names = vt.orbit("vt-lorenz", 20000, transient=1000, columns=True)  # rows of (x, y, z)
fig, ax = plt.subplots(figsize=(6, 6), dpi=100)
ax.plot(xyz[:, 0], xyz[:, 2], lw=0.3, color="tab:blue")
ax.set_xlabel(names[0])
ax.set_ylabel(names[2])
ax.set_title("vt-lorenz: 20,000 Heun steps of dt 0.01")
fig.savefig(out)
