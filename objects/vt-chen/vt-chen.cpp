// vt-chen: Chen's flow, one Runge-Kutta step per bang:
// x' = a (y - x), y' = (c - a) x - x z + c y, z' = x y - b z.
#include "../family/xyz.h"
#include "../../frame/frame.h"

namespace {

// Advances a flow whose only nonlinear terms are the products x z and x y. chen_step computes the
// slopes from the trial state in s and the coefficients in the record, and rk4_xyz combines four
// such evaluations into the new x, y and z.
template <class N = double>
struct ChenT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, a, b, c, dt;
    N init_x, init_y, init_z, init_a, init_b, init_c, init_dt;
    unsigned char om;
};
using Chen = ChenT<>;

constexpr auto chen_step = [](auto* x) {
    family::rk4_xyz(x, [&](const auto& s, auto& d) {
        d[0] = x->a * (s[1] - s[0]);
        // The coefficient a acts here as well as in x', so changing it moves the points at rest:
        // away from the origin they have x = y and z = 2 c - a, 21 at the defaults. From (-10, 0,
        // 37) the slopes are 350, 70 + 370 = 440 and -111.
        d[1] = (((x->c - x->a) * s[0]) - s[0] * s[2]) + x->c * s[1];
        d[2] = s[0] * s[1] - x->b * s[2];
    });
};

constexpr vt::Row<Chen> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Chen, x), -10.0).at(0),
    vt::param(VT_VALUE(Chen, y), 0.0).at(1),
    vt::param(VT_VALUE(Chen, z), 37.0).at(2),
    vt::param(VT_VALUE(Chen, a), 35.0).at(3).slider(20, 40, 0.01).text("the coupling of x to y"),
    vt::param(VT_VALUE(Chen, b), 3.0).at(4).slider(1, 5, 0.01).text("the damping of z"),
    vt::param(VT_VALUE(Chen, c), 28.0).at(5).slider(15, 30, 0.01).text("the gain of y"),
    vt::param(VT_VALUE(Chen, dt), 0.005).at(6).time().slider(0.001, 0.01, 0.001).text("the time step"),
    vt::numbers(&Chen::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<Chen> table{"vt-chen", family::xyz_outlets<Chen>, rows,
                                "bang, (int), (float), set, reset, x, y, z, a, b, c, dt, om"};

}  // namespace

VT_MAIN(table, chen_step)
