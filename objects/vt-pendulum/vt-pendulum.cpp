// vt-pendulum: the damped driven pendulum x'' + b x' + sin x = a sin phase,
// phase' = w, one Runge-Kutta step per bang.
#include <cmath>

#include "../family/forced.h"
#include "../../frame/frame.h"

namespace {

// Integrates the angle x, its speed y and the phase of the drive together, so the drive depends on
// the state and no separate clock is kept.
template <class N = double>
struct PendulumT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *phase_outlet;
    N x, y, phase, b, a, w, dt;
    N init_x, init_y, init_phase, init_b, init_a, init_w, init_dt;
    unsigned char om;
};
using Pendulum = PendulumT<>;

constexpr auto pendulum_step = [](auto* x) {
    // Only d[0] and d[1] are filled here; the slope of phase is left to forced_rk4.
    family::forced_rk4(x, [&](const auto& s, auto& d) {
        d[0] = s[1];
        // Angle and phase are in radians. With x, y and phase all starting at 0 this slope is 0,
        // so the pendulum moves only once phase has left 0.
        d[1] = (-(x->b * s[1]) - vt::sin(s[0])) + x->a * vt::sin(s[2]);
    });
};

constexpr vt::OutletRow<Pendulum> outlets[] = {
    {&Pendulum::x_outlet, &Pendulum::x, "(float) x"},
    {&Pendulum::y_outlet, &Pendulum::y, "(float) y"},
    {&Pendulum::phase_outlet, &Pendulum::phase, "(float) phase"},
};
// The position comes from at, not from the order of the rows: x, y and phase hold 0 to 2 though b,
// a and w are listed first.
constexpr vt::Row<Pendulum> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Pendulum, b), 0.05).at(3).slider(0, 1, 0.001).text("the damping"),
    vt::param(VT_VALUE(Pendulum, a), 0.6).at(4).slider(0, 2, 0.01).text("the forcing amplitude"),
    vt::param(VT_VALUE(Pendulum, w), 0.7).at(5).slider(0.1, 2, 0.01).text("the forcing frequency"),
    vt::param(VT_VALUE(Pendulum, x), 0.0).at(0),
    vt::param(VT_VALUE(Pendulum, y), 0.0).at(1),
    vt::param(VT_VALUE(Pendulum, phase), 0.0).at(2).text("the forcing phase"),
    vt::param(VT_VALUE(Pendulum, dt), 0.05).at(6).time().slider(0.001, 0.2, 0.001).text("the time step"),
    vt::numbers(&Pendulum::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<Pendulum> table{"vt-pendulum", outlets, rows,
                                    "bang, (int), (float), set, reset, b, a, w, x, y, phase, dt, om"};

}  // namespace

VT_MAIN(table, pendulum_step)
