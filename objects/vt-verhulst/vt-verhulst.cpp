// vt-verhulst: the Verhulst growth map x <- x + lambda x (1 - x).
#include "../family/map1d.h"

namespace {

using family::Map1DRecord;

constexpr auto verhulst_step = [](auto* x) {
    const auto growth = (x->x * x->lambda) * (1 - x->x);
    x->x = growth + x->x;
};

constexpr auto rows = family::map1d_rows<Map1DRecord>(
    0.5, vt::param(VT_FIELD(Map1DRecord, lambda), 2.89f).at(1).slider(1.5, 3, 0.001).text("the growth rate"));
constexpr auto outlets =
    family::map1d_outlet<Map1DRecord>("(float) verhulst    e         c            h              o");
constexpr vt::Table<Map1DRecord> table{"vt-verhulst", outlets, rows, family::map1d_inlet_text};
}  // namespace

VT_MAIN(table, verhulst_step)
