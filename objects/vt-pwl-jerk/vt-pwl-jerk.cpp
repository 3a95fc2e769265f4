// vt-pwl-jerk: the simplest piecewise-linear jerk x''' = -a x'' - x' + |x| - 1,
// with y = x', z = x'', one Runge-Kutta step per bang.
#include "../family/jerk.h"
#include "../family/sign.h"

namespace {

using family::Jerk;

constexpr auto pwl_jerk_step = [](auto* x) {
    family::jerk_rk4(x,
                     [&](const auto& s) { return ((-(x->a * s[2]) - s[1]) + family::magnitude(s[0])) - 1; });
};

// Its slope turns at x = 0, which a step may straddle: a smaller dt than the smooth jerks.
constexpr auto rows = family::jerk_rows({.x = 0,
                                         .y = -0.7,
                                         .z = 0,
                                         .a = 0.6,
                                         .dt = 0.01,
                                         .a_lo = 0,
                                         .a_hi = 1.5,
                                         .a_step = 0.001,
                                         .a_text = "the damping of x''",
                                         .dt_hi = 0.05});
constexpr vt::Table<Jerk> table{"vt-pwl-jerk", family::jerk_outlets, rows, family::jerk_inlet};

}  // namespace

VT_MAIN(table, pwl_jerk_step)
