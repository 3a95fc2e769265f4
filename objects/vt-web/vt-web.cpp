// vt-web: the chaotic web map, a kick and a turn by alpha:
// x <- x cos alpha - (y + k sin x) sin alpha, y <- x sin alpha + (y + k sin x) cos alpha.
#include <cmath>

#include "../../frame/frame.h"

namespace {

template <class N = double>
struct WebT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet;
    N x, y, alpha, k;
    N init_x, init_y, init_alpha, init_k;
    unsigned char om;
};
using Web = WebT<>;

constexpr auto web_step = [](auto* p) {
    const auto c = vt::cos(p->alpha);
    const auto s = vt::sin(p->alpha);
    const auto q = p->y + p->k * vt::sin(p->x);
    const auto nx = p->x * c - q * s;
    const auto ny = p->x * s + q * c;
    p->x = nx;
    p->y = ny;
};

constexpr vt::OutletRow<Web> outlets[] = {
    {&Web::x_outlet, &Web::x, "(float) x"},
    {&Web::y_outlet, &Web::y, "(float) y"},
};
constexpr vt::Row<Web> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Web, x), 0.0).at(0),
    vt::param(VT_VALUE(Web, y), 3.0).at(1),
    vt::param(VT_VALUE(Web, alpha), 1.5707963267948966)
        .at(2)
        .slider(0, 3.1416, 0.0001)
        .text("the turn in radians"),
    vt::param(VT_VALUE(Web, k), 1.0).at(3).slider(0, 3, 0.001).text("the kick"),
    vt::om_row(),
};
constexpr vt::Table<Web> table{"vt-web", outlets, rows, "bang, set, reset, x, y, alpha, k, om"};

}  // namespace

VT_MAIN(table, web_step)
