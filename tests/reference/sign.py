# The sign and the magnitude of objects/family/sign.h, by comparisons alone.


def sgn(x):
    """1, -1, or x * 0 at zero (a signed zero) and for NaN."""
    return 1.0 if x > 0 else -1.0 if x < 0 else x * 0


def magnitude(x):
    return -x if x < 0 else x
