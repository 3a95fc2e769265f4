// vt-verhulst: the Verhulst growth map x <- x + lambda x (1 - x).
#include "../vt-logistic/map1d.h"

namespace {

void verhulst_step(Map1DRecord* x) {
    const double growth = (x->x * x->lambda) * (1 - x->x);
    x->x = growth + x->x;
}

constexpr double defaults[] = {0.5, 2.89f};
constexpr const char* outlet_texts[] = {
    "(float) verhulst    e         c            h              o",
};
constexpr Map1D<Map1DRecord> verhulst{
    "vt-verhulst", verhulst_step, map1d_positions, defaults, {map1d_inlet_text, outlet_texts}};

}  // namespace

VT_EXPORT int main() {
    map1d_main<Map1DRecord, verhulst>();
    return 0;
}
