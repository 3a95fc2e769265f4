// vt-standard: the Chirikov standard map, on the torus [0, 2 pi)^2:
// y <- (y + k sin x) mod 2 pi, x <- (x + y (the new y)) mod 2 pi.
#include "../family/wrap.h"

#include "../../frame/frame.h"

namespace {

template <class N = double>
struct StandardT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet;
    N x, y, k;
    N init_x, init_y, init_k;
    unsigned char om;
};
using Standard = StandardT<>;

constexpr auto standard_step = [](auto* p) {
    const auto ny = family::wrap(p->y + p->k * vt::sin(p->x), family::two_pi);
    p->x = family::wrap(p->x + ny, family::two_pi);
    p->y = ny;
};

constexpr vt::OutletRow<Standard> outlets[] = {
    {&Standard::x_outlet, &Standard::x, "(float) x"},
    {&Standard::y_outlet, &Standard::y, "(float) y"},
};
constexpr vt::Row<Standard> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Standard, x), 0.0).at(0),
    vt::param(VT_VALUE(Standard, y), 6.0).at(1),
    vt::param(VT_VALUE(Standard, k), 1.0).at(2).slider(0, 5, 0.001).text("the kick"),
    vt::om_row(),
};
constexpr vt::Table<Standard> table{"vt-standard", outlets, rows, "bang, set, reset, x, y, k, om"};

}  // namespace

VT_MAIN(table, standard_step)
