# sin, cos, tan, exp, tanh and log rounded correctly to the nearest double, as
# the classes' own functions (frame/math.h) are: each evaluated in 256 bits
# by mpmath and rounded once (results in the subnormal range, which the
# models' orbits do not reach, may be rounded twice). Written apart from the
# C++: the models take them in place of the C library's, which rounds
# otherwise now and then.
import math
import os

import mpmath

_ctx = mpmath.MPContext()
_ctx.prec = 256
_nan = float("nan")


def _finite(f, x):
    return float(f(_ctx.mpf(x)))


def sin(x):
    if x == 0 or math.isnan(x):
        return x
    return _nan if math.isinf(x) else _finite(_ctx.sin, x)


def cos(x):
    if math.isnan(x) or math.isinf(x):
        return _nan
    return _finite(_ctx.cos, x)


def tan(x):
    if x == 0 or math.isnan(x):
        return x
    return _nan if math.isinf(x) else _finite(_ctx.tan, x)


def exp(x):
    if math.isnan(x):
        return x
    if math.isinf(x):
        return x if x > 0 else 0.0
    return _finite(_ctx.exp, x)


def tanh(x):
    if x == 0 or math.isnan(x):
        return x
    if math.isinf(x):
        return math.copysign(1.0, x)
    return _finite(_ctx.tanh, x)


def log(x):
    if math.isnan(x) or x < 0:
        return _nan
    if x == 0:
        return -math.inf
    return x if math.isinf(x) else _finite(_ctx.log, x)


# A build that takes the C library's functions (VT_SYSTEM_MATH) is modelled with them.
if os.environ.get("VT_SYSTEM_MATH") == "1":
    sin, cos, tan, exp, tanh, log = math.sin, math.cos, math.tan, math.exp, math.tanh, math.log
