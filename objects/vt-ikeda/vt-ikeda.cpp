// vt-ikeda: a map on the Ikeda map's position-dependent angle
// theta = b - p / (1 + x^2 + y^2):
// x <- a + c x cos theta - y sin theta, y <- c sin theta - y cos theta.
#include <cmath>

#include "../../frame/frame.h"

namespace {

// Turns the point by an angle that depends on its distance from the origin, then shifts x by a.
// The step derives the angle first, takes its sine and cosine once, and builds both new
// coordinates from the old pair.
template <class N = double>
struct IkedaT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet;
    N a, b, c, p, x, y;
    N init_a, init_b, init_c, init_p, init_x, init_y;
    unsigned char om;
};
using Ikeda = IkedaT<>;

constexpr auto ikeda_step = [](auto* x) {
    // One plus the squared distance, so it is at least 1 and the division below cannot meet zero.
    const auto r = (x->x * x->x + 1.0) + x->y * x->y;
    const auto t = x->p / r;
    // Far from the origin t fades and the angle nears b; at the origin it is b - p, by default 0.9
    // - 7.7 = -6.8.
    const auto theta = x->b - t;
    const auto u = vt::cos(theta);
    const auto v = vt::sin(theta);
    // From the default start (0, 0) only a is left, so x becomes 0.85, while y becomes 0.4
    // sin(-6.8), about -0.198.
    const auto nx = ((x->x * u) * x->c + x->a) - x->y * v;
    const auto ny = x->c * v - x->y * u;
    x->x = nx;
    x->y = ny;
};

constexpr vt::OutletRow<Ikeda> outlets[] = {
    {&Ikeda::x_outlet, &Ikeda::x, "(float) x  ikeda   e         c            h              o"},
    {&Ikeda::y_outlet, &Ikeda::y, "(float) y  ikeda   e         c            h              o"},
};
constexpr vt::Row<Ikeda> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Ikeda, x), 0.0).at(0),
    vt::param(VT_VALUE(Ikeda, y), 0.0).at(1),
    vt::param(VT_VALUE(Ikeda, a), 0.85).at(2).slider(0.5, 1.2, 0.01).text("the offset added to the new x"),
    vt::param(VT_VALUE(Ikeda, b), 0.9).at(3).slider(0, 2, 0.01).text("the constant part of the angle"),
    vt::param(VT_VALUE(Ikeda, c), 0.4).at(4).slider(0, 1, 0.01).text("the factor of the rotation terms"),
    vt::param(VT_VALUE(Ikeda, p), 7.7)
        .at(5)
        .slider(0, 12, 0.1)
        .text("how much the angle takes of the distance"),
    vt::om_row(),
};
constexpr vt::Table<Ikeda> table{"vt-ikeda", outlets, rows, "bang, set, "};
}  // namespace

VT_MAIN(table, ikeda_step)
