// What the flows in x, y and z share: their three outlets, left to right,
// and one Runge-Kutta step of length dt of the three, for any record with
// the fields x, y, z, dt and the outlets x_outlet, y_outlet, z_outlet.
#pragma once

#include "rk4.h"
#include "../../frame/frame.h"

namespace family {

template <class R>
inline constexpr vt::OutletRow<R> xyz_outlets[] = {
    {&R::x_outlet, &R::x, "(float) x"},
    {&R::y_outlet, &R::y, "(float) y"},
    {&R::z_outlet, &R::z, "(float) z"},
};

// slope(s, d): d := f(s) for s = (x, y, z).
template <class R, class Slope>
inline void rk4_xyz(R* x, Slope slope) {
    rk4(x, x->dt, slope, &R::x, &R::y, &R::z);
}

}  // namespace family
