// vt-ricker: the Ricker map x <- a x e^-x.
#include <cmath>

#include "../../frame/frame.h"

namespace {

// Iterates one population x that is multiplied by a and held back by its own exponential.
template <class N = double>
struct RickerT {
    vt::Object ob;
    vt::Outlet* x_outlet;
    N x, a;
    N init_x, init_a;
    unsigned char om;
};
using Ricker = RickerT<>;

// The curve peaks at x = 1 with a/e, about 7.36 for a = 20, and 0 maps to 0. From 0.1 it gives 2
// e^-0.1, about 1.81.
constexpr auto ricker_step = [](auto* p) { p->x = (p->a * p->x) * vt::exp(-p->x); };

constexpr vt::OutletRow<Ricker> outlets[] = {
    {&Ricker::x_outlet, &Ricker::x, "(float) x"},
};
constexpr vt::Row<Ricker> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Ricker, x), 0.1).at(0),
    vt::param(VT_VALUE(Ricker, a), 20.0).at(1).slider(1, 30, 0.01).text("the growth"),
    vt::om_row(),
};
constexpr vt::Table<Ricker> table{"vt-ricker", outlets, rows, "bang, set, reset, x, a, om"};

}  // namespace

VT_MAIN(table, ricker_step)
