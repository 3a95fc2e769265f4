// vt-nose-hoover: the Nose-Hoover thermostatted oscillator, one Runge-Kutta step per bang:
// x' = y, y' = -x + y z, z' = a - y^2.
#include "../family/xyz.h"
#include "../../frame/frame.h"

namespace {

// Integrates an oscillator whose friction z is itself a variable: the lambda supplies the three
// slopes and rk4_xyz advances the state with them.
template <class N = double>
struct NoseHooverT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, a, dt;
    N init_x, init_y, init_z, init_a, init_dt;
    unsigned char om;
};
using NoseHoover = NoseHooverT<>;

constexpr auto nose_hoover_step = [](auto* x) {
    family::rk4_xyz(x, [&](const auto& s, auto& d) {
        d[0] = s[1];
        // A positive z feeds y and a negative z damps it.
        d[1] = (-s[0]) + s[1] * s[2];
        // z falls while y^2 is above a and rises while it is below. With y = 5 and a = 1 the first
        // slope is 1 - 25 = -24, so damping sets in at once.
        d[2] = x->a - s[1] * s[1];
    });
};

constexpr vt::Row<NoseHoover> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(NoseHoover, x), 0.0).at(0),
    vt::param(VT_VALUE(NoseHoover, y), 5.0).at(1),
    vt::param(VT_VALUE(NoseHoover, z), 0.0).at(2),
    vt::param(VT_VALUE(NoseHoover, a), 1.0).at(3).slider(0.1, 3, 0.001).text("the thermostat's target"),
    vt::param(VT_VALUE(NoseHoover, dt), 0.01).at(4).time().slider(0.001, 0.1, 0.001).text("the time step"),
    vt::numbers(&NoseHoover::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<NoseHoover> table{"vt-nose-hoover", family::xyz_outlets<NoseHoover>, rows,
                                      "bang, (int), (float), set, reset, x, y, z, a, dt, om"};

}  // namespace

VT_MAIN(table, nose_hoover_step)
