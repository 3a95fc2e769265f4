// vt-circle: the sine-circle map x <- (x + omega - (k / 2 pi) sin 2 pi x) mod 1, in [0, 1).
#include "../family/wrap.h"

#include "../../frame/frame.h"

namespace {

// Iterates a map of the circle, measured in whole turns, that adds a fixed turn omega and a sine
// correction scaled by k. With one coordinate, circle_step can write x straight away, and wrap
// takes care of results below 0 as well as from 1 up.
template <class N = double>
struct CircleT {
    vt::Object ob;
    vt::Outlet* x_outlet;
    N x, omega, k;
    N init_x, init_omega, init_k;
    unsigned char om;
};
using Circle = CircleT<>;

constexpr auto circle_step = [](auto* p) {
    const auto s = vt::sin(family::two_pi * p->x);
    // The slope of the map is 1 - k cos 2 pi x, so above k = 1 it is negative near x = 0 and the
    // map folds. From 0.1 at the defaults, 0.6 - 0.3183 * 0.5878 gives about 0.413.
    p->x = family::wrap((p->x + p->omega) - (p->k / family::two_pi) * s, 1.0);
};

constexpr vt::OutletRow<Circle> outlets[] = {
    {&Circle::x_outlet, &Circle::x, "(float) x"},
};
constexpr vt::Row<Circle> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Circle, x), 0.1).at(0),
    vt::param(VT_VALUE(Circle, omega), 0.5).at(1).slider(0, 1, 0.001).text("the turn"),
    vt::param(VT_VALUE(Circle, k), 2.0).at(2).slider(0, 4, 0.001).text("the nonlinearity"),
    vt::om_row(),
};
constexpr vt::Table<Circle> table{"vt-circle", outlets, rows, "bang, set, reset, x, omega, k, om"};

}  // namespace

VT_MAIN(table, circle_step)
