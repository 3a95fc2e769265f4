// vt-rossler: the Rossler flow, one Heun step per bang.
#include "../../frame/frame.h"

namespace {

// Integrates a three-variable flow by a Heun step written out in place: slopes k at the present
// state, a trial point p one Euler step ahead, and slopes q at that point.
template <class N = double>
struct RosslerT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N a, b, c, x, y, z, dt;
    N init_a, init_b, init_c, init_x, init_y, init_z, init_dt;
    unsigned char om;
};
using Rossler = RosslerT<>;

constexpr auto rossler_step = [](auto* x) {
    const auto h = x->dt / 2;
    const auto kx = -(x->y + x->z);
    const auto ky = x->a * x->y + x->x;
    const auto kz = (x->x * x->z + x->b) - x->c * x->z;
    // With the starting values k is -2, 1.2 and -4.5, so a dt of 0.01 puts the trial point at
    // 0.98, 1.012, 0.955.
    const auto px = x->dt * kx + x->x;
    const auto py = x->dt * ky + x->y;
    const auto pz = x->dt * kz + x->z;
    const auto qx = -(py + pz);
    const auto qy = px + py * x->a;
    const auto qz = (px * pz + x->b) - pz * x->c;
    // h is half of dt, so the sum of both slopes times h is their mean times dt: x moves by (-2 -
    // 1.967) * 0.005 to about 0.980. These writes come last because k and p need the old state.
    x->x = (kx + qx) * h + x->x;
    x->y = (ky + qy) * h + x->y;
    x->z = (kz + qz) * h + x->z;
};

constexpr vt::OutletRow<Rossler> outlets[] = {
    {&Rossler::x_outlet, &Rossler::x, "(float) x  rossler   e         c            h              o"},
    {&Rossler::y_outlet, &Rossler::y, "(float) y  rossler   e         c            h              o"},
    {&Rossler::z_outlet, &Rossler::z, "(float) z  rossler   e         c            h              o"},
};
// dt is listed first but sits at position 6, after x, y, z at 0 to 2 and a, b, c at 3 to 5.
constexpr vt::Row<Rossler> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Rossler, dt), 0.01).at(6).time().slider(0.001, 0.1, 0.001).text("the time step"),
    vt::param(VT_VALUE(Rossler, a), 0.2).at(3).slider(0, 0.4, 0.001),
    vt::param(VT_VALUE(Rossler, b), 0.2).at(4).slider(0, 2, 0.01),
    vt::param(VT_VALUE(Rossler, c), 5.7).at(5).slider(1, 20, 0.1),
    vt::param(VT_VALUE(Rossler, x), 1.0).at(0),
    vt::param(VT_VALUE(Rossler, y), 1.0).at(1),
    vt::param(VT_VALUE(Rossler, z), 1.0).at(2),
    vt::om_row(),
};
constexpr vt::Table<Rossler> table{"vt-rossler", outlets, rows, "bang, (int), (float), \xB7, \xB6\xAA"};
}  // namespace

VT_MAIN(table, rossler_step)
