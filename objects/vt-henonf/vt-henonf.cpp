// vt-henonf: the Henon map on (x, y); each step also turns the point it
// leaves by the angle a t of a clock t advanced by dt, and the outlets send
// that turned pair (u, v).
#include "../family/henon.h"

namespace {

template <class N = double>
struct HenonfT {
    vt::Object ob;
    vt::Outlet *u_outlet, *v_outlet;
    N a, b, x, y;
    N init_a, init_b, init_x, init_y;
    N u, v;
    N dt;
    N init_dt;
    N t;  // runs on through reset
    unsigned char om;
};
using Henonf = HenonfT<>;

constexpr auto henonf_step = [](auto* x) {
    const auto next = family::henon_next(x->a, x->b, x->x, x->y);
    x->t = x->dt + x->t;
    const auto theta = x->a * x->t;
    const auto turned = family::henon_turn(theta, x->x, x->y);
    x->x = next.x;
    x->y = next.y;
    x->u = turned.x;
    x->v = turned.y;
};

using H = Henonf;
constexpr vt::OutletRow<H> outlets[] = {{&H::u_outlet, &H::u, family::henon_x_text},
                                        {&H::v_outlet, &H::v, family::henon_y_text}};
constexpr auto rows = family::angle_map_rows<H>(
    vt::OPT_INT,
    vt::param(VT_VALUE(H, a), 1.4f).slider(1, 1.45, 0.001).text("parameter a, also the speed of the angle"),
    vt::param(VT_VALUE(H, b), 0.3f).slider(0.2, 0.35, 0.001).text("parameter b"),
    vt::param(VT_VALUE(H, dt), 0.01f).slider(-0.1, 0.1, 0.001).text("what the clock adds at each step"));
constexpr vt::Table<H> table{
    .name = "vt-henonf", .outlets = outlets, .rows = rows, .inlet = vt::inlet_echo, .values = vt::FLOAT};
}  // namespace

VT_MAIN(table, henonf_step)
