// vt-verhulst: the Verhulst growth map x <- x + lambda x (1 - x).
#include "../family/map1d.h"

namespace {

using family::Map1DRecord;

// Growth is worked out from the old x before x changes. With x 0.5 and lambda 2.89 it is 0.7225,
// so x becomes 1.2225. At x 0 or 1 growth is zero and the state stays put.
void verhulst_step(Map1DRecord* x) {
    const double growth = (x->x * x->lambda) * (1 - x->x);
    x->x = growth + x->x;
}

constexpr double defaults[] = {0.5, 2.89f};
constexpr const char* outlet_texts[] = {
    "(float) verhulst    e         c            h              o",
};
constexpr family::Map1D<Map1DRecord> verhulst{"vt-verhulst",
                                              verhulst_step,
                                              family::map1d_positions,
                                              defaults,
                                              {family::map1d_inlet_text, outlet_texts}};

}  // namespace

VT_EXPORT int main() {
    family::Map1DClass<Map1DRecord, verhulst>::define();
    return 0;
}
