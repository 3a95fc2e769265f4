// vt-logistic: the logistic map x <- lambda x (1 - x).
#include "map1d.h"

namespace {

void logistic_step(Map1DRecord* x) { x->x = (x->lambda * x->x) * (1 - x->x); }

constexpr double defaults[] = {0.777f, 3.9f};
constexpr Map1D<Map1DRecord> logistic{
    "vt-logistic", logistic_step, map1d_positions, defaults, {map1d_inlet_text, logistic_outlet_texts}};

}  // namespace

VT_EXPORT int main() {
    map1d_main<Map1DRecord, logistic>();
    return 0;
}
