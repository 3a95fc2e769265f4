"""The vt classes from Python: orbits, diagrams, pictures, sounds and
Lyapunov exponents as numpy arrays, the same values, bit for bit, as the vt
command line.

    >>> import vt
    >>> vt.orbit("vt-henon", 3)
    array([[1.        , 1.        ],
           [0.60000002, 0.30000001],
           [0.79599998, 0.18000001]])

vt.distributed runs planes, sweeps and searches on Dask's distributed
scheduler. The distribution is vt-dynamics; its import name is vt.
"""
import importlib.metadata as _metadata


def _clash():
    # Another distribution whose import name is vt, in the same environment.
    for other in ("vt-py", "vt"):
        try:
            _metadata.distribution(other)
        except _metadata.PackageNotFoundError:
            continue
        except Exception:  # an unreadable dist-info is no clash of ours
            continue
        return other
    return None


_other = _clash()
if _other is not None:
    raise ImportError(f"import vt: this environment holds both vt-dynamics (vt, dynamical systems) and {_other} "
                      f"(another package imported as vt); pip uninstall {_other}, or keep them in separate "
                      "virtual environments")

from . import _vt  # noqa: E402
from ._vt import (  # noqa: E402
    BlowUp,
    Class,
    Instance,
    Outlet,
    Parameter,
    Sent,
    __version__,
    bifurcation,
    basins,
    classes,
    density,
    info,
    load,
    lyapunov,
    number_text,
    orbit,
    orbits,
    plane,
    plugin_path,
    render,
    search,
    section,
    shard_rows,
    spectrum,
    sweep,
)
from ._pictures import Picture, plane_png, plot, sweep_png  # noqa: E402
from ._frames import orbit_frame  # noqa: E402

__all__ = [
    "BlowUp",
    "Class",
    "Instance",
    "Outlet",
    "Parameter",
    "Picture",
    "Sent",
    "bifurcation",
    "basins",
    "classes",
    "density",
    "info",
    "load",
    "lyapunov",
    "orbit",
    "orbit_frame",
    "orbits",
    "plane",
    "plane_png",
    "plot",
    "plugin_path",
    "render",
    "search",
    "section",
    "shard_rows",
    "spectrum",
    "sweep",
    "sweep_png",
]

# The functions that take a class first are methods of vt.Class too:
# vt.load("vt-henon").orbit(100) is vt.orbit("vt-henon", 100). A function
# added to the module that takes a class first joins this list.
CLASS_METHODS = ["bifurcation", "density", "info", "lyapunov", "orbit", "orbit_frame", "orbits", "plane", "plot",
                 "render", "search", "sweep"]


def _as_method(function):
    def method(self, *args, **kwargs):
        return function(self, *args, **kwargs)

    method.__name__ = function.__name__
    method.__doc__ = function.__doc__
    return method


for _name in CLASS_METHODS:
    setattr(Class, _name, _as_method(globals()[_name]))
Class.Instance = _as_method(Instance)
del _name, _other
