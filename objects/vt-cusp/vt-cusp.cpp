// vt-cusp: the cusp map x <- 1 - a sqrt |x|.
#include <cmath>

#include "../../frame/frame.h"

namespace {

// Iterates a one-variable map with a sharp peak of height 1 at x = 0, overwriting x on each bang.
template <class N = double>
struct CuspT {
    vt::Object ob;
    vt::Outlet* x_outlet;
    N x, a;
    N init_x, init_a;
    unsigned char om;
};
using Cusp = CuspT<>;

// x turns negative in normal use, so the magnitude is needed before the root: 0.5 with a = 2 gives
// -0.414. For a from 1 to 2, |x| <= 1 stays within that range.
constexpr auto cusp_step = [](auto* p) { p->x = 1 - p->a * vt::sqrt(vt::fabs(p->x)); };

constexpr vt::OutletRow<Cusp> outlets[] = {
    {&Cusp::x_outlet, &Cusp::x, "(float) x"},
};
constexpr vt::Row<Cusp> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Cusp, x), 0.5).at(0),
    vt::param(VT_VALUE(Cusp, a), 2.0).at(1).slider(1, 2, 0.001).text("the height of the cusp"),
    vt::om_row(),
};
constexpr vt::Table<Cusp> table{"vt-cusp", outlets, rows, "bang, set, reset, x, a, om"};

}  // namespace

VT_MAIN(table, cusp_step)
