// vt-lyapunov: the general quadratic map of the plane, twelve coefficients.
#include "../../frame/frame.h"

namespace {

// Iterates a map whose next x and next y are each a full quadratic in the present x and y, with a1
// to a6 for x and b1 to b6 for y. In both sets the terms run 1, x, x^2, x y, y, y^2, so the plain
// y term comes fifth, after the mixed one.
template <class N = double>
struct LyapunovT {
    vt::Object ob;
    vt::Outlet *y_outlet, *x_outlet;
    N a1, a2, a3, a4, a5, a6;
    N b1, b2, b3, b4, b5, b6;
    N x, y;
    N init_a1, init_a2, init_a3, init_a4, init_a5, init_a6;
    N init_b1, init_b2, init_b3, init_b4, init_b5, init_b6;
    N init_x, init_y;
    unsigned char om;
};
using L = LyapunovT<>;

constexpr auto lyapunov_step = [](auto* x) {
    // Both polynomials read these copies, so the order of the two writes below does not matter.
    // From 0, 0 only the constants survive, and the first step lands on a1, b1, about -1.4, -0.19.
    const auto u = x->x, v = x->y;
    const auto nx =
        ((((x->a2 * u + x->a1) + (x->a3 * u) * u) + (x->a4 * u) * v) + x->a5 * v) + (x->a6 * v) * v;
    const auto ny =
        ((((x->b2 * u + x->b1) + (x->b3 * u) * u) + (x->b4 * u) * v) + x->b5 * v) + (x->b6 * v) * v;
    x->x = nx;
    x->y = ny;
};

// a1 ... a6 and b1 ... b6 are positions of set alone; the list messages a
// and b set each six at once.
constexpr auto coefficient = [](const char* name, double L::*field, double L::*init, double value, int at) {
    return vt::param(name, field, init, value).at(at).no_message().slider(-2, 2, 0.01);
};
constexpr vt::OutletRow<L> outlets[] = {
    {&L::y_outlet, &L::y, "(float) x lyapunov     e         c            h              o"},
    {&L::x_outlet, &L::x, "(float) y  lyapunov     e             c                h                   o"},
};
// The a list covers positions 0 to 5 and the b list 6 to 11, which puts x and y at 12 and 13. The
// f suffixes count: -1.4f widens to about -1.39999998, and a plain -1.4 would start a slightly
// different map.
constexpr vt::Row<L> rows[] = {
    vt::reset_row(),
    vt::set_row(),
    vt::list_row("a", 0, 6),
    vt::list_row("b", 6, 6),
    vt::param(VT_VALUE(L, x), 0.0).at(12),
    vt::param(VT_VALUE(L, y), 0.0).at(13),
    vt::om_row(),
    coefficient("a1", &L::a1, &L::init_a1, -1.4f, 0),
    coefficient("a2", &L::a2, &L::init_a2, 0.7f, 1),
    coefficient("a3", &L::a3, &L::init_a3, -0.16f, 2),
    coefficient("a4", &L::a4, &L::init_a4, -1.21f, 3),
    coefficient("a5", &L::a5, &L::init_a5, 1.11f, 4),
    coefficient("a6", &L::a6, &L::init_a6, -1.46f, 5),
    coefficient("b1", &L::b1, &L::init_b1, -0.19f, 6),
    coefficient("b2", &L::b2, &L::init_b2, 0.04f, 7),
    coefficient("b3", &L::b3, &L::init_b3, 1.59f, 8),
    coefficient("b4", &L::b4, &L::init_b4, 1.3f, 9),
    coefficient("b5", &L::b5, &L::init_b5, 1.68f, 10),
    coefficient("b6", &L::b6, &L::init_b6, 1.76f, 11),
};
constexpr vt::Table<L> table{"vt-lyapunov", outlets, rows, vt::inlet_echo};
}  // namespace

VT_MAIN(table, lyapunov_step)
