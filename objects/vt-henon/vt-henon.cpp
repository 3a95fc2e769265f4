// vt-henon: the Henon map x <- 1 - a x^2 + y, y <- b x.
#include "../family/henon.h"

namespace {

// Advances a point (x, y) by one step of a quadratic map and hands the tables and the step to
// VT_MAIN. The step reads a and b but writes x and y alone, so the coefficients hold until a
// message changes them.
template <class N = double>
struct HenonT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet;
    N a, b, x, y;
    N init_a, init_b, init_x, init_y;
    unsigned char om;
};
using Henon = HenonT<>;

constexpr auto henon_step = [](auto* x) {
    // Both new values come from the old pair and are stored afterwards. From (1, 1) with the
    // defaults the next point is about (0.6, 0.3).
    const auto next = family::henon_next(x->a, x->b, x->x, x->y);
    x->x = next.x;
    x->y = next.y;
};

constexpr vt::OutletRow<Henon> outlets[] = {{&Henon::x_outlet, &Henon::x, family::henon_x_text},
                                            {&Henon::y_outlet, &Henon::y, family::henon_y_text}};
// The at() numbers put x and y before a and b, whatever the order of the rows.
constexpr vt::Row<Henon> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Henon, a), 1.4f).at(2).slider(1, 1.45, 0.001),
    vt::param(VT_VALUE(Henon, b), 0.3f).at(3).slider(0.2, 0.35, 0.001),
    vt::param(VT_VALUE(Henon, x), 1.0).at(0).text("starting x"),
    vt::param(VT_VALUE(Henon, y), 1.0).at(1).text("starting y"),
    vt::om_row(vt::INT),
};
constexpr vt::Table<Henon> table{
    .name = "vt-henon", .outlets = outlets, .rows = rows, .inlet = vt::inlet_echo, .values = vt::FLOAT};
}  // namespace

VT_MAIN(table, henon_step)
