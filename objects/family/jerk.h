// The jerk flows x''' = j(x, x', x''), with y = x' and z = x'' as their state
// and outlets: their step, and for those with the one parameter a their
// record, outlets and rows, each plug-in giving its defaults and its jerk.
#pragma once

#include <array>

#include "rk4.h"
#include "../../frame/frame.h"

namespace family {

// One Runge-Kutta step of (x, y, z) under x' = y, y' = z, z' = jerk(s).
template <class R, class Jerk>
inline void jerk_rk4(R* x, Jerk jerk) {
    rk4(
        x, x->dt,
        [&](const auto& s, auto& d) {
            d[0] = s[1];
            d[1] = s[2];
            d[2] = jerk(s);
        },
        &R::x, &R::y, &R::z);
}

template <class N = double>
struct JerkT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, a, dt;
    N init_x, init_y, init_z, init_a, init_dt;
    unsigned char om;
};
using Jerk = JerkT<>;

inline constexpr vt::OutletRow<Jerk> jerk_outlets[] = {
    {&Jerk::x_outlet, &Jerk::x, "(float) x"},
    {&Jerk::y_outlet, &Jerk::y, "(float) y"},
    {&Jerk::z_outlet, &Jerk::z, "(float) z"},
};
inline constexpr const char* jerk_inlet = "bang, (int), (float), set, reset, a, x, y, z, dt, om";

// What differs from one jerk to the next: the defaults, a's slider and text.
struct JerkDefaults {
    double x, y, z, a, dt;
    double a_lo, a_hi, a_step;
    const char* a_text;
    double dt_hi;
};

// set x y z a dt; a number at the inlet sets dt.
constexpr std::array<vt::Row<Jerk>, 9> jerk_rows(JerkDefaults d) {
    return {
        vt::set_row(),
        vt::reset_row(),
        vt::param(VT_VALUE(Jerk, a), d.a).at(3).slider(d.a_lo, d.a_hi, d.a_step).text(d.a_text),
        vt::param(VT_VALUE(Jerk, x), d.x).at(0),
        vt::param(VT_VALUE(Jerk, y), d.y).at(1),
        vt::param(VT_VALUE(Jerk, z), d.z).at(2),
        vt::param(VT_VALUE(Jerk, dt), d.dt).at(4).time().slider(0.001, d.dt_hi, 0.001).text("the time step"),
        vt::numbers(&Jerk::dt).quiet(),
        vt::om_row(),
    };
}

}  // namespace family
