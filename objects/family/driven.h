// What the driven flows share: the forcing phase is one more coordinate of
// the Runge-Kutta state, sent on an outlet of its own, and wrapped into
// (-2 pi, 2 pi) after each step, so that it stays exact and bounded.
#pragma once

#include <cmath>

namespace family {

inline constexpr double two_pi = 6.283185307179586;

// The phase after a step, its sign kept (fmod is exact).
template <class N>
inline N wrap_phase(const N& phase) {
    return std::fmod(phase, N(two_pi));
}

}  // namespace family
