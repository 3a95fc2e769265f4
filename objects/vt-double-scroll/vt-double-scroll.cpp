// vt-double-scroll: the double scroll jerk x''' = -a (x'' + x' + x - sgn x), with y = x',
// z = x'', one Runge-Kutta step per bang.
#include "../family/jerk.h"
#include "../family/sign.h"

namespace {

using family::Jerk;

constexpr auto double_scroll_step = [](auto* x) {
    family::jerk_rk4(x,
                     [&](const auto& s) { return -(x->a * (((s[2] + s[1]) + s[0]) - family::sgn(s[0]))); });
};

constexpr auto rows = family::jerk_rows({.x = 0.01,
                                         .y = 0.01,
                                         .z = 0,
                                         .a = 0.8,
                                         .dt = 0.04,
                                         .a_lo = 0,
                                         .a_hi = 2,
                                         .a_step = 0.001,
                                         .a_text = "the gain",
                                         .dt_hi = 0.1});
constexpr vt::Table<Jerk> table{"vt-double-scroll", family::jerk_outlets, rows, family::jerk_inlet};

}  // namespace

VT_MAIN(table, double_scroll_step)
