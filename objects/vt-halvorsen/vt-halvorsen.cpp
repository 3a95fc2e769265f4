// vt-halvorsen: Halvorsen's cyclically symmetric flow, one Runge-Kutta step per bang:
// x' = -a x - 4 y - 4 z - y^2, and so on under the turn x -> y -> z -> x.
#include "../family/xyz.h"
#include "../../frame/frame.h"

namespace {

template <class N = double>
struct HalvorsenT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, a, dt;
    N init_x, init_y, init_z, init_a, init_dt;
    unsigned char om;
};
using Halvorsen = HalvorsenT<>;

constexpr auto halvorsen_step = [](auto* x) {
    family::rk4_xyz(x, [&](const auto& s, auto& d) {
        d[0] = (((-x->a) * s[0] - 4 * s[1]) - 4 * s[2]) - s[1] * s[1];
        d[1] = (((-x->a) * s[1] - 4 * s[2]) - 4 * s[0]) - s[2] * s[2];
        d[2] = (((-x->a) * s[2] - 4 * s[0]) - 4 * s[1]) - s[0] * s[0];
    });
};

constexpr vt::Row<Halvorsen> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Halvorsen, x), -5.0).at(0),
    vt::param(VT_VALUE(Halvorsen, y), 0.0).at(1),
    vt::param(VT_VALUE(Halvorsen, z), 0.0).at(2),
    vt::param(VT_VALUE(Halvorsen, a), 1.27).at(3).slider(1, 2, 0.001).text("the damping"),
    vt::param(VT_VALUE(Halvorsen, dt), 0.01).at(4).time().slider(0.001, 0.05, 0.001).text("the time step"),
    vt::numbers(&Halvorsen::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<Halvorsen> table{"vt-halvorsen", family::xyz_outlets<Halvorsen>, rows,
                                     "bang, (int), (float), set, reset, x, y, z, a, dt, om"};

}  // namespace

VT_MAIN(table, halvorsen_step)
