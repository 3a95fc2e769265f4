// vt-van-der-pol: the driven van der Pol oscillator x'' - b (1 - x^2) x' + x = a sin(phase),
// phase' = w, one Runge-Kutta step per bang of x, y = x' and the phase, which then wraps.
#include <cmath>

#include "../family/driven.h"
#include "../../frame/frame.h"

namespace {

template <class N = double>
struct VanDerPolT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *phase_outlet;
    N x, y, phase, b, a, w, dt;
    N init_x, init_y, init_phase, init_b, init_a, init_w, init_dt;
    unsigned char om;
};
using VanDerPol = VanDerPolT<>;

constexpr auto van_der_pol_step = [](auto* x) {
    family::rk4_driven(x, [&](const auto& s, auto& d) {
        d[0] = s[1];
        d[1] = ((x->b * (1 - s[0] * s[0])) * s[1] - s[0]) + x->a * vt::sin(s[2]);
        d[2] = x->w;
    });
};

constexpr vt::Row<VanDerPol> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(VanDerPol, x), -1.9).at(0),
    vt::param(VT_VALUE(VanDerPol, y), 0.0).at(1),
    vt::param(VT_VALUE(VanDerPol, phase), 0.0).at(2),
    vt::param(VT_VALUE(VanDerPol, b), 3.0).at(3).slider(0, 10, 0.01).text("the nonlinear damping"),
    vt::param(VT_VALUE(VanDerPol, a), 5.0).at(4).slider(0, 20, 0.01).text("the forcing amplitude"),
    vt::param(VT_VALUE(VanDerPol, w), 1.788).at(5).slider(0.1, 5, 0.001).text("the forcing frequency"),
    vt::param(VT_VALUE(VanDerPol, dt), 0.02).at(6).time().slider(0.001, 0.1, 0.001).text("the time step"),
    vt::numbers(&VanDerPol::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<VanDerPol> table{"vt-van-der-pol", family::driven_outlets<VanDerPol>, rows,
                                     "bang, (int), (float), set, reset, x, y, phase, b, a, w, dt, om"};

}  // namespace

VT_MAIN(table, van_der_pol_step)
