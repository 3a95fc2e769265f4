// vt-stein: the sine map x <- lambda sin(pi x).
#include <cmath>

#include "../vt-logistic/map1d.h"

namespace {

void stein_step(Map1DRecord* x) { x->x = std::sin(map1d_pi * x->x) * x->lambda; }

constexpr double defaults[] = {0.777f, 1.7f};
constexpr const char* outlet_texts[] = {
    "(float) stein    e         c            h              o",
};
constexpr Map1D<Map1DRecord> stein{
    "vt-stein", stein_step, map1d_positions, defaults, {map1d_inlet_text, outlet_texts}};

}  // namespace

VT_EXPORT int main() {
    map1d_main<Map1DRecord, stein>();
    return 0;
}
