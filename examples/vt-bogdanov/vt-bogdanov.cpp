// vt-bogdanov: the Bogdanov map,
//   y <- y + e y + k x (x - 1) + m x y, x <- x + y (the new y),
// built outside the vt tree against an installed vt.
#include <vt/frame.h>

namespace {

// 1. The record: the host's header, the outlets, the values, their init
// copies (which set writes and reset restores) and the output mode; a
// template over its number type, so that the step also runs over dual
// numbers and gives its tangent map (vt lyapunov --spectrum).
template <class N = double>
struct BogdanovT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet;
    N x, y, e, k, m;
    N init_x, init_y, init_e, init_k, init_m;
    unsigned char om;
};
using Bogdanov = BogdanovT<>;

// 2. The step, once, over any record of the template: what a bang does
// after it has sent the outlets' values. (A step that calls sin, cos, exp
// and the like calls vt::sin, vt::cos, vt::exp.)
constexpr auto bogdanov_step = [](auto* s) {
    const auto y = ((s->y + s->e * s->y) + (s->k * s->x) * (s->x - 1)) + (s->m * s->x) * s->y;
    s->x = s->x + y;
    s->y = y;
};

// 3. The table: the outlets, the values they send and their help texts;
// then set, reset, one message a value (its default, its place in set, a
// slider for the tools) and om, bound in this order.
constexpr vt::OutletRow<Bogdanov> outlets[] = {
    {&Bogdanov::x_outlet, &Bogdanov::x, "(float) x"},
    {&Bogdanov::y_outlet, &Bogdanov::y, "(float) y"},
};
constexpr vt::Row<Bogdanov> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Bogdanov, x), 0.1).at(0).text("starting x"),
    vt::param(VT_VALUE(Bogdanov, y), 0.0).at(1).text("starting y"),
    vt::param(VT_VALUE(Bogdanov, e), 0.0).at(2).slider(-0.01, 0.01, 0.0001).text("the growth of y"),
    vt::param(VT_VALUE(Bogdanov, k), 1.2).at(3).slider(0, 2, 0.01).text("the pull of the quadratic term"),
    vt::param(VT_VALUE(Bogdanov, m), 0.0).at(4).slider(-0.5, 0.5, 0.01).text("the coupling of x and y"),
    vt::om_row(),
};
constexpr vt::Table<Bogdanov> table{"vt-bogdanov", outlets, rows, "bang, set, reset, x, y, e, k, m, om"};

}  // namespace

// The plug-in's main: the class, its messages and its banner. A bang sends
// y, then x, then steps.
VT_MAIN(table, bogdanov_step)
