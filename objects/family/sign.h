// The sign and the magnitude of a number, by comparisons alone, in the
// number's own type: sgn is 1 above 0, -1 below, and x * 0 at 0 (0 keeps its
// sign, NaN stays NaN); magnitude is -x below 0 and x otherwise.
#pragma once

namespace family {

template <class N>
inline N sgn(const N& x) {
    return x > 0 ? N(1) : x < 0 ? N(-1) : x * 0;
}

template <class N>
inline N magnitude(const N& x) {
    return x < 0 ? -x : x;
}

}  // namespace family
