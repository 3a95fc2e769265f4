// vt-stein1: the sine map whose amplitude grows with the square of the
// state, x <- lambda x^2 sin(pi x).
#include <cmath>

#include "../vt-logistic/map1d.h"

namespace {

void stein1_step(Map1DRecord* x) {
    const double t = (x->lambda * x->x) * x->x;
    x->x = std::sin(map1d_pi * x->x) * t;
}

constexpr double defaults[] = {0.87f, 2.25};
constexpr const char* outlet_texts[] = {
    "(float) stein1    e         c            h              o",
};
constexpr Map1D<Map1DRecord> stein1{
    "vt-stein1", stein1_step, map1d_positions, defaults, {map1d_inlet_text, outlet_texts}};

}  // namespace

VT_EXPORT int main() {
    map1d_main<Map1DRecord, stein1>();
    return 0;
}
