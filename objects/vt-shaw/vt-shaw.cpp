// vt-shaw: the Shaw-van der Pol oscillator x' = y + a sin phase,
// y' = -x + b (1 - x^2) y, phase' = w, one Runge-Kutta step per bang.
#include <cmath>

#include "../family/forced.h"
#include "../../frame/frame.h"

namespace {

// Integrates an oscillator in which the forcing enters the slope of x, not that of y. The record
// holds the state, the coefficients and the time step; the lambda turns a trial state s into
// slopes d, reading the coefficients from the record. Outlet rows point at the state fields, so
// the step itself sends nothing.
template <class N = double>
struct ShawT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *phase_outlet;
    N x, y, phase, b, a, w, dt;
    N init_x, init_y, init_phase, init_b, init_a, init_w, init_dt;
    unsigned char om;
};
using Shaw = ShawT<>;

constexpr auto shaw_step = [](auto* x) {
    family::forced_rk4(x, [&](const auto& s, auto& d) {
        // d[2] is not set here: the slope of the phase is left to family::forced_rk4, though s[2]
        // is read as the phase.
        d[0] = s[1] + x->a * vt::sin(s[2]);
        // The factor 1 - x^2 changes sign at |x| = 1, so for positive b the term feeds y inside
        // that band and damps it outside. At x = 1.3, y = 0 it vanishes and the slope is -1.3.
        d[1] = -s[0] + (x->b * (1 - s[0] * s[0])) * s[1];
    });
};

constexpr vt::OutletRow<Shaw> outlets[] = {
    {&Shaw::x_outlet, &Shaw::x, "(float) x"},
    {&Shaw::y_outlet, &Shaw::y, "(float) y"},
    {&Shaw::phase_outlet, &Shaw::phase, "(float) phase"},
};
constexpr vt::Row<Shaw> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Shaw, b), 1.0).at(3).slider(0, 5, 0.01).text("the van der Pol damping"),
    vt::param(VT_VALUE(Shaw, a), 1.0).at(4).slider(0, 5, 0.01).text("the forcing amplitude"),
    vt::param(VT_VALUE(Shaw, w), 2.0).at(5).slider(0.1, 5, 0.01).text("the forcing frequency"),
    vt::param(VT_VALUE(Shaw, x), 1.3).at(0),
    vt::param(VT_VALUE(Shaw, y), 0.0).at(1),
    vt::param(VT_VALUE(Shaw, phase), 0.0).at(2).text("the forcing phase"),
    vt::param(VT_VALUE(Shaw, dt), 0.02).at(6).time().slider(0.001, 0.1, 0.001).text("the time step"),
    vt::numbers(&Shaw::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<Shaw> table{"vt-shaw", outlets, rows,
                                "bang, (int), (float), set, reset, b, a, w, x, y, phase, dt, om"};

}  // namespace

VT_MAIN(table, shaw_step)
