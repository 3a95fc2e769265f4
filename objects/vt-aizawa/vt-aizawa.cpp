// vt-aizawa: Aizawa's flow, one Runge-Kutta step per bang:
// x' = (z - b) x - d y, y' = d x + (z - b) y,
// z' = c + a z - (x^2 + y^2) (1 + e z) + f z x^3 - z^3 / 3.
#include "../family/xyz.h"
#include "../../frame/frame.h"

namespace {

// Advances a flow that turns about the z axis while its radius grows or shrinks with z. The record
// holds state and coefficients together; aizawa_step gives rk4_xyz the slopes, and that call reads
// x, y, z and dt from the record and writes the new coordinates back. The outlets come from the
// shared xyz_outlets, so the record must keep the field names those expect.
template <class N = double>
struct AizawaT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, a, b, c, d, e, f, dt;
    N init_x, init_y, init_z, init_a, init_b, init_c, init_d, init_e, init_f, init_dt;
    unsigned char om;
};
using Aizawa = AizawaT<>;

constexpr auto aizawa_step = [](auto* x) {
    family::rk4_xyz(x, [&](const auto& s, auto& d) {
        // The d terms cancel in x x' + y y', which leaves (z - b)(x^2 + y^2): the radius grows
        // while z is above b and shrinks below it.
        d[0] = (s[2] - x->b) * s[0] - x->d * s[1];
        d[1] = x->d * s[0] + (s[2] - x->b) * s[1];
        // At the defaults (0.1, 0, 0) this is 0.6 - 0.01 = 0.59. The factor 1.0 / 3 must keep its
        // floating literal, since 1 / 3 in integers is 0 and would drop the cubic damping.
        d[2] = (((x->c + x->a * s[2]) - (s[0] * s[0] + s[1] * s[1]) * (1 + x->e * s[2])) +
                (x->f * s[2]) * ((s[0] * s[0]) * s[0])) -
               ((s[2] * s[2]) * s[2]) * (1.0 / 3);
    });
};

constexpr vt::Row<Aizawa> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Aizawa, x), 0.1).at(0),
    vt::param(VT_VALUE(Aizawa, y), 0.0).at(1),
    vt::param(VT_VALUE(Aizawa, z), 0.0).at(2),
    vt::param(VT_VALUE(Aizawa, a), 0.95).at(3).slider(0.5, 1.2, 0.001).text("the growth of z"),
    vt::param(VT_VALUE(Aizawa, b), 0.7).at(4).slider(0.3, 1, 0.001).text("the shift of z"),
    vt::param(VT_VALUE(Aizawa, c), 0.6).at(5).slider(0.3, 1, 0.001).text("the drive of z"),
    vt::param(VT_VALUE(Aizawa, d), 3.5).at(6).slider(0, 6, 0.01).text("the turn round the z axis"),
    vt::param(VT_VALUE(Aizawa, e), 0.25).at(7).slider(0, 1, 0.001).text("the coupling of z to the radius"),
    vt::param(VT_VALUE(Aizawa, f), 0.1).at(8).slider(0, 0.3, 0.001).text("the twist"),
    vt::param(VT_VALUE(Aizawa, dt), 0.01).at(9).time().slider(0.001, 0.05, 0.001).text("the time step"),
    vt::numbers(&Aizawa::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<Aizawa> table{"vt-aizawa", family::xyz_outlets<Aizawa>, rows,
                                  "bang, (int), (float), set, reset, x, y, z, a, b, c, d, e, f, dt, om"};

}  // namespace

VT_MAIN(table, aizawa_step)
