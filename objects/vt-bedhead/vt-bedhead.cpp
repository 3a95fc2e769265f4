// vt-bedhead: the bedhead map x <- sin(x y / b) y + cos(a x - y), y <- x + sin(y) / b.
#include <cmath>

#include "../../frame/frame.h"

namespace {

// Iterates a planar map whose two coordinates feed each other through sines and a cosine. There is
// no time step: each call of bedhead_step replaces the point in the record by its image, under the
// a and b held beside it.
template <class N = double>
struct BedheadT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet;
    N x, y, a, b;
    N init_x, init_y, init_a, init_b;
    unsigned char om;
};
using Bedhead = BedheadT<>;

constexpr auto bedhead_step = [](auto* p) {
    // Both images are formed before either field is written, because ny needs the old x. From (1,
    // 1) at the defaults, nx is about -0.885 - 0.237 = -1.122 and ny about 1 - 0.915 = 0.085.
    const auto nx = vt::sin((p->x * p->y) / p->b) * p->y + vt::cos(p->a * p->x - p->y);
    const auto ny = p->x + vt::sin(p->y) / p->b;
    p->x = nx;
    p->y = ny;
};

constexpr vt::OutletRow<Bedhead> outlets[] = {
    {&Bedhead::x_outlet, &Bedhead::x, "(float) x"},
    {&Bedhead::y_outlet, &Bedhead::y, "(float) y"},
};
constexpr vt::Row<Bedhead> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Bedhead, x), 1.0).at(0),
    vt::param(VT_VALUE(Bedhead, y), 1.0).at(1),
    vt::param(VT_VALUE(Bedhead, a), -0.81).at(2).slider(-1, 1, 0.001).text("the frequency of the cosine"),
    vt::param(VT_VALUE(Bedhead, b), -0.92).at(3).slider(-1, 1, 0.001).text("the divisor"),
    vt::om_row(),
};
constexpr vt::Table<Bedhead> table{"vt-bedhead", outlets, rows, "bang, set, reset, x, y, a, b, om"};

}  // namespace

VT_MAIN(table, bedhead_step)
