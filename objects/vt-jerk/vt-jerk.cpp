// vt-jerk: Sprott's simplest quadratic jerk flow x''' = -a x'' + x'^2 - x, one Runge-Kutta
// step per bang of x, y = x' and z = x''.
#include "../family/xyz.h"
#include "../../frame/frame.h"

namespace {

template <class N = double>
struct JerkT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, a, dt;
    N init_x, init_y, init_z, init_a, init_dt;
    unsigned char om;
};
using Jerk = JerkT<>;

constexpr auto jerk_step = [](auto* x) {
    family::rk4_xyz(x, [&](const auto& s, auto& d) {
        d[0] = s[1];
        d[1] = s[2];
        d[2] = ((-x->a) * s[2] + s[1] * s[1]) - s[0];
    });
};

constexpr vt::Row<Jerk> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Jerk, x), -0.9).at(0),
    vt::param(VT_VALUE(Jerk, y), 0.0).at(1),
    vt::param(VT_VALUE(Jerk, z), 0.5).at(2),
    vt::param(VT_VALUE(Jerk, a), 2.017).at(3).slider(1.9, 2.2, 0.001).text("the damping of x''"),
    vt::param(VT_VALUE(Jerk, dt), 0.05).at(4).time().slider(0.001, 0.1, 0.001).text("the time step"),
    vt::numbers(&Jerk::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<Jerk> table{"vt-jerk", family::xyz_outlets<Jerk>, rows,
                                "bang, (int), (float), set, reset, x, y, z, a, dt, om"};

}  // namespace

VT_MAIN(table, jerk_step)
