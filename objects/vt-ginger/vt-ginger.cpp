// vt-ginger: a gingerbreadman map x <- 1 - y - z |x|, y <- x.
#include "../../frame/frame.h"

namespace {

template <class N = double>
struct GingerT {
    vt::Object ob;
    vt::Outlet *y_outlet, *x_outlet;
    N z, x, y;
    N init_z, init_x, init_y;
    unsigned char om;  // stored, read by nothing
};
using Ginger = GingerT<>;

constexpr auto ginger_step = [](auto* x) {
    const auto old_x = x->x;
    const auto a = old_x < 0 ? -old_x : old_x;
    const auto u = 1 - x->y;
    const auto v = x->z * a;
    x->x = u - v;
    x->y = old_x;
};

// The value messages set the value and its init copy and never output.
constexpr vt::OutletRow<Ginger> outlets[] = {
    {&Ginger::y_outlet, &Ginger::y, "(float) x ginger     e         c            h              o"},
    {&Ginger::x_outlet, &Ginger::x,
     "(float) y ginger      e             c                h                   o"},
};
constexpr vt::Row<Ginger> rows[] = {
    vt::set_row(),
    vt::reset_row(vt::END),
    vt::param(VT_VALUE(Ginger, x), 0.7f).at(1).sets_init().quiet(),
    vt::param(VT_VALUE(Ginger, y), 1.2f).at(2).sets_init().quiet(),
    vt::param(VT_VALUE(Ginger, z), 0.82f).at(0).sets_init().quiet().slider(-1.5, 1.5, 0.01),
    vt::alias_row("seed", "z"),
    vt::om_row(vt::INT),
};
constexpr vt::Table<Ginger> table{
    .name = "vt-ginger", .outlets = outlets, .rows = rows, .inlet = "Vantrel Lib", .values = vt::FLOAT};
}  // namespace

VT_MAIN(table, ginger_step)
