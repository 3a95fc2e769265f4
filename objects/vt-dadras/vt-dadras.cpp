// vt-dadras: the Dadras flow, one Runge-Kutta step per bang:
// x' = y - a x + b y z, y' = c y - x z + z, z' = d x y - h z.
#include "../family/xyz.h"
#include "../../frame/frame.h"

namespace {

// Integrates a three-variable flow with product terms in all three equations. A bang hands the
// slopes to the shared xyz Runge-Kutta helper, which works on this struct, and the shared outlet
// rows present x, y and z. The five coefficients are read during the step and not changed by the
// slopes.
template <class N = double>
struct DadrasT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, a, b, c, d, h, dt;
    N init_x, init_y, init_z, init_a, init_b, init_c, init_d, init_h, init_dt;
    unsigned char om;
};
using Dadras = DadrasT<>;

constexpr auto dadras_step = [](auto* x) {
    // Inside the lambda x is the object, while s[0] is the coordinate x. Slopes must use s, the
    // trial point of the current stage, because x->x would not follow the intermediate stages.
    family::rk4_xyz(x, [&](const auto& s, auto& d) {
        d[0] = (s[1] - x->a * s[0]) + (x->b * s[1]) * s[2];
        d[1] = (x->c * s[1] - s[0] * s[2]) + s[2];
        // At the values 1, 1, 1 and the listed coefficients the three slopes are 0.7, 1.7 and -7,
        // so z falls fastest at first.
        d[2] = (x->d * s[0]) * s[1] - x->h * s[2];
    });
};

constexpr vt::Row<Dadras> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Dadras, x), 1.0).at(0),
    vt::param(VT_VALUE(Dadras, y), 1.0).at(1),
    vt::param(VT_VALUE(Dadras, z), 1.0).at(2),
    vt::param(VT_VALUE(Dadras, a), 3.0).at(3).slider(1, 5, 0.01).text("the damping of x"),
    vt::param(VT_VALUE(Dadras, b), 2.7).at(4).slider(0, 5, 0.01).text("the coupling of x to y z"),
    vt::param(VT_VALUE(Dadras, c), 1.7).at(5).slider(0, 3, 0.01).text("the growth of y"),
    vt::param(VT_VALUE(Dadras, d), 2.0).at(6).slider(0, 4, 0.01).text("the drive of z by x y"),
    vt::param(VT_VALUE(Dadras, h), 9.0).at(7).slider(5, 12, 0.01).text("the damping of z"),
    vt::param(VT_VALUE(Dadras, dt), 0.01).at(8).time().slider(0.001, 0.05, 0.001).text("the time step"),
    vt::numbers(&Dadras::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<Dadras> table{"vt-dadras", family::xyz_outlets<Dadras>, rows,
                                  "bang, (int), (float), set, reset, x, y, z, a, b, c, d, h, dt, om"};

}  // namespace

VT_MAIN(table, dadras_step)
