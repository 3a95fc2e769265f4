// vt-simplest-driven: the simplest driven chaotic flow x'' + x^3 = sin phase, phase' = w,
// one Runge-Kutta step per bang.
#include <cmath>

#include "../family/forced.h"
#include "../../frame/frame.h"

namespace {

// Integrates an undamped cubic oscillator driven by a phase that is itself part of the state. The
// lambda supplies the slopes of x and y, and family::forced_rk4 is left to advance the phase.
// Defaults, ranges and outlets are declared in constant tables over the same record.
template <class N = double>
struct SimplestDrivenT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *phase_outlet;
    N x, y, phase, w, dt;
    N init_x, init_y, init_phase, init_w, init_dt;
    unsigned char om;
};
using SimplestDriven = SimplestDrivenT<>;

constexpr auto simplest_driven_step = [](auto* x) {
    family::forced_rk4(x, [&](const auto& s, auto& d) {
        d[0] = s[1];
        // No term in y appears, so nothing damps the motion. At x = 2 and phase 0 the slope is -8.
        // From x = y = 0 the sine is the sole push, so motion starts once the phase leaves 0.
        d[1] = -((s[0] * s[0]) * s[0]) + vt::sin(s[2]);
    });
};

constexpr vt::OutletRow<SimplestDriven> outlets[] = {
    {&SimplestDriven::x_outlet, &SimplestDriven::x, "(float) x"},
    {&SimplestDriven::y_outlet, &SimplestDriven::y, "(float) y"},
    {&SimplestDriven::phase_outlet, &SimplestDriven::phase, "(float) phase"},
};
// The rows follow the order of the inlet text, w first, while the at() numbers follow x, y, phase,
// w, dt: w is 3 though it is listed first.
constexpr vt::Row<SimplestDriven> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(SimplestDriven, w), 1.88).at(3).slider(0.1, 4, 0.01).text("the forcing frequency"),
    vt::param(VT_VALUE(SimplestDriven, x), 0.0).at(0),
    vt::param(VT_VALUE(SimplestDriven, y), 0.0).at(1),
    vt::param(VT_VALUE(SimplestDriven, phase), 0.0).at(2).text("the forcing phase"),
    vt::param(VT_VALUE(SimplestDriven, dt), 0.01)
        .at(4)
        .time()
        .slider(0.001, 0.05, 0.001)
        .text("the time step"),
    vt::numbers(&SimplestDriven::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<SimplestDriven> table{"vt-simplest-driven", outlets, rows,
                                          "bang, (int), (float), set, reset, w, x, y, phase, dt, om"};

}  // namespace

VT_MAIN(table, simplest_driven_step)
