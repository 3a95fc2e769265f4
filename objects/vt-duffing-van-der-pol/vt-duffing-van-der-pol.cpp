// vt-duffing-van-der-pol: the Duffing-van der Pol oscillator
// x'' - mu (1 - gamma x^2) x' + x^3 = a sin phase, phase' = w, one Runge-Kutta step per bang.
#include <cmath>

#include "../family/forced.h"
#include "../../frame/frame.h"

namespace {

// Integrates a self-exciting oscillator with a cubic restoring force and a sine drive, as a
// first-order system of x, its velocity y and the forcing phase. A bang passes the slopes of x and
// y to the shared forced-oscillator helper, and the outlet rows present the state. The
// coefficients are inputs that the slopes only read.
template <class N = double>
struct DuffingVanDerPolT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *phase_outlet;
    N x, y, phase, mu, gamma, a, w, dt;
    N init_x, init_y, init_phase, init_mu, init_gamma, init_a, init_w, init_dt;
    unsigned char om;
};
using DuffingVanDerPol = DuffingVanDerPolT<>;

constexpr auto duffing_van_der_pol_step = [](auto* x) {
    // The phase is read as s[2], but its slope is not set here: that part belongs to forced_rk4.
    family::forced_rk4(x, [&](const auto& s, auto& d) {
        d[0] = s[1];
        // For positive mu, the damping feeds energy in while gamma x^2 < 1 and removes it beyond;
        // with gamma = 8 the change is at |x| = 0.354. From x = 0.2, y = -0.2, phase 0 and mu =
        // 0.2 the slope is -0.0272 - 0.008 = -0.0352, the drive adding nothing yet.
        d[1] =
            ((x->mu * (1 - (x->gamma * s[0]) * s[0])) * s[1] - (s[0] * s[0]) * s[0]) + x->a * vt::sin(s[2]);
    });
};

constexpr vt::OutletRow<DuffingVanDerPol> outlets[] = {
    {&DuffingVanDerPol::x_outlet, &DuffingVanDerPol::x, "(float) x"},
    {&DuffingVanDerPol::y_outlet, &DuffingVanDerPol::y, "(float) y"},
    {&DuffingVanDerPol::phase_outlet, &DuffingVanDerPol::phase, "(float) phase"},
};
constexpr vt::Row<DuffingVanDerPol> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(DuffingVanDerPol, mu), 0.2).at(3).slider(0, 1, 0.001).text("the van der Pol damping"),
    vt::param(VT_VALUE(DuffingVanDerPol, gamma), 8.0)
        .at(4)
        .slider(0, 20, 0.1)
        .text("the damping's growth with x^2"),
    vt::param(VT_VALUE(DuffingVanDerPol, a), 0.35).at(5).slider(0, 2, 0.01).text("the forcing amplitude"),
    vt::param(VT_VALUE(DuffingVanDerPol, w), 1.02).at(6).slider(0.1, 3, 0.01).text("the forcing frequency"),
    vt::param(VT_VALUE(DuffingVanDerPol, x), 0.2).at(0),
    vt::param(VT_VALUE(DuffingVanDerPol, y), -0.2).at(1),
    vt::param(VT_VALUE(DuffingVanDerPol, phase), 0.0).at(2).text("the forcing phase"),
    vt::param(VT_VALUE(DuffingVanDerPol, dt), 0.04)
        .at(7)
        .time()
        .slider(0.001, 0.1, 0.001)
        .text("the time step"),
    vt::numbers(&DuffingVanDerPol::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<DuffingVanDerPol> table{
    "vt-duffing-van-der-pol", outlets, rows,
    "bang, (int), (float), set, reset, mu, gamma, a, w, x, y, phase, dt, om"};

}  // namespace

VT_MAIN(table, duffing_van_der_pol_step)
