// vt-henon-phase: Henon's quadratic map in its angle form, the angle a fixed:
// x <- x cos a - (y - x^2) sin a, y <- x sin a - (y - x^2) cos a.
// b and dt are kept but not read by the step.
#include "../family/henon.h"

namespace {

template <class N = double>
struct HenonPhaseT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet;
    N a, b, x, y;
    N init_a, init_b, init_x, init_y;
    N dt;
    N init_dt;
    unsigned char om;
};
using HenonPhase = HenonPhaseT<>;

constexpr auto phase_step = [](auto* x) {
    const auto next = family::henon_turn(x->a, x->x, x->y);
    x->x = next.x;
    x->y = next.y;
};

using H = HenonPhase;
constexpr vt::OutletRow<H> outlets[] = {{&H::x_outlet, &H::x, family::henon_x_text},
                                        {&H::y_outlet, &H::y, family::henon_y_text}};
constexpr auto rows = family::angle_map_rows<H>(
    vt::INT, vt::param(VT_VALUE(H, a), 1.4f).slider(0, 3.1416, 0.001).text("the angle in radians"),
    vt::param(VT_VALUE(H, b), 0.3f).text("kept, not read by the step"),
    vt::param(VT_VALUE(H, dt), 0.01f).text("kept, not read by the step"));
constexpr vt::Table<H> table{
    .name = "vt-henon-phase", .outlets = outlets, .rows = rows, .inlet = vt::inlet_echo, .values = vt::FLOAT};
}  // namespace

VT_MAIN(table, phase_step)
