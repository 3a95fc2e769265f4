// vt-cat: Arnold's cat map x <- (x + y) mod 1, y <- (x + 2 y) mod 1, on the torus [0, 1)^2.
#include "../family/wrap.h"

#include "../../frame/frame.h"

namespace {

// Iterates a linear map of the unit square that has no coefficients, just the point itself. wrap
// brings both images back into range, so the stored point lies in [0, 1) after a step from finite
// values.
template <class N = double>
struct CatT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet;
    N x, y;
    N init_x, init_y;
    unsigned char om;
};
using Cat = CatT<>;

constexpr auto cat_step = [](auto* p) {
    const auto nx = family::wrap(p->x + p->y, 1.0);
    // Up to two whole turns may have to come off here: 0.9 + 2 * 0.9 = 2.7 becomes 0.7. From the
    // default (0, 0.7071) the new point is about (0.7071, 0.4142).
    const auto ny = family::wrap(p->x + 2 * p->y, 1.0);
    p->x = nx;
    p->y = ny;
};

constexpr vt::OutletRow<Cat> outlets[] = {
    {&Cat::x_outlet, &Cat::x, "(float) x"},
    {&Cat::y_outlet, &Cat::y, "(float) y"},
};
constexpr vt::Row<Cat> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Cat, x), 0.0).at(0),
    vt::param(VT_VALUE(Cat, y), 0.7071067811865476).at(1),
    vt::om_row(),
};
constexpr vt::Table<Cat> table{"vt-cat", outlets, rows, "bang, set, reset, x, y, om"};

}  // namespace

VT_MAIN(table, cat_step)
