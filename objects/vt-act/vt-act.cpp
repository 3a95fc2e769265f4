// vt-act: the ACT flow x' = alpha (x - y), y' = -4 alpha y + x z + mu x^3,
// z' = -delta alpha z + x y + beta z^2, one Runge-Kutta step per bang.
#include <cmath>

#include "../family/rk4.h"
#include "../../frame/frame.h"

namespace {

// Keeps a flow's three coordinates and its coefficients in one record and advances the coordinates
// in place. act_step hands rk4 a slope function that takes the trial state from s but the
// coefficients straight from the record, so they hold still through the four stages. The rows give
// each value its default and position, and the table joins them to the outlets for VT_MAIN.
template <class N = double>
struct ActT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, alpha, beta, delta, mu, dt;
    N init_x, init_y, init_z, init_alpha, init_beta, init_delta, init_mu, init_dt;
    unsigned char om;
};
using Act = ActT<>;

constexpr auto act_step = [](auto* x) {
    using R = std::remove_pointer_t<decltype(x)>;
    // The member pointers that end this call fix the indices: s[0] and d[0] belong to x, s[1] and
    // d[1] to y, s[2] and d[2] to z.
    family::rk4(
        x, x->dt,
        [&](const auto& s, auto& d) {
            d[0] = x->alpha * (s[0] - s[1]);
            // At the defaults (0.5, 0, 0) only the cubic term is left: 0.02 * 0.125 = 0.0025,
            // while d[0] is 1.8 * 0.5 = 0.9.
            d[1] = (-((4 * x->alpha) * s[1]) + s[0] * s[2]) + ((x->mu * s[0]) * s[0]) * s[0];
            d[2] = (-((x->delta * x->alpha) * s[2]) + s[0] * s[1]) + (x->beta * s[2]) * s[2];
        },
        &R::x, &R::y, &R::z);
};

constexpr vt::OutletRow<Act> outlets[] = {
    {&Act::x_outlet, &Act::x, "(float) x"},
    {&Act::y_outlet, &Act::y, "(float) y"},
    {&Act::z_outlet, &Act::z, "(float) z"},
};
// at() sets the position, not the row order: x, y and z are 0 to 2 though listed after the
// coefficients.
constexpr vt::Row<Act> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Act, alpha), 1.8).at(3).slider(0, 3, 0.01).text("the time scale"),
    vt::param(VT_VALUE(Act, beta), -0.07).at(4).slider(-0.2, 0.2, 0.001).text("the quadratic growth of z"),
    vt::param(VT_VALUE(Act, delta), 1.5).at(5).slider(0, 3, 0.01).text("the damping of z"),
    vt::param(VT_VALUE(Act, mu), 0.02).at(6).slider(-0.1, 0.1, 0.001).text("the cubic term of y"),
    vt::param(VT_VALUE(Act, x), 0.5).at(0),
    vt::param(VT_VALUE(Act, y), 0.0).at(1),
    vt::param(VT_VALUE(Act, z), 0.0).at(2),
    vt::param(VT_VALUE(Act, dt), 0.04).at(7).time().slider(0.001, 0.1, 0.001).text("the time step"),
    vt::numbers(&Act::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<Act> table{"vt-act", outlets, rows,
                               "bang, (int), (float), set, reset, alpha, beta, delta, mu, x, y, z, dt, om"};

}  // namespace

VT_MAIN(table, act_step)
