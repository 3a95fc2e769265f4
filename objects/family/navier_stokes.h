// The five-mode Navier-Stokes truncation's record, slopes, rows and
// texts, shared by vt-navier-stokes (a Heun step) and vt-navier-stokes.e (an
// Euler step): each plug-in writes its step and its table over these rows,
// so that each plug-in's class is one of its own.
#pragma once

#include "../../frame/frame.h"

namespace family {

template <class N = double>
struct NavierStokesT {
    vt::Object ob;
    vt::Outlet *a_outlet, *b_outlet, *c_outlet, *d_outlet, *e_outlet;
    N a, b, c, d, e, r, dt;
    N init_a, init_b, init_c, init_d, init_e, init_r, init_dt;
    unsigned char om;
};
using NavierStokes = NavierStokesT<>;

// The right-hand side at (u1 .. u5): constant factor first, then left to right.
template <class N>
struct Slopes {
    N f1, f2, f3, f4, f5;
};

template <class N>
inline Slopes<N> slopes(N u1, N u2, N u3, N u4, N u5, N r) {
    const N f1 = ((-2) * u1 + (4 * u2) * u3) + (4 * u4) * u5;
    const N f2 = (-9) * u2 + (3 * u1) * u3;
    const N f3 = ((-5) * u3 + ((-7) * u1) * u2) + r;
    const N f4 = (-5) * u4 - u1 * u5;
    const N f5 = ((-3) * u1) * u4 - u5;
    return {f1, f2, f3, f4, f5};
}

using NS = NavierStokes;
// Outlets 3 and 4 have no text.
inline constexpr vt::OutletRow<NS> navier_stokes_outlets[] = {
    {&NS::a_outlet, &NS::a, "(float) x  l o r e n t z   e         c            h              o"},
    {&NS::b_outlet, &NS::b, "(float) y  l o r e n t z   e         c            h              o"},
    {&NS::c_outlet, &NS::c, "(float) z  l o r e n t z   e         c            h              o"},
    {&NS::d_outlet, &NS::d},
    {&NS::e_outlet, &NS::e},
};
inline constexpr const char* navier_stokes_inlet = "ping, (int), (float), \xB7, \xB6\xAA";
// e has no message of its own.
inline constexpr vt::Row<NS> navier_stokes_rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(NS, dt), 0.01).at(6).time().slider(0.001, 0.02, 0.001).text("the time step"),
    vt::param(VT_VALUE(NS, a), 1.0).at(0).text("the first amplitude"),
    vt::param(VT_VALUE(NS, r), 28.0).at(5).slider(0, 60, 0.1).text("the forcing"),
    vt::param(VT_VALUE(NS, c), 1.0).at(2).text("the third amplitude"),
    vt::param(VT_VALUE(NS, b), 1.0).at(1).text("the second amplitude"),
    vt::param(VT_VALUE(NS, d), 1.0).at(3).text("the fourth amplitude"),
    vt::param(VT_VALUE(NS, e), 1.0).at(4).no_message().text("the fifth amplitude"),
    vt::om_row(),
};

}  // namespace family
