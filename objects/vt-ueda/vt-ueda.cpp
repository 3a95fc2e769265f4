// vt-ueda: Ueda's forced oscillator x'' + k x' + x^3 = b sin t, one Runge-Kutta
// step per bang of x, y = x' and the forcing phase, which then wraps to within one turn.
#include <cmath>

#include "../family/driven.h"
#include "../../frame/frame.h"

namespace {

template <class N = double>
struct UedaT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *phase_outlet;
    N x, y, phase, k, b, dt;
    N init_x, init_y, init_phase, init_k, init_b, init_dt;
    unsigned char om;
};
using Ueda = UedaT<>;

constexpr auto ueda_step = [](auto* x) {
    family::rk4_driven(x, [&](const auto& s, auto& d) {
        d[0] = s[1];
        d[1] = (x->b * vt::sin(s[2]) - x->k * s[1]) - (s[0] * s[0]) * s[0];
        d[2] = 1;
    });
};

constexpr vt::Row<Ueda> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Ueda, x), 2.5).at(0),
    vt::param(VT_VALUE(Ueda, y), 0.0).at(1),
    vt::param(VT_VALUE(Ueda, phase), 0.0).at(2),
    vt::param(VT_VALUE(Ueda, k), 0.05).at(3).slider(0, 0.5, 0.001).text("the damping"),
    vt::param(VT_VALUE(Ueda, b), 7.5).at(4).slider(0, 15, 0.01).text("the forcing amplitude"),
    vt::param(VT_VALUE(Ueda, dt), 0.1).at(5).time().slider(0.001, 0.2, 0.001).text("the time step"),
    vt::numbers(&Ueda::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<Ueda> table{"vt-ueda", family::driven_outlets<Ueda>, rows,
                                "bang, (int), (float), set, reset, x, y, phase, k, b, dt, om"};

}  // namespace

VT_MAIN(table, ueda_step)
