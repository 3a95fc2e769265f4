// vt-towel: Rossler's folded towel, a map of three coupled logistic-like coordinates:
// u = (y + 0.35) (1 - 2 z), x <- a x (1 - x) - b u, y <- 0.1 (u - 1) (1 - 1.9 x),
// z <- c z (1 - z) + d y.
#include "../../frame/frame.h"

namespace {

// Iterates a three-variable map whose coordinates feed one another. The step computes the shared
// term u, then all three new values from the old state, and writes them to the record together at
// the end. The tables below expose the state through outlets and the coefficients through
// messages.
template <class N = double>
struct TowelT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, a, b, c, d;
    N init_x, init_y, init_z, init_a, init_b, init_c, init_d;
    unsigned char om;
};
using Towel = TowelT<>;

constexpr auto towel_step = [](auto* p) {
    // Shared by x and y: b scales its pull on x, while y is built from u - 1.
    const auto u = (p->y + 0.35) * (1 - 2 * p->z);
    const auto nx = (p->a * p->x) * (1 - p->x) - p->b * u;
    const auto ny = (0.1 * (u - 1)) * (1 - 1.9 * p->x);
    // Takes the old y, so the stores must wait. The default start gives u = 0.19465 and the new
    // state is about 0.2858, -0.0675, 0.2380.
    const auto nz = (p->c * p->z) * (1 - p->z) + p->d * p->y;
    p->x = nx;
    p->y = ny;
    p->z = nz;
};

constexpr vt::OutletRow<Towel> outlets[] = {
    {&Towel::x_outlet, &Towel::x, "(float) x"},
    {&Towel::y_outlet, &Towel::y, "(float) y"},
    {&Towel::z_outlet, &Towel::z, "(float) z"},
};
constexpr vt::Row<Towel> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Towel, x), 0.085).at(0),
    vt::param(VT_VALUE(Towel, y), -0.121).at(1),
    vt::param(VT_VALUE(Towel, z), 0.075).at(2),
    vt::param(VT_VALUE(Towel, a), 3.8).at(3).slider(3.5, 4, 0.001).text("the growth of x"),
    vt::param(VT_VALUE(Towel, b), 0.05).at(4).slider(0, 0.1, 0.0001).text("the pull of y on x"),
    vt::param(VT_VALUE(Towel, c), 3.78).at(5).slider(3.5, 4, 0.001).text("the growth of z"),
    vt::param(VT_VALUE(Towel, d), 0.2).at(6).slider(0, 0.3, 0.001).text("the pull of y on z"),
    vt::om_row(),
};
constexpr vt::Table<Towel> table{"vt-towel", outlets, rows, "bang, set, reset, x, y, z, a, b, c, d, om"};

}  // namespace

VT_MAIN(table, towel_step)
