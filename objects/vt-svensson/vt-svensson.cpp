// vt-svensson: the Svensson map x <- d sin(a x) - sin(b y), y <- c cos(a x) + cos(b y).
#include <cmath>

#include "../../frame/frame.h"

namespace {

// Iterates a two-variable trigonometric map held in one record. Each step works out both
// coordinates from the old pair before storing either, and the init_ fields are left alone. The
// outlet rows point at x and y, so the step sends nothing itself.
template <class N = double>
struct SvenssonT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet;
    N x, y, a, b, c, d;
    N init_x, init_y, init_a, init_b, init_c, init_d;
    unsigned char om;
};
using Svensson = SvenssonT<>;

constexpr auto svensson_step = [](auto* p) {
    // Sines and cosines bound the result: |x| is at most |d| + 1 and |y| at most |c| + 1, or 7.56
    // and 2.4 with the defaults. From x = y = 0.1 the step gives about -1.071 and 2.374.
    const auto nx = p->d * vt::sin(p->a * p->x) - vt::sin(p->b * p->y);
    const auto ny = p->c * vt::cos(p->a * p->x) + vt::cos(p->b * p->y);
    p->x = nx;
    p->y = ny;
};

constexpr vt::OutletRow<Svensson> outlets[] = {
    {&Svensson::x_outlet, &Svensson::x, "(float) x"},
    {&Svensson::y_outlet, &Svensson::y, "(float) y"},
};
constexpr vt::Row<Svensson> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Svensson, x), 0.1).at(0),
    vt::param(VT_VALUE(Svensson, y), 0.1).at(1),
    vt::param(VT_VALUE(Svensson, a), 1.4).at(2).slider(-3, 3, 0.001).text("the frequency in x"),
    vt::param(VT_VALUE(Svensson, b), 1.56).at(3).slider(-3, 3, 0.001).text("the frequency in y"),
    vt::param(VT_VALUE(Svensson, c), 1.4).at(4).slider(-3, 3, 0.001).text("the weight of cos(a x)"),
    vt::param(VT_VALUE(Svensson, d), -6.56).at(5).slider(-8, 8, 0.001).text("the weight of sin(a x)"),
    vt::om_row(),
};
constexpr vt::Table<Svensson> table{"vt-svensson", outlets, rows, "bang, set, reset, x, y, a, b, c, d, om"};

}  // namespace

VT_MAIN(table, svensson_step)
