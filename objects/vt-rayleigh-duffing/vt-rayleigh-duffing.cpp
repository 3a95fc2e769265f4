// vt-rayleigh-duffing: the Rayleigh-Duffing oscillator
// x'' - b (1 - c x'^2) x' + x^3 = a sin phase, phase' = w, one Runge-Kutta step per bang.
#include <cmath>

#include "../family/forced.h"
#include "../../frame/frame.h"

namespace {

// Integrates a driven oscillator whose spring force is the cube of x and whose damping depends on
// the speed y. The phase of the drive is carried as a third state variable beside them.
template <class N = double>
struct RayleighDuffingT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *phase_outlet;
    N x, y, phase, b, c, a, w, dt;
    N init_x, init_y, init_phase, init_b, init_c, init_a, init_w, init_dt;
    unsigned char om;
};
using RayleighDuffing = RayleighDuffingT<>;

constexpr auto rayleigh_duffing_step = [](auto* x) {
    // The lambda reads phase as s[2] but sets just d[0] and d[1], leaving the slope of phase to
    // forced_rk4.
    family::forced_rk4(x, [&](const auto& s, auto& d) {
        d[0] = s[1];
        // The b term feeds the motion while c y^2 is below 1 and damps it above; with c = 4 the
        // turn comes at a speed of 0.5. At the start y and phase are 0, so only the cube is left:
        // -0.027.
        d[1] = ((x->b * (1 - (x->c * s[1]) * s[1])) * s[1] - (s[0] * s[0]) * s[0]) + x->a * vt::sin(s[2]);
    });
};

constexpr vt::OutletRow<RayleighDuffing> outlets[] = {
    {&RayleighDuffing::x_outlet, &RayleighDuffing::x, "(float) x"},
    {&RayleighDuffing::y_outlet, &RayleighDuffing::y, "(float) y"},
    {&RayleighDuffing::phase_outlet, &RayleighDuffing::phase, "(float) phase"},
};
// Since b scales the whole damping term, c has no effect while b is 0.
constexpr vt::Row<RayleighDuffing> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(RayleighDuffing, b), 0.2).at(3).slider(0, 1, 0.001).text("the Rayleigh damping"),
    vt::param(VT_VALUE(RayleighDuffing, c), 4.0)
        .at(4)
        .slider(0, 10, 0.1)
        .text("the damping's growth with x'^2"),
    vt::param(VT_VALUE(RayleighDuffing, a), 0.3).at(5).slider(0, 2, 0.01).text("the forcing amplitude"),
    vt::param(VT_VALUE(RayleighDuffing, w), 1.1).at(6).slider(0.1, 3, 0.01).text("the forcing frequency"),
    vt::param(VT_VALUE(RayleighDuffing, x), 0.3).at(0),
    vt::param(VT_VALUE(RayleighDuffing, y), 0.0).at(1),
    vt::param(VT_VALUE(RayleighDuffing, phase), 0.0).at(2).text("the forcing phase"),
    vt::param(VT_VALUE(RayleighDuffing, dt), 0.02)
        .at(7)
        .time()
        .slider(0.001, 0.1, 0.001)
        .text("the time step"),
    vt::numbers(&RayleighDuffing::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<RayleighDuffing> table{
    "vt-rayleigh-duffing", outlets, rows,
    "bang, (int), (float), set, reset, b, c, a, w, x, y, phase, dt, om"};

}  // namespace

VT_MAIN(table, rayleigh_duffing_step)
