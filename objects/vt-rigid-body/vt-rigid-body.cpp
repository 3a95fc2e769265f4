// vt-rigid-body: a rigid body under feedback x' = -a x + y + 10 y z,
// y' = -x - a y + 5 x z, z' = b z - 5 x y, one Runge-Kutta step per bang.
#include <cmath>

#include "../family/rk4.h"
#include "../../frame/frame.h"

namespace {

// Integrates three coupled variables, with the linear terms in a and b acting against products of
// the other two.
template <class N = double>
struct RigidBodyT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, a, b, dt;
    N init_x, init_y, init_z, init_a, init_b, init_dt;
    unsigned char om;
};
using RigidBody = RigidBodyT<>;

constexpr auto rigid_body_step = [](auto* x) {
    using R = std::remove_pointer_t<decltype(x)>;
    // The member pointers at the end tie index 0, 1 and 2 of s and d to x, y and z, so their order
    // and that of the d lines must agree.
    family::rk4(
        x, x->dt,
        [&](const auto& s, auto& d) {
            // From 0.6, 0, 0 the three slopes are -0.24, -0.6 and 0, so z moves only once y has
            // left 0.
            d[0] = (-(x->a * s[0]) + s[1]) + (10 * s[1]) * s[2];
            d[1] = (-s[0] - x->a * s[1]) + (5 * s[0]) * s[2];
            // In the equations the products cancel in the rate of x^2 + y^2 + 3 z^2, as 10 + 5 - 3
            // * 5 = 0, so a and b alone change that sum. Altering one of the factors 10, 5 and 5
            // breaks the balance.
            d[2] = x->b * s[2] - (5 * s[0]) * s[1];
        },
        &R::x, &R::y, &R::z);
};

constexpr vt::OutletRow<RigidBody> outlets[] = {
    {&RigidBody::x_outlet, &RigidBody::x, "(float) x"},
    {&RigidBody::y_outlet, &RigidBody::y, "(float) y"},
    {&RigidBody::z_outlet, &RigidBody::z, "(float) z"},
};
constexpr vt::Row<RigidBody> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(RigidBody, a), 0.4).at(3).slider(0, 1, 0.001).text("the damping of x and y"),
    vt::param(VT_VALUE(RigidBody, b), 0.175).at(4).slider(0, 1, 0.001).text("the growth of z"),
    vt::param(VT_VALUE(RigidBody, x), 0.6).at(0),
    vt::param(VT_VALUE(RigidBody, y), 0.0).at(1),
    vt::param(VT_VALUE(RigidBody, z), 0.0).at(2),
    vt::param(VT_VALUE(RigidBody, dt), 0.04).at(5).time().slider(0.001, 0.1, 0.001).text("the time step"),
    vt::numbers(&RigidBody::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<RigidBody> table{"vt-rigid-body", outlets, rows,
                                     "bang, (int), (float), set, reset, a, b, x, y, z, dt, om"};

}  // namespace

VT_MAIN(table, rigid_body_step)
