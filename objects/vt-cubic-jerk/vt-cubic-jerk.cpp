// vt-cubic-jerk: the simplest cubic jerk x''' = -a x'' + x x'^2 - x, with y = x', z = x'',
// one Runge-Kutta step per bang.
#include "../family/jerk.h"

namespace {

using family::Jerk;

constexpr auto cubic_jerk_step = [](auto* x) {
    family::jerk_rk4(x, [&](const auto& s) { return (-(x->a * s[2]) + (s[0] * s[1]) * s[1]) - s[0]; });
};

constexpr auto rows = family::jerk_rows({.x = 0,
                                         .y = 0.96,
                                         .z = 0,
                                         .a = 2.028,
                                         .dt = 0.04,
                                         .a_lo = 1.9,
                                         .a_hi = 2.1,
                                         .a_step = 0.001,
                                         .a_text = "the damping of x''",
                                         .dt_hi = 0.1});
constexpr vt::Table<Jerk> table{"vt-cubic-jerk", family::jerk_outlets, rows, family::jerk_inlet};

}  // namespace

VT_MAIN(table, cubic_jerk_step)
