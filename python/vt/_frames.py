"""Orbits as pandas DataFrames, where pandas is installed."""
from . import _vt


def orbit_frame(name, n, args=(), messages=(), preset=None, transient=0, every=1, exact=()):
    """vt.orbit as a pandas DataFrame: a column per outlet, named as vt orbit
    names them, indexed by the bang (counted after the transient)."""
    try:
        import pandas
    except ImportError:
        raise ImportError("vt.orbit_frame needs pandas (apt-get install python3-pandas, or pip install pandas); "
                          "vt.orbit(..., columns=True) gives the array and the names without it") from None
    values, names = _vt.orbit(name, n, args=args, messages=messages, preset=preset, transient=transient,
                              every=every, exact=exact, columns=True)
    index = pandas.RangeIndex(0, len(values) * every, every, name="bang")
    return pandas.DataFrame(values, columns=list(names), index=index)
