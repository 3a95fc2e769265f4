// vt-shimizu-morioka: the Shimizu-Morioka flow, one Runge-Kutta step per bang:
// x' = y, y' = x - a y - x z, z' = -b z + x^2.
#include "../family/xyz.h"
#include "../../frame/frame.h"

namespace {

// Integrates a three-variable flow by handing family::rk4_xyz a function that maps a trial state
// to its slopes. The state, both damping coefficients and the time step share one record, which
// the lambda reads through the captured pointer. The table names that record's outlets and rows,
// and VT_MAIN pairs it with the step.
template <class N = double>
struct ShimizuMoriokaT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, a, b, dt;
    N init_x, init_y, init_z, init_a, init_b, init_dt;
    unsigned char om;
};
using ShimizuMorioka = ShimizuMoriokaT<>;

constexpr auto shimizu_morioka_step = [](auto* x) {
    family::rk4_xyz(x, [&](const auto& s, auto& d) {
        d[0] = s[1];
        // Starting from x = 0.1, y = z = 0, the slopes are 0, 0.1 and 0.01. The flow rests where y
        // = 0, z = 1 and x^2 = b, about x = 0.671 or -0.671 for b = 0.45. With x = y = 0 it cannot
        // leave the z axis.
        d[1] = (s[0] - x->a * s[1]) - s[0] * s[2];
        d[2] = (-x->b) * s[2] + s[0] * s[0];
    });
};

constexpr vt::Row<ShimizuMorioka> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(ShimizuMorioka, x), 0.1).at(0),
    vt::param(VT_VALUE(ShimizuMorioka, y), 0.0).at(1),
    vt::param(VT_VALUE(ShimizuMorioka, z), 0.0).at(2),
    vt::param(VT_VALUE(ShimizuMorioka, a), 0.75).at(3).slider(0.3, 1.2, 0.001).text("the damping of y"),
    vt::param(VT_VALUE(ShimizuMorioka, b), 0.45).at(4).slider(0.1, 1, 0.001).text("the damping of z"),
    vt::param(VT_VALUE(ShimizuMorioka, dt), 0.05)
        .at(5)
        .time()
        .slider(0.001, 0.1, 0.001)
        .text("the time step"),
    vt::numbers(&ShimizuMorioka::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<ShimizuMorioka> table{"vt-shimizu-morioka", family::xyz_outlets<ShimizuMorioka>, rows,
                                          "bang, (int), (float), set, reset, x, y, z, a, b, dt, om"};

}  // namespace

VT_MAIN(table, shimizu_morioka_step)
