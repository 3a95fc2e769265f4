// The classical fourth-order Runge-Kutta step, shared by the flows that
// integrate with it. Written once, with its order and grouping fixed, so
// that every flow's orbit can be reproduced from its slopes alone:
//
//   k1 = f(s)
//   k2 = f(s + (h / 2) k1)
//   k3 = f(s + (h / 2) k2)
//   k4 = f(s + h k3)
//   s <- s + (h / 6) (((k1 + 2 k2) + 2 k3) + k4)
//
// each term formed coordinate by coordinate, h / 2 and h / 6 once a step.
// The state is read from the record's fields, stepped and written back;
// the slope function sees an array of the state and fills one of its slopes,
// reading the parameters from the record itself.
#pragma once

#include <array>
#include <cstddef>

namespace family {

// One step of length h for the fields of x named by Fields (member
// pointers), under slope(s, d): d := f(s).
template <class R, class N, class Slope, class... Fields>
inline void rk4(R* x, N h, Slope slope, Fields... fields) {
    constexpr std::size_t D = sizeof...(Fields);
    using State = std::array<N, D>;
    const State s{(x->*fields)...};
    const N half = h / 2;
    const N sixth = h / 6;
    State k1, k2, k3, k4, p;
    // Unrolled, the stages stay in registers (the order of operations is the same).
    slope(s, k1);
#pragma GCC unroll 16
    for (std::size_t i = 0; i < D; ++i) p[i] = s[i] + half * k1[i];
    slope(p, k2);
#pragma GCC unroll 16
    for (std::size_t i = 0; i < D; ++i) p[i] = s[i] + half * k2[i];
    slope(p, k3);
#pragma GCC unroll 16
    for (std::size_t i = 0; i < D; ++i) p[i] = s[i] + h * k3[i];
    slope(p, k4);
    std::size_t i = 0;
    ((x->*fields = s[i] + sixth * (((k1[i] + 2 * k2[i]) + 2 * k3[i]) + k4[i]), ++i), ...);
}

}  // namespace family
