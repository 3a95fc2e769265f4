"""A Markus-Lyapunov picture of the logistic map, the largest exponent over
a plane of lambda values alternated by the sequence AB, computed in shards by
the workers of a Dask LocalCluster on this machine.

    python3 plane.py [OUT.png] [WORKERS]
"""
import sys

import matplotlib.pyplot as plt
from matplotlib.colors import TwoSlopeNorm
import numpy as np
from distributed import Client

import vt
import vt.distributed

out = sys.argv[1] if len(sys.argv) > 1 else "plane.png"
workers = int(sys.argv[2]) if len(sys.argv) > 2 else 2

if __name__ == "__main__":  # the workers are processes that import this file's module
    with vt.distributed.local_cluster(workers) as cluster, Client(cluster) as client:
        values = vt.distributed.plane("vt-logistic", "lambda", (2, 4), "lambda", (2, 4), sequence="AB",
                                      size=(240, 240), steps=600, transient=200, client=client)
    # Blow-ups (NaN) as 0, collapses (-inf) as the most negative.
    shown = np.clip(np.nan_to_num(values, nan=0.0, neginf=-2.0), -2, 1)
    fig, ax = plt.subplots(figsize=(6, 5.2), dpi=100)
    image = ax.imshow(shown, extent=(2, 4, 2, 4), cmap="RdBu_r",
                      norm=TwoSlopeNorm(vcenter=0, vmin=-2, vmax=1))
    fig.colorbar(image, ax=ax, label="exponent per step, -2 to 1")
    ax.set_xlabel("lambda (A)")
    ax.set_ylabel("lambda (B)")
    ax.set_title(f"vt-logistic, sequence AB, on {workers} Dask workers")
    fig.savefig(out)
