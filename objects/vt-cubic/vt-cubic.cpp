// vt-cubic: the cubic map x <- a x (1 - x^2).
#include "../../frame/frame.h"

namespace {

// Iterates a one-variable odd cubic map, overwriting x on each bang; the step reads only x and a.
template <class N = double>
struct CubicT {
    vt::Object ob;
    vt::Outlet* x_outlet;
    N x, a;
    N init_x, init_a;
    unsigned char om;
};
using Cubic = CubicT<>;

// From x = 0.1 and a = 3 this gives 0.3 * 0.99 = 0.297. At a = 3 the range |x| <= 2 / sqrt 3 maps
// into itself; beyond it x grows without bound.
constexpr auto cubic_step = [](auto* p) { p->x = (p->a * p->x) * (1 - p->x * p->x); };

constexpr vt::OutletRow<Cubic> outlets[] = {
    {&Cubic::x_outlet, &Cubic::x, "(float) x"},
};
constexpr vt::Row<Cubic> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Cubic, x), 0.1).at(0),
    vt::param(VT_VALUE(Cubic, a), 3.0).at(1).slider(2, 3, 0.001).text("the growth"),
    vt::om_row(),
};
constexpr vt::Table<Cubic> table{"vt-cubic", outlets, rows, "bang, set, reset, x, a, om"};

}  // namespace

VT_MAIN(table, cubic_step)
