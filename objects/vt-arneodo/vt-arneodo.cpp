// vt-arneodo: the Arneodo flow, one Runge-Kutta step per bang:
// x' = y, y' = z, z' = -a x - b y - z + c x^3.
#include "../family/xyz.h"
#include "../../frame/frame.h"

namespace {

// Integrates a third-order equation in x, written as a chain in which y is the slope of x and z
// the slope of y. Just the last slope uses the coefficients, which arneodo_step reads from the
// record while rk4_xyz supplies the trial states and stores the result.
template <class N = double>
struct ArneodoT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, a, b, c, dt;
    N init_x, init_y, init_z, init_a, init_b, init_c, init_dt;
    unsigned char om;
};
using Arneodo = ArneodoT<>;

constexpr auto arneodo_step = [](auto* x) {
    family::rk4_xyz(x, [&](const auto& s, auto& d) {
        d[0] = s[1];
        d[1] = s[2];
        // With a and c both negative the linear term pushes x away from 0 and the cubic pulls it
        // back; they balance at x^2 = a / c, 5.5 at the defaults. From (0.2, 0.2, 0.2) the slope
        // is 1.1 - 0.7 - 0.2 - 0.008 = 0.192.
        d[2] = (((-x->a) * s[0] - x->b * s[1]) - s[2]) + x->c * ((s[0] * s[0]) * s[0]);
    });
};

constexpr vt::Row<Arneodo> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Arneodo, x), 0.2).at(0),
    vt::param(VT_VALUE(Arneodo, y), 0.2).at(1),
    vt::param(VT_VALUE(Arneodo, z), 0.2).at(2),
    vt::param(VT_VALUE(Arneodo, a), -5.5).at(3).slider(-8, -3, 0.01).text("the linear restoring term"),
    vt::param(VT_VALUE(Arneodo, b), 3.5).at(4).slider(2, 5, 0.01).text("the damping of y"),
    vt::param(VT_VALUE(Arneodo, c), -1.0).at(5).slider(-2, -0.5, 0.01).text("the cubic term"),
    vt::param(VT_VALUE(Arneodo, dt), 0.01).at(6).time().slider(0.001, 0.05, 0.001).text("the time step"),
    vt::numbers(&Arneodo::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<Arneodo> table{"vt-arneodo", family::xyz_outlets<Arneodo>, rows,
                                   "bang, (int), (float), set, reset, x, y, z, a, b, c, dt, om"};

}  // namespace

VT_MAIN(table, arneodo_step)
