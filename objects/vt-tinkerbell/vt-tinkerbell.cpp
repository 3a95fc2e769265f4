// vt-tinkerbell: the Tinkerbell map
// x <- x^2 - y^2 + a x + b y, y <- 2 x y + c x + d y.
#include "../../frame/frame.h"

namespace {

// Iterates a quadratic map of the plane, with its state and four linear weights in one record. The
// step computes the new pair in locals and stores it last, while the outlet rows read x and y from
// the record.
template <class N = double>
struct TinkerbellT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet;
    N x, y, a, b, c, d;
    N init_x, init_y, init_a, init_b, init_c, init_d;
    unsigned char om;
};
using Tinkerbell = TinkerbellT<>;

constexpr auto tinkerbell_step = [](auto* p) {
    // The squares here and the 2 x y below are the real and imaginary parts of (x + iy)^2; the
    // weights add a linear part.
    const auto nx = ((p->x * p->x - p->y * p->y) + p->a * p->x) + p->b * p->y;
    const auto ny = ((2 * p->x * p->y) + p->c * p->x) + p->d * p->y;
    // Stored only now because ny needs the old x: from x = 0, y = 0.5 the defaults give -0.55 and
    // 0.25, but with x stored first y would become -1.4.
    p->x = nx;
    p->y = ny;
};

constexpr vt::OutletRow<Tinkerbell> outlets[] = {
    {&Tinkerbell::x_outlet, &Tinkerbell::x, "(float) x"},
    {&Tinkerbell::y_outlet, &Tinkerbell::y, "(float) y"},
};
constexpr vt::Row<Tinkerbell> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Tinkerbell, x), 0.0).at(0),
    vt::param(VT_VALUE(Tinkerbell, y), 0.5).at(1),
    vt::param(VT_VALUE(Tinkerbell, a), 0.9).at(2).slider(0, 1, 0.001).text("the pull of x on x"),
    vt::param(VT_VALUE(Tinkerbell, b), -0.6).at(3).slider(-0.7, 0.7, 0.001).text("the pull of y on x"),
    vt::param(VT_VALUE(Tinkerbell, c), 2.0).at(4).slider(1.5, 2.5, 0.001).text("the pull of x on y"),
    vt::param(VT_VALUE(Tinkerbell, d), 0.5).at(5).slider(0, 0.6, 0.001).text("the pull of y on y"),
    vt::om_row(),
};
constexpr vt::Table<Tinkerbell> table{"vt-tinkerbell", outlets, rows,
                                      "bang, set, reset, x, y, a, b, c, d, om"};

}  // namespace

VT_MAIN(table, tinkerbell_step)
