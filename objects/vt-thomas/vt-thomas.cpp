// vt-thomas: Thomas' cyclically symmetric flow, one Runge-Kutta step per bang:
// x' = sin y - b x, y' = sin z - b y, z' = sin x - b z.
#include <cmath>

#include "../family/rk4.h"
#include "../../frame/frame.h"

namespace {

// Integrates a flow in which each variable is driven by the sine of the next and damped by the
// same b. The step passes family::rk4 the record, its dt, a slope function and pointers to the
// state members; b stays outside the integrated state.
template <class N = double>
struct ThomasT {
    vt::Object ob;
    vt::Outlet *x_outlet, *y_outlet, *z_outlet;
    N b, x, y, z, dt;
    N init_b, init_x, init_y, init_z, init_dt;
    unsigned char om;
};
using Thomas = ThomasT<>;

constexpr auto thomas_step = [](auto* x) {
    using R = std::remove_pointer_t<decltype(x)>;
    // The member pointers at the end must keep the order x, y, z, since the slope function takes
    // s[0], s[1] and s[2] to be those variables.
    family::rk4(
        x, x->dt,
        [&](const auto& s, auto& d) {
            // At x = 0.1, y = z = 0 and b = 0.18 the slopes are -0.018, 0 and about 0.0998. If x =
            // y = z, all three slopes are equal, so the state never leaves that diagonal.
            d[0] = vt::sin(s[1]) - x->b * s[0];
            d[1] = vt::sin(s[2]) - x->b * s[1];
            d[2] = vt::sin(s[0]) - x->b * s[2];
        },
        &R::x, &R::y, &R::z);
};

constexpr vt::OutletRow<Thomas> outlets[] = {
    {&Thomas::x_outlet, &Thomas::x, "(float) x"},
    {&Thomas::y_outlet, &Thomas::y, "(float) y"},
    {&Thomas::z_outlet, &Thomas::z, "(float) z"},
};
constexpr vt::Row<Thomas> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Thomas, b), 0.18).at(3).slider(0, 0.33, 0.001).text("the damping"),
    vt::param(VT_VALUE(Thomas, x), 0.1).at(0),
    vt::param(VT_VALUE(Thomas, y), 0.0).at(1),
    vt::param(VT_VALUE(Thomas, z), 0.0).at(2),
    vt::param(VT_VALUE(Thomas, dt), 0.05).at(4).time().slider(0.001, 0.2, 0.001).text("the time step"),
    vt::numbers(&Thomas::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<Thomas> table{"vt-thomas", outlets, rows, "bang, set, reset, b, x, y, z, dt, om"};

}  // namespace

VT_MAIN(table, thomas_step)
