// The remainder that puts a coordinate of a map on the circle or the torus
// back into [0, m): fmod's, which keeps the sign of v, plus m when it is
// negative, and 0 where that sum rounds up to m itself. Shared by the maps
// that take their coordinates modulo 1 or 2 pi.
#pragma once

#include <cmath>

#include "../../frame/dual.h"

namespace family {

inline constexpr double two_pi = 6.283185307179586;

template <class N>
inline N wrap(N v, double m) {
    // Within (-m, 2 m) fmod's remainder is v or v - m, both exact: it is
    // taken without the call.
    N r = v;
    if (v >= m)
        r = v < 2 * m ? v - m : vt::fmod(v, m);
    else if (!(v > -m))
        r = vt::fmod(v, m);
    if (r < 0) {
        r = r + m;
        if (r == m) r = r - m;
    }
    return r;
}

}  // namespace family
