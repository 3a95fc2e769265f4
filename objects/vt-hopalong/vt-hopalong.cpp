// vt-hopalong: the hopalong map x <- y - sign(x) sqrt |b x - c|, y <- a - x,
// with sign(0) = 0.
#include <cmath>

#include "../../frame/frame.h"

namespace {

// Iterates a map that jumps by a square root whose direction depends on the side of zero x lies
// on. Both new coordinates are worked out from the old pair before either is stored.
template <class N = double>
struct HopalongT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet;
    N x, y, a, b, c;
    N init_x, init_y, init_a, init_b, init_c;
    unsigned char om;
};
using Hopalong = HopalongT<>;

constexpr auto hopalong_step = [](auto* p) {
    // The absolute value keeps the radicand from going negative, so b x may fall on either side of
    // c.
    const auto r = vt::sqrt(vt::fabs(p->b * p->x - p->c));
    // At x = 0 the root is left out: with c = 4 it would be 2, yet the new x is plain y. From
    // (0.4, 0.4) with the defaults x becomes 0.4 - 0.632 = -0.232.
    const auto nx = p->x > 0 ? p->y - r : p->x < 0 ? p->y + r : p->y;
    const auto ny = p->a - p->x;
    p->x = nx;
    p->y = ny;
};

constexpr vt::OutletRow<Hopalong> outlets[] = {
    {&Hopalong::x_outlet, &Hopalong::x, "(float) x"},
    {&Hopalong::y_outlet, &Hopalong::y, "(float) y"},
};
constexpr vt::Row<Hopalong> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Hopalong, x), 0.0).at(0),
    vt::param(VT_VALUE(Hopalong, y), 0.0).at(1),
    vt::param(VT_VALUE(Hopalong, a), 0.4).at(2).slider(-60, 60, 0.01).text("the hop"),
    vt::param(VT_VALUE(Hopalong, b), 1.0).at(3).slider(-60, 60, 0.01).text("the slope under the root"),
    vt::param(VT_VALUE(Hopalong, c), 0.0).at(4).slider(-60, 60, 0.01).text("the shift under the root"),
    vt::om_row(),
};
constexpr vt::Table<Hopalong> table{"vt-hopalong", outlets, rows, "bang, set, reset, x, y, a, b, c, om"};

}  // namespace

VT_MAIN(table, hopalong_step)
