// vt-henon-area: Henon's area-preserving quadratic map, with c = cos a and sin a = sqrt(1 - c^2):
// x <- x cos a - (y - x^2) sin a, y <- x sin a + (y - x^2) cos a.
#include <cmath>

#include "../../frame/frame.h"

namespace {

template <class N = double>
struct HenonAreaT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet;
    N x, y, c;
    N init_x, init_y, init_c;
    unsigned char om;
};
using HenonArea = HenonAreaT<>;

constexpr auto henon_area_step = [](auto* p) {
    const auto s = vt::sqrt(1 - p->c * p->c);
    const auto q = p->y - p->x * p->x;
    const auto nx = p->x * p->c - q * s;
    const auto ny = p->x * s + q * p->c;
    p->x = nx;
    p->y = ny;
};

constexpr vt::OutletRow<HenonArea> outlets[] = {
    {&HenonArea::x_outlet, &HenonArea::x, "(float) x"},
    {&HenonArea::y_outlet, &HenonArea::y, "(float) y"},
};
constexpr vt::Row<HenonArea> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(HenonArea, x), 0.6).at(0),
    vt::param(VT_VALUE(HenonArea, y), 0.13).at(1),
    vt::param(VT_VALUE(HenonArea, c), 0.24).at(2).slider(-1, 1, 0.001).text("cos a, the cosine of the turn"),
    vt::om_row(),
};
constexpr vt::Table<HenonArea> table{"vt-henon-area", outlets, rows, "bang, set, reset, x, y, c, om"};

}  // namespace

VT_MAIN(table, henon_area_step)
