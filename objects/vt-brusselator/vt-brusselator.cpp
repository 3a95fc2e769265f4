// vt-brusselator: the forced Brusselator x' = x^2 y - (b + 1) x + a + f sin phase,
// y' = -x^2 y + b x, phase' = w, one Runge-Kutta step per bang.
#include <cmath>

#include "../family/forced.h"
#include "../../frame/frame.h"

namespace {

// Advances a two-variable reaction driven by a sine, with the phase of the drive kept as a third
// coordinate beside x and y. brusselator_step passes forced_rk4 a slope function that reads all
// three from s but fills the slopes of x and y alone. The coefficients a, b and f come from the
// record, and the rows bind them with the state, w and dt.
template <class N = double>
struct BrusselatorT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *phase_outlet;
    N x, y, phase, a, b, f, w, dt;
    N init_x, init_y, init_phase, init_a, init_b, init_f, init_w, init_dt;
    unsigned char om;
};
using Brusselator = BrusselatorT<>;

constexpr auto brusselator_step = [](auto* x) {
    family::forced_rk4(x, [&](const auto& s, auto& d) {
        // The same product is added to x' and taken from y', so it cancels in their sum, which is
        // a - x + f sin phase. Without forcing the point at rest is x = a, y = b / a, or (0.4, 3)
        // at the defaults.
        const auto xxy = (s[0] * s[0]) * s[1];
        // From (0.3, 2) at phase 0 this is 0.18 - 0.66 + 0.4 + 0 = -0.08, and d[1] is -0.18 + 0.36
        // = 0.18.
        d[0] = ((xxy - (x->b + 1) * s[0]) + x->a) + x->f * vt::sin(s[2]);
        d[1] = -xxy + x->b * s[0];
    });
};

constexpr vt::OutletRow<Brusselator> outlets[] = {
    {&Brusselator::x_outlet, &Brusselator::x, "(float) x"},
    {&Brusselator::y_outlet, &Brusselator::y, "(float) y"},
    {&Brusselator::phase_outlet, &Brusselator::phase, "(float) phase"},
};
// The coefficients are listed first but hold positions 3 to 6; the state x, y, phase holds 0 to 2
// and dt comes last at 7.
constexpr vt::Row<Brusselator> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Brusselator, a), 0.4).at(3).slider(0, 2, 0.01).text("the feed of x"),
    vt::param(VT_VALUE(Brusselator, b), 1.2).at(4).slider(0, 3, 0.01).text("the rate of x into y"),
    vt::param(VT_VALUE(Brusselator, f), 0.05).at(5).slider(0, 0.5, 0.001).text("the forcing amplitude"),
    vt::param(VT_VALUE(Brusselator, w), 0.8).at(6).slider(0.1, 3, 0.01).text("the forcing frequency"),
    vt::param(VT_VALUE(Brusselator, x), 0.3).at(0),
    vt::param(VT_VALUE(Brusselator, y), 2.0).at(1),
    vt::param(VT_VALUE(Brusselator, phase), 0.0).at(2).text("the forcing phase"),
    vt::param(VT_VALUE(Brusselator, dt), 0.05).at(7).time().slider(0.001, 0.2, 0.001).text("the time step"),
    vt::numbers(&Brusselator::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<Brusselator> table{"vt-brusselator", outlets, rows,
                                       "bang, (int), (float), set, reset, a, b, f, w, x, y, phase, dt, om"};

}  // namespace

VT_MAIN(table, brusselator_step)
