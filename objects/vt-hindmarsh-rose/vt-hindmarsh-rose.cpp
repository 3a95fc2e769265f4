// vt-hindmarsh-rose: the Hindmarsh-Rose neuron, one Runge-Kutta step per bang:
// x' = y - a x^3 + b x^2 - z + i, y' = c - d x^2 - y, z' = r (s (x - xr) - z).
#include "../family/xyz.h"
#include "../../frame/frame.h"

namespace {

// Integrates three coupled slopes, two fast and one slow, and keeps state, coefficients and step
// size in one record. The step passes the slope formula to family::rk4_xyz, which advances x, y
// and z; the rows give each value its default, position and range.
template <class N = double>
struct HindmarshRoseT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, a, b, c, d, r, s, xr, i, dt;
    N init_x, init_y, init_z, init_a, init_b, init_c, init_d, init_r, init_s, init_xr, init_i, init_dt;
    unsigned char om;
};
using HindmarshRose = HindmarshRoseT<>;

constexpr auto hindmarsh_rose_step = [](auto* x) {
    // The slopes must read the point from q, not from x->x, x->y or x->z, because Runge-Kutta
    // evaluates them at trial points between the old state and the new. Only the coefficients come
    // from the record.
    family::rk4_xyz(x, [&](const auto& q, auto& dq) {
        // At the default start (-1.6, 0, 0) this is 0 + 4.096 + 7.68 - 0 + 3.25 = 15.026, and the
        // next slope is 1 - 12.8 - 0 = -11.8.
        dq[0] = (((q[1] - x->a * ((q[0] * q[0]) * q[0])) + x->b * (q[0] * q[0])) - q[2]) + x->i;
        dq[1] = (x->c - x->d * (q[0] * q[0])) - q[1];
        // r multiplies the whole slope, so it sets how fast z follows s (x - xr), not where it
        // settles. At r = 0 z stands still.
        dq[2] = x->r * (x->s * (q[0] - x->xr) - q[2]);
    });
};

constexpr vt::Row<HindmarshRose> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(HindmarshRose, x), -1.6).at(0),
    vt::param(VT_VALUE(HindmarshRose, y), 0.0).at(1),
    vt::param(VT_VALUE(HindmarshRose, z), 0.0).at(2),
    vt::param(VT_VALUE(HindmarshRose, a), 1.0).at(3).slider(0.5, 1.5, 0.001).text("the cubic term"),
    vt::param(VT_VALUE(HindmarshRose, b), 3.0).at(4).slider(2, 4, 0.01).text("the quadratic term"),
    vt::param(VT_VALUE(HindmarshRose, c), 1.0).at(5).slider(0, 2, 0.01).text("the recovery's offset"),
    vt::param(VT_VALUE(HindmarshRose, d), 5.0).at(6).slider(3, 7, 0.01).text("the recovery's quadratic term"),
    vt::param(VT_VALUE(HindmarshRose, r), 0.006)
        .at(7)
        .slider(0.001, 0.02, 0.0001)
        .text("the rate of adaptation"),
    vt::param(VT_VALUE(HindmarshRose, s), 4.0).at(8).slider(1, 8, 0.01).text("the adaptation's gain"),
    vt::param(VT_VALUE(HindmarshRose, xr), -1.6)
        .at(9)
        .slider(-3, 0, 0.01)
        .text("the adaptation's resting potential"),
    vt::param(VT_VALUE(HindmarshRose, i), 3.25).at(10).slider(1, 5, 0.001).text("the applied current"),
    vt::param(VT_VALUE(HindmarshRose, dt), 0.05)
        .at(11)
        .time()
        .slider(0.001, 0.1, 0.001)
        .text("the time step"),
    vt::numbers(&HindmarshRose::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<HindmarshRose> table{
    "vt-hindmarsh-rose", family::xyz_outlets<HindmarshRose>, rows,
    "bang, (int), (float), set, reset, x, y, z, a, b, c, d, r, s, xr, i, dt, om"};

}  // namespace

VT_MAIN(table, hindmarsh_rose_step)
