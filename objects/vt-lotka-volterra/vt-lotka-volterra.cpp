// vt-lotka-volterra: four species in competition, x_i' = r_i x_i (1 - sum_j a_ij x_j),
// one Runge-Kutta step per bang.
#include "../family/rk4.h"
#include "../../frame/frame.h"

namespace {

// Integrates four competing populations: the step reads x1 to x4 through family::rk4 and takes the
// rates, coefficients and dt straight from the object, while the rows give each of these fields a
// starting value and a position. In the name of a coefficient the first digit is the species
// affected and the second the one that presses on it.
template <class N = double>
struct LotkaVolterraT {
    vt::Object ob;
    vt::Outlet *x1_outlet, *x2_outlet, *x3_outlet, *x4_outlet;
    N x1, x2, x3, x4, r1, r2, r3, r4;
    N a11, a12, a13, a14, a21, a22, a23, a24, a31, a32, a33, a34, a41, a42, a43, a44;
    N dt;
    N init_x1, init_x2, init_x3, init_x4, init_r1, init_r2, init_r3, init_r4;
    N init_a11, init_a12, init_a13, init_a14, init_a21, init_a22, init_a23, init_a24;
    N init_a31, init_a32, init_a33, init_a34, init_a41, init_a42, init_a43, init_a44;
    N init_dt;
    unsigned char om;
};
using LotkaVolterra = LotkaVolterraT<>;

constexpr auto lotka_volterra_step = [](auto* x) {
    using R = std::remove_pointer_t<decltype(x)>;
    // The order of the member pointers at the end gives s and d their meaning: index 0 is x1 and
    // index 3 is x4. Reordering them means reordering the d lines and the sum in grow as well.
    family::rk4(
        x, x->dt,
        [&](const auto& s, auto& d) {
            // Species i's growth: r_i x_i times what is left of its capacity.
            const auto grow = [&](const auto& r, const auto& xi, const auto& ai1, const auto& ai2,
                                  const auto& ai3, const auto& ai4) {
                // With the starting values species 1 has 0.3 + 0.436 + 0.456 + 0 = 1.192 taken,
                // more than its capacity of 1.
                const auto taken = ((ai1 * s[0] + ai2 * s[1]) + ai3 * s[2]) + ai4 * s[3];
                // The last factor turns negative once taken passes 1, so species 1 starts by
                // shrinking, at 1 * 0.3 * (1 - 1.192) = -0.0576. A population of 0 has slope 0 and
                // cannot come back by itself.
                return (r * xi) * (1 - taken);
            };
            d[0] = grow(x->r1, s[0], x->a11, x->a12, x->a13, x->a14);
            d[1] = grow(x->r2, s[1], x->a21, x->a22, x->a23, x->a24);
            d[2] = grow(x->r3, s[2], x->a31, x->a32, x->a33, x->a34);
            d[3] = grow(x->r4, s[3], x->a41, x->a42, x->a43, x->a44);
        },
        &R::x1, &R::x2, &R::x3, &R::x4);
};

using LV = LotkaVolterra;
// A competition coefficient: a position of set and a slider; the list message
// a sets all sixteen, row by row (a message each would not fit a help patch).
constexpr auto coefficient = [](const char* name, double LV::*field, double LV::*init, double value, int at) {
    return vt::param(name, field, init, value)
        .at(at)
        .no_message()
        .slider(0, 3, 0.01)
        .text("a competition coefficient");
};
constexpr auto rate = [](const char* name, double LV::*field, double LV::*init, double value, int at) {
    return vt::param(name, field, init, value).at(at).slider(0, 3, 0.01).text("a growth rate");
};
constexpr vt::OutletRow<LV> outlets[] = {
    {&LV::x1_outlet, &LV::x1, "(float) x1"},
    {&LV::x2_outlet, &LV::x2, "(float) x2"},
    {&LV::x3_outlet, &LV::x3, "(float) x3"},
    {&LV::x4_outlet, &LV::x4, "(float) x4"},
};
// The positions follow one plan, which the two list rows rely on: x1 to x4 at 0 to 3, the rates
// from 4, the coefficients from 8 and dt at 24. Row i, column j sits at 8 + 4 (i - 1) + (j - 1),
// so a23 is at 14.
constexpr vt::Row<LV> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::list_row("r", 4, 4),
    vt::list_row("a", 8, 16),
    rate(VT_VALUE(LV, r1), 1.0, 4),
    rate(VT_VALUE(LV, r2), 0.72, 5),
    rate(VT_VALUE(LV, r3), 1.53, 6),
    rate(VT_VALUE(LV, r4), 1.27, 7),
    coefficient(VT_VALUE(LV, a11), 1.0, 8),
    coefficient(VT_VALUE(LV, a12), 1.09, 9),
    coefficient(VT_VALUE(LV, a13), 1.52, 10),
    coefficient(VT_VALUE(LV, a14), 0.0, 11),
    coefficient(VT_VALUE(LV, a21), 0.0, 12),
    coefficient(VT_VALUE(LV, a22), 1.0, 13),
    coefficient(VT_VALUE(LV, a23), 0.44, 14),
    coefficient(VT_VALUE(LV, a24), 1.36, 15),
    coefficient(VT_VALUE(LV, a31), 2.33, 16),
    coefficient(VT_VALUE(LV, a32), 0.0, 17),
    coefficient(VT_VALUE(LV, a33), 1.0, 18),
    coefficient(VT_VALUE(LV, a34), 0.47, 19),
    coefficient(VT_VALUE(LV, a41), 1.21, 20),
    coefficient(VT_VALUE(LV, a42), 0.51, 21),
    coefficient(VT_VALUE(LV, a43), 0.35, 22),
    coefficient(VT_VALUE(LV, a44), 1.0, 23),
    vt::param(VT_VALUE(LV, x1), 0.3).at(0),
    vt::param(VT_VALUE(LV, x2), 0.4).at(1),
    vt::param(VT_VALUE(LV, x3), 0.3).at(2),
    vt::param(VT_VALUE(LV, x4), 0.2).at(3),
    vt::param(VT_VALUE(LV, dt), 0.1).at(24).time().slider(0.001, 0.5, 0.001).text("the time step"),
    vt::numbers(&LV::dt).quiet(),
    vt::om_row(),
};
constexpr vt::Table<LV> table{"vt-lotka-volterra", outlets, rows,
                              "bang, (int), (float), set, reset, r, a, r1 to r4, x1 to x4, dt, om"};

}  // namespace

VT_MAIN(table, lotka_volterra_step)
