// vt-stein: the sine map x <- lambda sin(pi x).
#include <cmath>

#include "../family/map1d.h"

namespace {

using family::Map1DRecord;

// Iterates a one-variable sine map on the shared family record, so the new x stays within lambda
// of 0; x = 0.777 with lambda = 1.7 gives about 1.096, and x = 0 stays put.
constexpr auto stein_step = [](auto* x) { x->x = vt::sin(family::map1d_pi * x->x) * x->lambda; };

constexpr auto rows = family::map1d_rows<Map1DRecord>(
    0.777f, vt::param(VT_FIELD(Map1DRecord, lambda), 1.7f).at(1).slider(0, 2, 0.001).text("the amplitude"));
constexpr auto outlets =
    family::map1d_outlet<Map1DRecord>("(float) stein    e         c            h              o");
constexpr vt::Table<Map1DRecord> table{"vt-stein", outlets, rows, family::map1d_inlet_text};
}  // namespace

VT_MAIN(table, stein_step)
