// vt-logistic: the logistic map x <- lambda x (1 - x).
#include "../family/map1d.h"

namespace {

using family::Map1DRecord;

// Replaces x by lambda x (1 - x) at each step. For lambda from 0 to 4, an x in 0 to 1 stays there;
// 0.777 goes to about 0.676 at 3.9.
constexpr auto logistic_step = [](auto* x) { x->x = (x->lambda * x->x) * (1 - x->x); };

constexpr auto rows = family::map1d_rows<Map1DRecord>(
    0.777f, vt::param(VT_FIELD(Map1DRecord, lambda), 3.9f).at(1).slider(2.8, 4, 0.001).text("the parameter"));
constexpr auto outlets = family::map1d_outlet<Map1DRecord>(family::logistic_outlet_text);
constexpr vt::Table<Map1DRecord> table{"vt-logistic", outlets, rows, family::map1d_inlet_text};
}  // namespace

VT_MAIN(table, logistic_step)
