// vt-clifford: the Clifford attractor x <- sin(a y) + c cos(a x), y <- sin(b x) + d cos(b y).
#include <cmath>

#include "../family/clifford.h"

namespace {

using family::Clifford;

constexpr auto clifford_step = [](auto* x) {
    const auto s = vt::sin(x->a * x->y);
    const auto nx = vt::cos(x->a * x->x) * x->c + s;
    const auto t = vt::sin(x->b * x->x);
    const auto ny = vt::cos(x->b * x->y) * x->d + t;
    x->x = nx;
    x->y = ny;
};

constexpr auto rows = family::clifford_rows(-1.4f, 1.6f, 1.0, 0.7f);
constexpr auto outlets =
    family::clifford_outlets("(float) x clifford     e         c            h              o",
                             "(float) y  clifford     e             c                h                   o");
constexpr vt::Table<Clifford> table{"vt-clifford", outlets, rows, vt::inlet_echo};
}  // namespace

VT_MAIN(table, clifford_step)
