// vt-stein1: the sine map whose amplitude grows with the square of the
// state, x <- lambda x^2 sin(pi x).
#include <cmath>

#include "../family/map1d.h"

namespace {

using family::Map1DRecord;

constexpr auto stein1_step = [](auto* x) {
    const auto t = (x->lambda * x->x) * x->x;
    x->x = vt::sin(family::map1d_pi * x->x) * t;
};

constexpr auto rows = family::map1d_rows<Map1DRecord>(
    0.87f,
    vt::param(VT_FIELD(Map1DRecord, lambda), 2.25).at(1).slider(1.5, 2.5, 0.001).text("the amplitude"));
constexpr auto outlets =
    family::map1d_outlet<Map1DRecord>("(float) stein1    e         c            h              o");
constexpr vt::Table<Map1DRecord> table{"vt-stein1", outlets, rows, family::map1d_inlet_text};
}  // namespace

VT_MAIN(table, stein1_step)
