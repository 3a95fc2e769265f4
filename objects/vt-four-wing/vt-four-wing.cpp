// vt-four-wing: a four-wing flow, one Runge-Kutta step per bang:
// x' = a x + y z, y' = b x + c y - x z, z' = -z - x y.
#include "../family/xyz.h"
#include "../../frame/frame.h"

namespace {

// Integrates a three-variable flow in which each equation has one product of the other two
// variables. A bang gives the slopes to the shared xyz Runge-Kutta helper, and the shared outlet
// rows present x, y and z. Only a, b and c tune the shape; the decay rate of z is fixed at 1.
template <class N = double>
struct FourWingT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, a, b, c, dt;
    N init_x, init_y, init_z, init_a, init_b, init_c, init_dt;
    unsigned char om;
};
using FourWing = FourWingT<>;

constexpr auto four_wing_step = [](auto* x) {
    family::rk4_xyz(x, [&](const auto& s, auto& d) {
        // At 1, 1, 1 with the listed coefficients the slopes are 1.2, -1.39 and -2. The flow
        // changes volumes at the rate a + c - 1, here -1.2, so nearby states contract onto a thin
        // set.
        d[0] = x->a * s[0] + s[1] * s[2];
        d[1] = (x->b * s[0] + x->c * s[1]) - s[0] * s[2];
        d[2] = (-s[2]) - s[0] * s[1];
    });
};

constexpr vt::Row<FourWing> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(FourWing, x), 1.0).at(0),
    vt::param(VT_VALUE(FourWing, y), 1.0).at(1),
    vt::param(VT_VALUE(FourWing, z), 1.0).at(2),
    vt::param(VT_VALUE(FourWing, a), 0.2).at(3).slider(0, 0.5, 0.001).text("the growth of x"),
    vt::param(VT_VALUE(FourWing, b), 0.01).at(4).slider(-0.1, 0.1, 0.001).text("the coupling of y to x"),
    vt::param(VT_VALUE(FourWing, c), -0.4).at(5).slider(-1, 0, 0.001).text("the growth of y"),
    vt::param(VT_VALUE(FourWing, dt), 0.05).at(6).time().slider(0.001, 0.1, 0.001).text("the time step"),
    vt::numbers(&FourWing::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<FourWing> table{"vt-four-wing", family::xyz_outlets<FourWing>, rows,
                                    "bang, (int), (float), set, reset, x, y, z, a, b, c, dt, om"};

}  // namespace

VT_MAIN(table, four_wing_step)
