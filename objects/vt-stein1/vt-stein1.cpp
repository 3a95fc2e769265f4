// vt-stein1: the sine map whose amplitude grows with the square of the
// state, x <- lambda x^2 sin(pi x).
#include <cmath>

#include "../family/map1d.h"

namespace {

using family::Map1DRecord;

void stein1_step(Map1DRecord* x) {
    const double t = (x->lambda * x->x) * x->x;
    x->x = std::sin(family::map1d_pi * x->x) * t;
}

constexpr double defaults[] = {0.87f, 2.25};
constexpr const char* outlet_texts[] = {
    "(float) stein1    e         c            h              o",
};
constexpr family::Map1D<Map1DRecord> stein1{
    "vt-stein1", stein1_step, family::map1d_positions, defaults, {family::map1d_inlet_text, outlet_texts}};

}  // namespace

VT_EXPORT int main() {
    family::Map1DClass<Map1DRecord, stein1>::define();
    return 0;
}
