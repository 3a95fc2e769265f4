// vt-burgers: Burgers' map x <- a x - y^2, y <- b y + x y.
#include "../../frame/frame.h"

namespace {

// Iterates a planar quadratic map in place. burgers_step reads the point and its two coefficients
// from the record and overwrites the point, so the record carries the whole orbit from one call to
// the next.
template <class N = double>
struct BurgersT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet;
    N x, y, a, b;
    N init_x, init_y, init_a, init_b;
    unsigned char om;
};
using Burgers = BurgersT<>;

constexpr auto burgers_step = [](auto* p) {
    const auto nx = p->a * p->x - p->y * p->y;
    // This must read the old x: from (-0.1, 0.1) at the defaults nx is -0.085 and ny is 0.175 -
    // 0.01 = 0.165, where the new x would give 0.1665. As ny is y (b + x), a y of 0 stays 0.
    const auto ny = p->b * p->y + p->x * p->y;
    p->x = nx;
    p->y = ny;
};

constexpr vt::OutletRow<Burgers> outlets[] = {
    {&Burgers::x_outlet, &Burgers::x, "(float) x"},
    {&Burgers::y_outlet, &Burgers::y, "(float) y"},
};
constexpr vt::Row<Burgers> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Burgers, x), -0.1).at(0),
    vt::param(VT_VALUE(Burgers, y), 0.1).at(1),
    vt::param(VT_VALUE(Burgers, a), 0.75).at(2).slider(0.5, 1, 0.001).text("the damping of x"),
    vt::param(VT_VALUE(Burgers, b), 1.75).at(3).slider(1.5, 2, 0.001).text("the growth of y"),
    vt::om_row(),
};
constexpr vt::Table<Burgers> table{"vt-burgers", outlets, rows, "bang, set, reset, x, y, a, b, om"};

}  // namespace

VT_MAIN(table, burgers_step)
