// vt-rabinovich-fabrikant: the Rabinovich-Fabrikant flow, one Runge-Kutta step per bang:
// x' = y (z - 1 + x^2) + gamma x, y' = x (3 z + 1 - x^2) + gamma y, z' = -2 z (alpha + x y).
#include "../family/xyz.h"
#include "../../frame/frame.h"

namespace {

// Integrates x, y and z through rk4_xyz, while gamma and alpha are read from the object whenever
// the slopes are taken.
template <class N = double>
struct RabinovichFabrikantT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, gamma, alpha, dt;
    N init_x, init_y, init_z, init_gamma, init_alpha, init_dt;
    unsigned char om;
};
using RabinovichFabrikant = RabinovichFabrikantT<>;

constexpr auto rabinovich_fabrikant_step = [](auto* x) {
    family::rk4_xyz(x, [&](const auto& s, auto& d) {
        // From -1, 0, 0.5 the bracket is multiplied by y = 0, so only the gamma term counts:
        // -0.87.
        d[0] = s[1] * ((s[2] - 1) + s[0] * s[0]) + x->gamma * s[0];
        // At the same point the bracket is 1.5 + 1 - 1 = 1.5, and x = -1 turns it into -1.5.
        d[1] = s[0] * ((3 * s[2] + 1) - s[0] * s[0]) + x->gamma * s[1];
        // z is a factor of its own slope, so a z of 0 stays 0. It is drawn toward 0 while alpha +
        // x y is positive; at the start that sum is 1.1 and the slope is -1.1.
        d[2] = (-2 * s[2]) * (x->alpha + s[0] * s[1]);
    });
};

constexpr vt::Row<RabinovichFabrikant> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(RabinovichFabrikant, x), -1.0).at(0),
    vt::param(VT_VALUE(RabinovichFabrikant, y), 0.0).at(1),
    vt::param(VT_VALUE(RabinovichFabrikant, z), 0.5).at(2),
    vt::param(VT_VALUE(RabinovichFabrikant, gamma), 0.87)
        .at(3)
        .slider(0, 1.2, 0.001)
        .text("the growth of x and y"),
    vt::param(VT_VALUE(RabinovichFabrikant, alpha), 1.1).at(4).slider(0, 1.5, 0.001).text("the damping of z"),
    vt::param(VT_VALUE(RabinovichFabrikant, dt), 0.01)
        .at(5)
        .time()
        .slider(0.001, 0.02, 0.001)
        .text("the time step"),
    vt::numbers(&RabinovichFabrikant::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<RabinovichFabrikant> table{
    "vt-rabinovich-fabrikant", family::xyz_outlets<RabinovichFabrikant>, rows,
    "bang, (int), (float), set, reset, x, y, z, gamma, alpha, dt, om"};

}  // namespace

VT_MAIN(table, rabinovich_fabrikant_step)
