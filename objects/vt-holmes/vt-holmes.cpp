// vt-holmes: the Holmes cubic map x <- y, y <- -b x + d y - y^3.
#include "../../frame/frame.h"

namespace {

// Iterates a two-variable map in which x is just the previous y, so the pair holds the last two
// values of one sequence. The origin maps to itself.
template <class N = double>
struct HolmesT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet;
    N x, y, b, d;
    N init_x, init_y, init_b, init_d;
    unsigned char om;
};
using Holmes = HolmesT<>;

constexpr auto holmes_step = [](auto* p) {
    // Needs the old x, so it is computed before the shift below. From (1.6, 0) it gives 0 - 0.32 -
    // 0 = -0.32.
    const auto ny = (p->d * p->y - p->b * p->x) - (p->y * p->y) * p->y;
    // Must come before y is overwritten, or x would take the new y.
    p->x = p->y;
    p->y = ny;
};

constexpr vt::OutletRow<Holmes> outlets[] = {
    {&Holmes::x_outlet, &Holmes::x, "(float) x"},
    {&Holmes::y_outlet, &Holmes::y, "(float) y"},
};
constexpr vt::Row<Holmes> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Holmes, x), 1.6).at(0),
    vt::param(VT_VALUE(Holmes, y), 0.0).at(1),
    vt::param(VT_VALUE(Holmes, b), 0.2).at(2).slider(0, 0.5, 0.001).text("the pull back to the origin"),
    vt::param(VT_VALUE(Holmes, d), 2.77).at(3).slider(2, 3, 0.001).text("the growth of y"),
    vt::om_row(),
};
constexpr vt::Table<Holmes> table{"vt-holmes", outlets, rows, "bang, set, reset, x, y, b, d, om"};

}  // namespace

VT_MAIN(table, holmes_step)
