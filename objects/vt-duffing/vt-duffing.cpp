// vt-duffing: the forced Duffing map; dt advances only the forcing time t.
#include <cmath>

#include "../../frame/frame.h"

namespace {

template <class N = double>
struct DuffingT {
    vt::Object ob;
    vt::Outlet *y_outlet, *x_outlet;
    N a, b, w, t, dt, x, y;
    N init_a, init_b, init_w, init_t, init_dt, init_x, init_y;
    unsigned char om;
};
using Duffing = DuffingT<>;

// The new pair is the right-hand side at the old one, forced at the new t.
constexpr auto duffing_step = [](auto* x) {
    x->t = x->t + x->dt;
    const auto old_x = x->x;
    const auto old_y = x->y;
    x->x = old_y;
    auto r = old_x - (old_x * old_x) * old_x;
    r = r - x->a * old_y;
    x->y = x->b * vt::cos(x->w * x->t) + r;
};

// t has no position: only the step and reset write it.
void restart_forcing(Duffing* x) { x->t = 0; }

constexpr vt::OutletRow<Duffing> outlets[] = {
    {&Duffing::y_outlet, &Duffing::y, "(float) x de duffing     e         c            h              o"},
    {&Duffing::x_outlet, &Duffing::x,
     "(float) y  de duffing     e             c                h                   o"},
};
constexpr vt::Row<Duffing> rows[] = {
    vt::set_row(),
    vt::reset_row(restart_forcing),
    vt::param(VT_VALUE(Duffing, a), 0.25).at(0).slider(0, 1, 0.01).text("the damping"),
    vt::param(VT_VALUE(Duffing, b), 0.3f).at(1).slider(0, 1, 0.01).text("the forcing amplitude"),
    vt::param(VT_VALUE(Duffing, w), 1.0).at(2).slider(0, 3, 0.01).text("the forcing frequency"),
    vt::param(VT_VALUE(Duffing, dt), 0.01f).at(3).clock().slider(0.001, 3, 0.001).text("the clock's step"),
    vt::param(VT_VALUE(Duffing, x), 0.0).at(4).no_message(),
    vt::param(VT_VALUE(Duffing, y), 0.0).at(5).no_message(),
    vt::om_row(),
};
constexpr vt::Table<Duffing> table{
    .name = "vt-duffing", .outlets = outlets, .rows = rows, .inlet = vt::inlet_echo, .values = vt::FLOAT};
}  // namespace

VT_MAIN(table, duffing_step)
