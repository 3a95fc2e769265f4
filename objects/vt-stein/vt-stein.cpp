// vt-stein: the sine map x <- lambda sin(pi x).
#include <cmath>

#include "../family/map1d.h"

namespace {

using family::Map1DRecord;

// Sine goes by the old x and lambda scales it, so x 0.5 with lambda 1.7 gives 1.7.
void stein_step(Map1DRecord* x) { x->x = std::sin(family::map1d_pi * x->x) * x->lambda; }

// The f suffix rounds each value to single precision before it widens; plain doubles would start a
// slightly different orbit.
constexpr double defaults[] = {0.777f, 1.7f};
constexpr const char* outlet_texts[] = {
    "(float) stein    e         c            h              o",
};
constexpr family::Map1D<Map1DRecord> stein{
    "vt-stein", stein_step, family::map1d_positions, defaults, {family::map1d_inlet_text, outlet_texts}};

}  // namespace

VT_EXPORT int main() {
    family::Map1DClass<Map1DRecord, stein>::define();
    return 0;
}
