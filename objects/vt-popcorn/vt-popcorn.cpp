// vt-popcorn: the popcorn map x <- x - h sin(y + tan 3 y), y <- y - h sin(x + tan 3 x).
#include <cmath>

#include "../../frame/frame.h"

namespace {

// Iterates a map that moves x by a function of y, and y by the same function of x.
template <class N = double>
struct PopcornT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet;
    N x, y, h;
    N init_x, init_y, init_h;
    unsigned char om;
};
using Popcorn = PopcornT<>;

constexpr auto popcorn_step = [](auto* p) {
    // The sine caps the move at h however large tan grows near its poles. From 0.3, 0.1 the new x
    // is about 0.280. The line for ny still needs the old x, so nothing is stored until both are
    // ready.
    const auto nx = p->x - p->h * vt::sin(p->y + vt::tan(3 * p->y));
    const auto ny = p->y - p->h * vt::sin(p->x + vt::tan(3 * p->x));
    p->x = nx;
    p->y = ny;
};

constexpr vt::OutletRow<Popcorn> outlets[] = {
    {&Popcorn::x_outlet, &Popcorn::x, "(float) x"},
    {&Popcorn::y_outlet, &Popcorn::y, "(float) y"},
};
constexpr vt::Row<Popcorn> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Popcorn, x), 0.3).at(0),
    vt::param(VT_VALUE(Popcorn, y), 0.1).at(1),
    vt::param(VT_VALUE(Popcorn, h), 0.05).at(2).slider(0, 0.2, 0.0001).text("the step"),
    vt::om_row(),
};
constexpr vt::Table<Popcorn> table{"vt-popcorn", outlets, rows, "bang, set, reset, x, y, h, om"};

}  // namespace

VT_MAIN(table, popcorn_step)
