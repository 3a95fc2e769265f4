// vt-labyrinth: the labyrinth flow x' = sin y, y' = sin z, z' = sin x,
// one Runge-Kutta step per bang.
#include <cmath>

#include "../family/rk4.h"
#include "../../frame/frame.h"

namespace {

// Integrates a flow in which each coordinate is driven by the sine of the next, round a cycle of
// three. The step gives family::rk4 the step size, the slopes and the members to advance.
template <class N = double>
struct LabyrinthT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N x, y, z, dt;
    N init_x, init_y, init_z, init_dt;
    unsigned char om;
};
using Labyrinth = LabyrinthT<>;

constexpr auto labyrinth_step = [](auto* x) {
    using R = std::remove_pointer_t<decltype(x)>;
    // The order of the member pointers at the end decides which coordinate s[0], s[1] and s[2]
    // stand for, so it must match the slope formulas.
    family::rk4(
        x, x->dt,
        [&](const auto& s, auto& d) {
            // No slope exceeds 1 in size, but the coordinates are not wrapped and may wander far.
            d[0] = vt::sin(s[1]);
            d[1] = vt::sin(s[2]);
            d[2] = vt::sin(s[0]);
        },
        &R::x, &R::y, &R::z);
};

constexpr vt::OutletRow<Labyrinth> outlets[] = {
    {&Labyrinth::x_outlet, &Labyrinth::x, "(float) x"},
    {&Labyrinth::y_outlet, &Labyrinth::y, "(float) y"},
    {&Labyrinth::z_outlet, &Labyrinth::z, "(float) z"},
};
// With x, y and z all 0 every slope is 0 and the point would never move; the 0.1 in x sets it
// going.
constexpr vt::Row<Labyrinth> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Labyrinth, x), 0.1).at(0),
    vt::param(VT_VALUE(Labyrinth, y), 0.0).at(1),
    vt::param(VT_VALUE(Labyrinth, z), 0.0).at(2),
    vt::param(VT_VALUE(Labyrinth, dt), 0.05).at(3).time().slider(0.001, 0.2, 0.001).text("the time step"),
    vt::numbers(&Labyrinth::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<Labyrinth> table{"vt-labyrinth", outlets, rows,
                                     "bang, (int), (float), set, reset, x, y, z, dt, om"};

}  // namespace

VT_MAIN(table, labyrinth_step)
