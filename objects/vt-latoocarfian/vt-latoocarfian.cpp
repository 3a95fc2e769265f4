// vt-latoocarfian: the Latoocarfian map x <- sin(b y) + c sin(b x), y <- sin(a x) + d sin(a y).
#include <cmath>

#include "../../frame/frame.h"

namespace {

// Iterates a map made of sines, each new coordinate a sine of one old coordinate plus a scaled
// sine of the other. Both are computed before either is stored, since each formula reads the old x
// and y.
template <class N = double>
struct LatoocarfianT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet;
    N x, y, a, b, c, d;
    N init_x, init_y, init_a, init_b, init_c, init_d;
    unsigned char om;
};
using Latoocarfian = LatoocarfianT<>;

constexpr auto latoocarfian_step = [](auto* p) {
    // b sits in both sines here and a in both below. The result stays within 1 + |c|, about 1.765
    // by default. From (0.1, 0.1) the new point is about (0.501, -0.168).
    const auto nx = vt::sin(p->b * p->y) + p->c * vt::sin(p->b * p->x);
    const auto ny = vt::sin(p->a * p->x) + p->d * vt::sin(p->a * p->y);
    p->x = nx;
    p->y = ny;
};

constexpr vt::OutletRow<Latoocarfian> outlets[] = {
    {&Latoocarfian::x_outlet, &Latoocarfian::x, "(float) x"},
    {&Latoocarfian::y_outlet, &Latoocarfian::y, "(float) y"},
};
// The start must not be (0, 0): every sine is 0 there, so the map would stay on that point.
constexpr vt::Row<Latoocarfian> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Latoocarfian, x), 0.1).at(0),
    vt::param(VT_VALUE(Latoocarfian, y), 0.1).at(1),
    vt::param(VT_VALUE(Latoocarfian, a), -0.966918).at(2).slider(-3, 3, 0.001).text("the frequency in y"),
    vt::param(VT_VALUE(Latoocarfian, b), 2.879879).at(3).slider(-3, 3, 0.001).text("the frequency in x"),
    vt::param(VT_VALUE(Latoocarfian, c), 0.765145).at(4).slider(0.5, 1.5, 0.001).text("the echo in x"),
    vt::param(VT_VALUE(Latoocarfian, d), 0.744728).at(5).slider(0.5, 1.5, 0.001).text("the echo in y"),
    vt::om_row(),
};
constexpr vt::Table<Latoocarfian> table{"vt-latoocarfian", outlets, rows,
                                        "bang, set, reset, x, y, a, b, c, d, om"};

}  // namespace

VT_MAIN(table, latoocarfian_step)
