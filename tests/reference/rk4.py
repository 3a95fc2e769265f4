# The classical Runge-Kutta step of objects/family/rk4.h, in the same order:
# k1 = f(s), k2 = f(s + (h/2) k1), k3 = f(s + (h/2) k2), k4 = f(s + h k3),
# s <- s + (h/6) (((k1 + 2 k2) + 2 k3) + k4), coordinate by coordinate.


def rk4(v, names, slope, h):
    """One step of length h of the values v[name] for name in names, under slope(s) -> ds."""
    s = [v[n] for n in names]
    half, sixth = h / 2, h / 6
    k1 = slope(s)
    k2 = slope([a + half * b for a, b in zip(s, k1)])
    k3 = slope([a + half * b for a, b in zip(s, k2)])
    k4 = slope([a + h * b for a, b in zip(s, k3)])
    for n, a, b1, b2, b3, b4 in zip(names, s, k1, k2, k3, k4):
        v[n] = a + sixth * (((b1 + 2 * b2) + 2 * b3) + b4)
