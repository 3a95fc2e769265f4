// vt-dissipative-standard: the dissipative standard map, on the torus [0, 2 pi)^2:
// y <- (b y + k sin x) mod 2 pi, x <- (x + y (the new y)) mod 2 pi.
#include "../family/wrap.h"

#include "../../frame/frame.h"

namespace {

// Iterates a kicked, damped rotation on two angles. A bang first computes the new y from both old
// values, then moves x by that new y, wrapping each result so neither angle drifts off over a long
// run.
template <class N = double>
struct DissipativeStandardT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet;
    N x, y, b, k;
    N init_x, init_y, init_b, init_k;
    unsigned char om;
};
using DissipativeStandard = DissipativeStandardT<>;

constexpr auto dissipative_standard_step = [](auto* p) {
    // This must come before x is written, since the kick uses the old x. With the listed values y
    // becomes 0.01 + 8.8 sin 0.1 = 0.8885 and x becomes 0.9885, both below 2 pi and so unwrapped.
    const auto ny = family::wrap(p->b * p->y + p->k * vt::sin(p->x), family::two_pi);
    p->x = family::wrap(p->x + ny, family::two_pi);
    p->y = ny;
};

constexpr vt::OutletRow<DissipativeStandard> outlets[] = {
    {&DissipativeStandard::x_outlet, &DissipativeStandard::x, "(float) x"},
    {&DissipativeStandard::y_outlet, &DissipativeStandard::y, "(float) y"},
};
// Before wrapping, the map scales areas by b, so 0.1 shrinks them tenfold per step whatever k is.
constexpr vt::Row<DissipativeStandard> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(DissipativeStandard, x), 0.1).at(0),
    vt::param(VT_VALUE(DissipativeStandard, y), 0.1).at(1),
    vt::param(VT_VALUE(DissipativeStandard, b), 0.1)
        .at(2)
        .slider(0, 1, 0.001)
        .text("the damping: 1 keeps areas"),
    vt::param(VT_VALUE(DissipativeStandard, k), 8.8).at(3).slider(0, 10, 0.01).text("the kick"),
    vt::om_row(),
};
constexpr vt::Table<DissipativeStandard> table{"vt-dissipative-standard", outlets, rows,
                                               "bang, set, reset, x, y, b, k, om"};

}  // namespace

VT_MAIN(table, dissipative_standard_step)
