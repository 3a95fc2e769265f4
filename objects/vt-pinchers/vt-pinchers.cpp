// vt-pinchers: the pinchers map x <- |tanh s (x - c)|.
#include <cmath>

#include "../../frame/frame.h"

namespace {

// Iterates one number x, which stays in 0 to 1 after the first step because it is the magnitude of
// a tanh.
template <class N = double>
struct PinchersT {
    vt::Object ob;
    vt::Outlet* x_outlet;
    N x, s, c;
    N init_x, init_s, init_c;
    unsigned char om;
};
using Pinchers = PinchersT<>;

// The point x = c maps to 0, the bottom of the V. From 0 with s = 2 and c = 0.5, tanh(-1) gives
// about 0.762.
constexpr auto pinchers_step = [](auto* p) { p->x = vt::fabs(vt::tanh(p->s * (p->x - p->c))); };

constexpr vt::OutletRow<Pinchers> outlets[] = {
    {&Pinchers::x_outlet, &Pinchers::x, "(float) x"},
};
constexpr vt::Row<Pinchers> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Pinchers, x), 0.0).at(0),
    vt::param(VT_VALUE(Pinchers, s), 2.0).at(1).slider(0, 4, 0.001).text("the slope"),
    vt::param(VT_VALUE(Pinchers, c), 0.5).at(2).slider(0, 1, 0.001).text("the shift"),
    vt::om_row(),
};
constexpr vt::Table<Pinchers> table{"vt-pinchers", outlets, rows, "bang, set, reset, x, s, c, om"};

}  // namespace

VT_MAIN(table, pinchers_step)
