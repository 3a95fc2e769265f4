// vt-driven-pendulum: the undamped driven pendulum x'' + sin x = a sin phase, phase' = w,
// one Runge-Kutta step per bang.
#include <cmath>

#include "../family/forced.h"
#include "../../frame/frame.h"

namespace {

// Integrates a pendulum under a sine force, written as a first-order system of angle x, velocity y
// and forcing phase. A bang gives the shared forced-oscillator helper the slopes of x and y, and
// the three outlet rows present the state. Holding the phase as state lets the equations do
// without a separate clock.
template <class N = double>
struct DrivenPendulumT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *phase_outlet;
    N x, y, phase, a, w, dt;
    N init_x, init_y, init_phase, init_a, init_w, init_dt;
    unsigned char om;
};
using DrivenPendulum = DrivenPendulumT<>;

constexpr auto driven_pendulum_step = [](auto* x) {
    // Only d[0] and d[1] are set here; the motion of the phase, and so the use of w, is left to
    // forced_rk4.
    family::forced_rk4(x, [&](const auto& s, auto& d) {
        d[0] = s[1];
        // No term holds s[1], hence no damping. With x, y and phase all 0 both slopes are 0, so
        // motion starts only as the phase leaves 0; at phase pi / 2 and a = 1 the second slope is
        // 1.
        d[1] = -vt::sin(s[0]) + x->a * vt::sin(s[2]);
    });
};

constexpr vt::OutletRow<DrivenPendulum> outlets[] = {
    {&DrivenPendulum::x_outlet, &DrivenPendulum::x, "(float) x"},
    {&DrivenPendulum::y_outlet, &DrivenPendulum::y, "(float) y"},
    {&DrivenPendulum::phase_outlet, &DrivenPendulum::phase, "(float) phase"},
};
constexpr vt::Row<DrivenPendulum> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(DrivenPendulum, a), 1.0).at(3).slider(0, 3, 0.01).text("the forcing amplitude"),
    vt::param(VT_VALUE(DrivenPendulum, w), 0.5).at(4).slider(0.1, 3, 0.01).text("the forcing frequency"),
    vt::param(VT_VALUE(DrivenPendulum, x), 0.0).at(0),
    vt::param(VT_VALUE(DrivenPendulum, y), 0.0).at(1),
    vt::param(VT_VALUE(DrivenPendulum, phase), 0.0).at(2).text("the forcing phase"),
    vt::param(VT_VALUE(DrivenPendulum, dt), 0.05)
        .at(5)
        .time()
        .slider(0.001, 0.2, 0.001)
        .text("the time step"),
    vt::numbers(&DrivenPendulum::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<DrivenPendulum> table{"vt-driven-pendulum", outlets, rows,
                                          "bang, (int), (float), set, reset, a, w, x, y, phase, dt, om"};

}  // namespace

VT_MAIN(table, driven_pendulum_step)
