// vt-torus: a map of the torus x <- x + K sin y, y <- x + y, both modulo 2 pi.
#include <cmath>

#include "../../frame/frame.h"

namespace {

// Iterates a coupled pair of angles, computing both from the old state before storing them. The
// reduction uses the single-precision two_pi declared below.
template <class N = double>
struct TorusT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet;
    N x, y, cr;
    N init_x, init_y, init_cr;
    unsigned char om;
};
using Torus = TorusT<>;

// 2 pi in single precision, widened.
constexpr double two_pi = 6.2831854820251465;
// Fails the build if the decimal literal stops matching the float nearest 2 pi, which lies about
// 1.7e-7 above the double value.
static_assert(two_pi == static_cast<double>(static_cast<float>(6.283185307179586)));

constexpr auto torus_step = [](auto* x) {
    const auto s = vt::sin(x->y);
    const auto nx = vt::fmod(s * x->cr + x->x, two_pi);
    // Adds the old x, not nx: from x = 0.777, y = 1.2 this is 1.977, where the new x would give
    // about 3.151.
    const auto ny = vt::fmod(x->x + x->y, two_pi);
    x->x = nx;
    x->y = ny;
};

constexpr vt::OutletRow<Torus> outlets[] = {
    {&Torus::x_outlet, &Torus::x, "(float) x torus    e         c            h              o"},
    {&Torus::y_outlet, &Torus::y, "(float) y torus    e         c            h              o"},
};
constexpr vt::Row<Torus> rows[] = {
    vt::reset_row(),
    vt::set_row(),
    vt::param(VT_VALUE(Torus, cr), 1.26f).at(2).slider(0, 4, 0.01).text("the coupling K"),
    vt::param(VT_VALUE(Torus, x), 0.777f).at(0),
    vt::param(VT_VALUE(Torus, y), 1.2f).at(1),
    vt::om_row(),
};
constexpr vt::Table<Torus> table{"vt-torus", outlets, rows, vt::inlet_numbers};
}  // namespace

VT_MAIN(table, torus_step)
