// vt-lorenz-96: Lorenz's 1996 ring of five, one Runge-Kutta step per bang:
// x_i' = (x_(i+1) - x_(i-2)) x_(i-1) - x_i + f, with the indices taken round the ring.
#include "../family/rk4.h"
#include "../../frame/frame.h"

namespace {

// Integrates five values on a ring, each driven by its neighbours, damped by itself and pushed by
// the shared forcing f. The step hands family::rk4 the slopes and the five members, which it
// advances together by dt.
template <class N = double>
struct Lorenz96T {
    vt::Object ob;
    vt::Outlet *x1_outlet, *x2_outlet, *x3_outlet, *x4_outlet, *x5_outlet;
    N x1, x2, x3, x4, x5, f, dt;
    N init_x1, init_x2, init_x3, init_x4, init_x5, init_f, init_dt;
    unsigned char om;
};
using Lorenz96 = Lorenz96T<>;

constexpr auto lorenz_96_step = [](auto* x) {
    using R = std::remove_pointer_t<decltype(x)>;
    // The pointers must stay in ring order, as the slopes find neighbours by index alone.
    family::rk4(
        x, x->dt,
        [&](const auto& s, auto& d) {
            // For index 0 the neighbours i+1, i-2 and i-1 wrap to 1, 3 and 4. At the default start
            // this slope is (8 - 8) 8 - 8.01 + 8 = -0.01.
            d[0] = ((s[1] - s[3]) * s[4] - s[0]) + x->f;
            d[1] = ((s[2] - s[4]) * s[0] - s[1]) + x->f;
            d[2] = ((s[3] - s[0]) * s[1] - s[2]) + x->f;
            d[3] = ((s[4] - s[1]) * s[2] - s[3]) + x->f;
            d[4] = ((s[0] - s[2]) * s[3] - s[4]) + x->f;
        },
        &R::x1, &R::x2, &R::x3, &R::x4, &R::x5);
};

constexpr vt::OutletRow<Lorenz96> outlets[] = {
    {&Lorenz96::x1_outlet, &Lorenz96::x1, "(float) x1"}, {&Lorenz96::x2_outlet, &Lorenz96::x2, "(float) x2"},
    {&Lorenz96::x3_outlet, &Lorenz96::x3, "(float) x3"}, {&Lorenz96::x4_outlet, &Lorenz96::x4, "(float) x4"},
    {&Lorenz96::x5_outlet, &Lorenz96::x5, "(float) x5"},
};
// Five values all equal to f make every slope 0, so the 0.01 added to x1 is what starts the
// motion.
constexpr vt::Row<Lorenz96> rows[] = {
    vt::set_row(),
    vt::reset_row(),
    vt::param(VT_VALUE(Lorenz96, x1), 8.01).at(0),
    vt::param(VT_VALUE(Lorenz96, x2), 8.0).at(1),
    vt::param(VT_VALUE(Lorenz96, x3), 8.0).at(2),
    vt::param(VT_VALUE(Lorenz96, x4), 8.0).at(3),
    vt::param(VT_VALUE(Lorenz96, x5), 8.0).at(4),
    vt::param(VT_VALUE(Lorenz96, f), 8.0).at(5).slider(0, 16, 0.01).text("the forcing"),
    vt::param(VT_VALUE(Lorenz96, dt), 0.01).at(6).time().slider(0.001, 0.05, 0.001).text("the time step"),
    vt::numbers(&Lorenz96::dt).quiet(),
    vt::om_row(),
};
// The inlet text is a plain string, so a new row needs its name added here by hand.
constexpr vt::Table<Lorenz96> table{"vt-lorenz-96", outlets, rows,
                                    "bang, (int), (float), set, reset, x1, x2, x3, x4, x5, f, dt, om"};

}  // namespace

VT_MAIN(table, lorenz_96_step)
