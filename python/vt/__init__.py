"""The vt classes from Python: orbits, histograms and Lyapunov exponents as
numpy arrays, the same values, bit for bit, as the vt command line.

    >>> import vt
    >>> vt.orbit("vt-henon", 3)
    array([[1.        , 1.        ],
           [0.60000002, 0.30000001],
           [0.79599998, 0.18000001]])

vt.distributed runs planes, sweeps and searches on Dask's distributed
scheduler.
"""
from ._vt import (
    Instance,
    __version__,
    basins,
    classes,
    density,
    info,
    lyapunov,
    orbit,
    plane,
    plane_png,
    plugin_path,
    render,
    search,
    section,
    shard_rows,
    spectrum,
    sweep,
    sweep_png,
)

__all__ = [
    "Instance",
    "basins",
    "classes",
    "density",
    "info",
    "lyapunov",
    "orbit",
    "plane",
    "plane_png",
    "plugin_path",
    "render",
    "search",
    "section",
    "shard_rows",
    "spectrum",
    "sweep",
    "sweep_png",
]
