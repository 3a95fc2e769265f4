// vt-lozi: the Lozi map x <- 1 - a |x| + b y, y <- x.
#include <cmath>

#include "../../frame/frame.h"

namespace {

// Folds the plane along x = 0 through |x| and feeds the previous x back as y, which gives the map
// a memory of one step.
template <class N = double>
struct LoziT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet;
    N x, y, a, b;
    N init_x, init_y, init_a, init_b;
    unsigned char om;
};
using Lozi = LoziT<>;

constexpr auto lozi_step = [](auto* p) {
    // nx is held apart because y must take the old x first. From -0.1, 0.1 it is 1 - 0.17 + 0.05 =
    // 0.88, and y becomes -0.1.
    const auto nx = (1 - p->a * vt::fabs(p->x)) + p->b * p->y;
    p->y = p->x;
    p->x = nx;
};

constexpr vt::OutletRow<Lozi> outlets[] = {
    {&Lozi::x_outlet, &Lozi::x, "(float) x"},
    {&Lozi::y_outlet, &Lozi::y, "(float) y"},
};
constexpr vt::Row<Lozi> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Lozi, x), -0.1).at(0),
    vt::param(VT_VALUE(Lozi, y), 0.1).at(1),
    vt::param(VT_VALUE(Lozi, a), 1.7).at(2).slider(1, 1.8, 0.001).text("the fold"),
    vt::param(VT_VALUE(Lozi, b), 0.5).at(3).slider(-0.6, 0.6, 0.001).text("the contraction"),
    vt::om_row(),
};
constexpr vt::Table<Lozi> table{"vt-lozi", outlets, rows, "bang, set, reset, x, y, a, b, om"};

}  // namespace

VT_MAIN(table, lozi_step)
