// vt-burke-shaw: the Burke-Shaw flow, one Runge-Kutta step per bang:
// x' = -u (x + y), y' = -u x z - y, z' = u x y + v.
#include "../family/xyz.h"
#include "../../frame/frame.h"

namespace {

// Advances a flow with two coefficients: u scales the linear and product terms, v is a constant
// push on z. burke_shaw_step supplies the slopes and rk4_xyz does the stepping, with both working
// on the one record that the rows and outlets also bind.
template <class N = double>
struct BurkeShawT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, u, v, dt;
    N init_x, init_y, init_z, init_u, init_v, init_dt;
    unsigned char om;
};
using BurkeShaw = BurkeShawT<>;

constexpr auto burke_shaw_step = [](auto* x) {
    family::rk4_xyz(x, [&](const auto& s, auto& d) {
        // Changing the signs of x and y together flips the first two slopes and leaves the third
        // alone, so orbits come in mirrored pairs about the z axis; an edit to one formula can
        // break this. From (0.6, 0, 0) at the defaults the slopes are -6, 0 and 13.
        d[0] = (-x->u) * (s[0] + s[1]);
        d[1] = ((-x->u) * s[0]) * s[2] - s[1];
        d[2] = (x->u * s[0]) * s[1] + x->v;
    });
};

constexpr vt::Row<BurkeShaw> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(BurkeShaw, x), 0.6).at(0),
    vt::param(VT_VALUE(BurkeShaw, y), 0.0).at(1),
    vt::param(VT_VALUE(BurkeShaw, z), 0.0).at(2),
    vt::param(VT_VALUE(BurkeShaw, u), 10.0).at(3).slider(5, 15, 0.01).text("the rate"),
    vt::param(VT_VALUE(BurkeShaw, v), 13.0).at(4).slider(0, 20, 0.01).text("the drive of z"),
    vt::param(VT_VALUE(BurkeShaw, dt), 0.005).at(5).time().slider(0.001, 0.01, 0.001).text("the time step"),
    vt::numbers(&BurkeShaw::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<BurkeShaw> table{"vt-burke-shaw", family::xyz_outlets<BurkeShaw>, rows,
                                     "bang, (int), (float), set, reset, x, y, z, u, v, dt, om"};

}  // namespace

VT_MAIN(table, burke_shaw_step)
