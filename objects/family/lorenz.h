// The Lorenz flow's record, rows and texts, shared by vt-lorenz (a Heun
// step) and vt-lorenz.e (an Euler step): each plug-in writes its step and
// its table over these rows, so that each plug-in's class is one of its own.
#pragma once

#include "../../frame/frame.h"

namespace family {

template <class N = double>
struct LorenzT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N a, r, c, x, y, z, dt;
    N init_a, init_r, init_c, init_x, init_y, init_z, init_dt;
    unsigned char om;
};
using Lorenz = LorenzT<>;

inline constexpr vt::OutletRow<Lorenz> lorenz_outlets[] = {
    {&Lorenz::x_outlet, &Lorenz::x, "(float) x  l o r e n t z   e         c            h              o"},
    {&Lorenz::y_outlet, &Lorenz::y, "(float) y  l o r e n t z   e         c            h              o"},
    {&Lorenz::z_outlet, &Lorenz::z, "(float) z  l o r e n t z   e         c            h              o"},
};
inline constexpr const char* lorenz_inlet = "bang, (int), (float), \xB7, \xB6\xAA";

inline constexpr vt::Row<Lorenz> lorenz_rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Lorenz, dt), 0.01).at(6).time().slider(0.001, 0.02, 0.001).text("the time step"),
    vt::param(VT_VALUE(Lorenz, a), 10.0).at(3).slider(1, 20, 0.1).text("the Prandtl number"),
    vt::param(VT_VALUE(Lorenz, r), 28.0).at(4).slider(1, 100, 0.1).text("the Rayleigh number"),
    vt::param(VT_VALUE(Lorenz, c), 2.67).at(5).slider(0.5, 5, 0.01).text("the aspect factor"),
    vt::param(VT_VALUE(Lorenz, x), 0.1).at(0),
    vt::param(VT_VALUE(Lorenz, y), 0.1).at(1),
    vt::param(VT_VALUE(Lorenz, z), 0.1).at(2),
    vt::numbers(&Lorenz::dt).quiet(),
    vt::om_row(),
};

}  // namespace family
