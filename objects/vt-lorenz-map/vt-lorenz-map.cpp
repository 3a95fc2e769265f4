// vt-lorenz-map: Lorenz's three-dimensional map x <- x y - z, y <- x, z <- y.
#include "../../frame/frame.h"

namespace {

// Keeps three successive values of one recurrence: x is the newest, y the one before it and z the
// one before that, so each step shifts them by one place.
template <class N = double>
struct LorenzMapT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z;
    N init_x, init_y, init_z;
    unsigned char om;
};
using LorenzMap = LorenzMapT<>;

// The shift runs from z upward, since writing y first would lose the value z needs. From 0.5, 0.5,
// -1 the new x is 0.25 + 1 = 1.25, giving 1.25, 0.5, 0.5.
constexpr auto lorenz_map_step = [](auto* p) {
    const auto nx = p->x * p->y - p->z;
    p->z = p->y;
    p->y = p->x;
    p->x = nx;
};

constexpr vt::OutletRow<LorenzMap> outlets[] = {
    {&LorenzMap::x_outlet, &LorenzMap::x, "(float) x"},
    {&LorenzMap::y_outlet, &LorenzMap::y, "(float) y"},
    {&LorenzMap::z_outlet, &LorenzMap::z, "(float) z"},
};
constexpr vt::Row<LorenzMap> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(LorenzMap, x), 0.5).at(0),
    vt::param(VT_VALUE(LorenzMap, y), 0.5).at(1),
    vt::param(VT_VALUE(LorenzMap, z), -1.0).at(2),
    vt::om_row(),
};
constexpr vt::Table<LorenzMap> table{"vt-lorenz-map", outlets, rows, "bang, set, reset, x, y, z, om"};

}  // namespace

VT_MAIN(table, lorenz_map_step)
