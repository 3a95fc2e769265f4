// vt-windmi: the WINDMI jerk x''' = -a x'' - x' + b - exp x, with y = x', z = x'',
// one Runge-Kutta step per bang.
#include <cmath>

#include "../family/jerk.h"
#include "../../frame/frame.h"

namespace {

// Integrates a third-order equation as three first-order ones. The step hands family::jerk_rk4 a
// function that returns the third derivative alone, so the chain from x to y to z is left to that
// helper. Coefficients are read from the record while the trial state arrives in s.
template <class N = double>
struct WindmiT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, a, b, dt;
    N init_x, init_y, init_z, init_a, init_b, init_dt;
    unsigned char om;
};
using Windmi = WindmiT<>;

constexpr auto windmi_step = [](auto* x) {
    // At x = 0, y = 0.8, z = 0 with b = 2.5 this is -0.8 + 2.5 - 1 = 0.7. Rest needs y = z = 0 and
    // exp x = b, so x is about 0.916 there; at b = 0 no rest point exists.
    family::jerk_rk4(x, [&](const auto& s) { return ((-(x->a * s[2]) - s[1]) + x->b) - vt::exp(s[0]); });
};

constexpr vt::OutletRow<Windmi> outlets[] = {
    {&Windmi::x_outlet, &Windmi::x, "(float) x"},
    {&Windmi::y_outlet, &Windmi::y, "(float) y"},
    {&Windmi::z_outlet, &Windmi::z, "(float) z"},
};
constexpr vt::Row<Windmi> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Windmi, a), 0.7).at(3).slider(0, 2, 0.001).text("the damping of x''"),
    vt::param(VT_VALUE(Windmi, b), 2.5).at(4).slider(0, 5, 0.01).text("the driving"),
    vt::param(VT_VALUE(Windmi, x), 0.0).at(0),
    vt::param(VT_VALUE(Windmi, y), 0.8).at(1),
    vt::param(VT_VALUE(Windmi, z), 0.0).at(2),
    vt::param(VT_VALUE(Windmi, dt), 0.02).at(5).time().slider(0.001, 0.1, 0.001).text("the time step"),
    vt::numbers(&Windmi::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<Windmi> table{"vt-windmi", outlets, rows,
                                  "bang, (int), (float), set, reset, a, b, x, y, z, dt, om"};

}  // namespace

VT_MAIN(table, windmi_step)
