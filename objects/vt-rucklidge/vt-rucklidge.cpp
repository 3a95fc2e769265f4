// vt-rucklidge: Rucklidge's flow of double convection, one Runge-Kutta step per bang:
// x' = -kappa x + lambda y - y z, y' = x, z' = -z + y^2.
#include "../family/xyz.h"
#include "../../frame/frame.h"

namespace {

// Integrates a three-variable flow whose state and coefficients live together in one record. The
// step lambda gives only the slopes; family::rk4_xyz takes the record and that slope function and
// does the integrating. The rows tie the fields to messages, defaults and slider ranges, and
// VT_MAIN joins table and step.
template <class N = double>
struct RucklidgeT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, kappa, lambda, dt;
    N init_x, init_y, init_z, init_kappa, init_lambda, init_dt;
    unsigned char om;
};
using Rucklidge = RucklidgeT<>;

constexpr auto rucklidge_step = [](auto* x) {
    family::rk4_xyz(x, [&](const auto& s, auto& d) {
        // With x = 1, y = 0, z = 4.5, kappa = 2 and lambda = 6.7 the slopes are -2, 1 and -4.5. A
        // state with x = y = 0 has no slope in x or y, so it stays on the z axis.
        d[0] = ((-x->kappa) * s[0] + x->lambda * s[1]) - s[1] * s[2];
        d[1] = s[0];
        d[2] = (-s[2]) + s[1] * s[1];
    });
};

constexpr vt::Row<Rucklidge> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Rucklidge, x), 1.0).at(0),
    vt::param(VT_VALUE(Rucklidge, y), 0.0).at(1),
    vt::param(VT_VALUE(Rucklidge, z), 4.5).at(2),
    vt::param(VT_VALUE(Rucklidge, kappa), 2.0).at(3).slider(0, 5, 0.001).text("the damping of x"),
    vt::param(VT_VALUE(Rucklidge, lambda), 6.7).at(4).slider(0, 12, 0.01).text("the drive of x by y"),
    vt::param(VT_VALUE(Rucklidge, dt), 0.01).at(5).time().slider(0.001, 0.05, 0.001).text("the time step"),
    vt::numbers(&Rucklidge::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<Rucklidge> table{"vt-rucklidge", family::xyz_outlets<Rucklidge>, rows,
                                     "bang, (int), (float), set, reset, x, y, z, kappa, lambda, dt, om"};

}  // namespace

VT_MAIN(table, rucklidge_step)
