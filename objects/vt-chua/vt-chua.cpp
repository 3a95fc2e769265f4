// vt-chua: Chua's circuit with its piecewise-linear diode, one Runge-Kutta step per bang:
// x' = alpha (y - x + b x + (a - b) (|x + 1| - |x - 1|) / 2), y' = x - y + z, z' = -beta y.
#include <cmath>

#include "../family/xyz.h"
#include "../../frame/frame.h"

namespace {

// Advances a circuit model whose one nonlinearity is a line with two bends, at x = -1 and x = 1.
// chua_step builds that line from two absolute values, with no branches, and rk4_xyz evaluates it
// afresh at every stage, so a step may cross a bend.
template <class N = double>
struct ChuaT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, alpha, beta, a, b, dt;
    N init_x, init_y, init_z, init_alpha, init_beta, init_a, init_b, init_dt;
    unsigned char om;
};
using Chua = ChuaT<>;

constexpr auto chua_step = [](auto* x) {
    family::rk4_xyz(x, [&](const auto& s, auto& d) {
        // For x within [-1, 1] the absolute values differ by 2 x and the diode terms add up to a
        // x; outside, the difference stays at 2 or -2 and the slope is b. At x = 2 the defaults
        // give 10/7 + 3/7 = 13/7.
        d[0] = x->alpha * (((s[1] - s[0]) + x->b * s[0]) +
                           (0.5 * (x->a - x->b)) * (vt::fabs(s[0] + 1) - vt::fabs(s[0] - 1)));
        d[1] = (s[0] - s[1]) + s[2];
        d[2] = (-x->beta) * s[1];
    });
};

// The defaults written as quotients need their floating numerators: in integers 100 / 7 would be
// 14, 8 / 7 would be 1 and 5 / 7 would be 0.
constexpr vt::Row<Chua> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Chua, x), 0.0).at(0),
    vt::param(VT_VALUE(Chua, y), 0.0).at(1),
    vt::param(VT_VALUE(Chua, z), 0.6).at(2),
    vt::param(VT_VALUE(Chua, alpha), 9.0).at(3).slider(5, 12, 0.01).text("the capacitor ratio"),
    vt::param(VT_VALUE(Chua, beta), 100.0 / 7).at(4).slider(10, 30, 0.01).text("the inductor's coupling"),
    vt::param(VT_VALUE(Chua, a), 8.0 / 7).at(5).slider(0.5, 2, 0.001).text("the inner slope of the diode"),
    vt::param(VT_VALUE(Chua, b), 5.0 / 7).at(6).slider(0.2, 1, 0.001).text("the outer slope of the diode"),
    vt::param(VT_VALUE(Chua, dt), 0.01).at(7).time().slider(0.001, 0.05, 0.001).text("the time step"),
    vt::numbers(&Chua::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<Chua> table{"vt-chua", family::xyz_outlets<Chua>, rows,
                                "bang, (int), (float), set, reset, x, y, z, alpha, beta, a, b, dt, om"};

}  // namespace

VT_MAIN(table, chua_step)
