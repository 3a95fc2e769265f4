// vt-pickover: Pickover's map x <- sin(a y) - z cos(b x), y <- z sin(c x) - cos(d y), z <- sin x.
#include <cmath>

#include "../../frame/frame.h"

namespace {

// Iterates a three-variable map built from sines and cosines, so z lies in -1 to 1 after one step,
// and x and y lie in -2 to 2 after two.
template <class N = double>
struct PickoverT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, a, b, c, d;
    N init_x, init_y, init_z, init_a, init_b, init_c, init_d;
    unsigned char om;
};
using Pickover = PickoverT<>;

constexpr auto pickover_step = [](auto* p) {
    // The new values wait in locals because all three lines read the old x and two read the old z.
    // From 0, 0, 0 they are 0, -cos 0 = -1 and 0; the step after that gives about -0.784, 0.757
    // and 0.
    const auto nx = vt::sin(p->a * p->y) - p->z * vt::cos(p->b * p->x);
    const auto ny = p->z * vt::sin(p->c * p->x) - vt::cos(p->d * p->y);
    const auto nz = vt::sin(p->x);
    p->x = nx;
    p->y = ny;
    p->z = nz;
};

constexpr vt::OutletRow<Pickover> outlets[] = {
    {&Pickover::x_outlet, &Pickover::x, "(float) x"},
    {&Pickover::y_outlet, &Pickover::y, "(float) y"},
    {&Pickover::z_outlet, &Pickover::z, "(float) z"},
};
// Cosine is even, so the sign of b or d makes no difference to the map, while that of a or c does.
constexpr vt::Row<Pickover> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Pickover, x), 0.0).at(0),
    vt::param(VT_VALUE(Pickover, y), 0.0).at(1),
    vt::param(VT_VALUE(Pickover, z), 0.0).at(2),
    vt::param(VT_VALUE(Pickover, a), 2.24).at(3).slider(-3, 3, 0.001).text("the frequency of sin(a y)"),
    vt::param(VT_VALUE(Pickover, b), 0.43).at(4).slider(-3, 3, 0.001).text("the frequency of cos(b x)"),
    vt::param(VT_VALUE(Pickover, c), -0.65).at(5).slider(-3, 3, 0.001).text("the frequency of sin(c x)"),
    vt::param(VT_VALUE(Pickover, d), -2.43).at(6).slider(-3, 3, 0.001).text("the frequency of cos(d y)"),
    vt::om_row(),
};
constexpr vt::Table<Pickover> table{"vt-pickover", outlets, rows,
                                    "bang, set, reset, x, y, z, a, b, c, d, om"};

}  // namespace

VT_MAIN(table, pickover_step)
