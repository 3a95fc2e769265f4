// The step of the forced planar flows: one Runge-Kutta step of (x, y, phase)
// with phase' = w, then the phase kept within one turn of 2 pi (fmod is
// exact and keeps the phase's sign), so that the phase outlet stays bounded
// and sin(phase) loses no precision on long runs. The phase is state and an
// outlet: set, reset and every tool that sets the state restore it.
#pragma once

#include <cmath>
#include <numbers>

#include "rk4.h"
#include "../../frame/dual.h"

namespace family {

// slope(s, d) fills d[0] and d[1], the slopes of x and y at s = (x, y, phase).
template <class R, class Slope>
inline void forced_rk4(R* x, Slope slope) {
    rk4(
        x, x->dt,
        [&](const auto& s, auto& d) {
            slope(s, d);
            d[2] = x->w;
        },
        &R::x, &R::y, &R::phase);
    x->phase = vt::fmod(x->phase, 2 * std::numbers::pi);
}

}  // namespace family
