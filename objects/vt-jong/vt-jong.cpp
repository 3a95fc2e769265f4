// vt-jong: the de Jong attractor x <- sin(a y) - cos(b x), y <- sin(c x) - cos(d y).
#include <cmath>

#include "../family/clifford.h"

namespace {

using family::Clifford;

constexpr auto jong_step = [](auto* x) {
    const auto s = vt::sin(x->a * x->y);
    const auto nx = s - vt::cos(x->b * x->x);
    const auto t = vt::sin(x->c * x->x);
    const auto ny = t - vt::cos(x->d * x->y);
    x->x = nx;
    x->y = ny;
};

constexpr auto rows = family::clifford_rows(1.4f, -2.3f, 2.4f, -2.1f);
constexpr auto outlets =
    family::clifford_outlets("(float) x de Jong     e         c            h              o",
                             "(float) y  de Jong     e             c                h                   o");
constexpr vt::Table<Clifford> table{"vt-jong", outlets, rows, vt::inlet_echo};
}  // namespace

VT_MAIN(table, jong_step)
