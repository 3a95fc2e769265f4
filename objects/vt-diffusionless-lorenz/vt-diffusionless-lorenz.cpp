// vt-diffusionless-lorenz: the diffusionless Lorenz flow x' = -y - x, y' = -x z, z' = x y + r,
// one Runge-Kutta step per bang.
#include <cmath>

#include "../family/rk4.h"
#include "../../frame/frame.h"

namespace {

// Integrates a three-variable flow with one parameter, r, which drives z. A bang takes one
// Runge-Kutta step of size dt over x, y and z, in place, and the outlet rows expose the three
// results. The slopes read the coordinates from the solver's stage and r from the object.
template <class N = double>
struct DiffusionlessT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, r, dt;
    N init_x, init_y, init_z, init_r, init_dt;
    unsigned char om;
};
using Diffusionless = DiffusionlessT<>;

constexpr auto diffusionless_step = [](auto* x) {
    using R = std::remove_pointer_t<decltype(x)>;
    family::rk4(
        x, x->dt,
        [&](const auto& s, auto& d) {
            // For r > 0 the flow rests where x = -y = sqrt r or -sqrt r and z = 0. The listed
            // values 1, -1, 0.01 with r = 1 lie just off such a point: the slopes are 0, -0.01 and
            // 0, so only the small z sets things moving.
            d[0] = -s[1] - s[0];
            d[1] = -(s[0] * s[2]);
            d[2] = s[0] * s[1] + x->r;
        },
        &R::x, &R::y, &R::z);
};

constexpr vt::OutletRow<Diffusionless> outlets[] = {
    {&Diffusionless::x_outlet, &Diffusionless::x, "(float) x"},
    {&Diffusionless::y_outlet, &Diffusionless::y, "(float) y"},
    {&Diffusionless::z_outlet, &Diffusionless::z, "(float) z"},
};
constexpr vt::Row<Diffusionless> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Diffusionless, r), 1.0).at(3).slider(0, 5, 0.01).text("the driving"),
    vt::param(VT_VALUE(Diffusionless, x), 1.0).at(0),
    vt::param(VT_VALUE(Diffusionless, y), -1.0).at(1),
    vt::param(VT_VALUE(Diffusionless, z), 0.01).at(2),
    vt::param(VT_VALUE(Diffusionless, dt), 0.04).at(4).time().slider(0.001, 0.1, 0.001).text("the time step"),
    vt::numbers(&Diffusionless::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<Diffusionless> table{"vt-diffusionless-lorenz", outlets, rows,
                                         "bang, (int), (float), set, reset, r, x, y, z, dt, om"};

}  // namespace

VT_MAIN(table, diffusionless_step)
