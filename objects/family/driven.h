// What the driven flows share: the forcing phase is one more coordinate of
// the Runge-Kutta state, sent on an outlet of its own after x and y, and
// after each step it keeps only its remainder after whole turns of 2 pi
// (fmod, exact), so that it stays bounded and set and reset restore it.
#pragma once

#include <cmath>

#include "rk4.h"
#include "../../frame/frame.h"

namespace family {

inline constexpr double two_pi = 6.283185307179586;

template <class R>
inline constexpr vt::OutletRow<R> driven_outlets[] = {
    {&R::x_outlet, &R::x, "(float) x"},
    {&R::y_outlet, &R::y, "(float) y"},
    {&R::phase_outlet, &R::phase, "(float) phase"},
};

// slope(s, d): d := f(s) for s = (x, y, phase); then the phase wraps.
template <class R, class Slope>
inline void rk4_driven(R* x, Slope slope) {
    rk4(x, x->dt, slope, &R::x, &R::y, &R::phase);
    x->phase = vt::fmod(x->phase, decltype(x->phase)(two_pi));
}

}  // namespace family
