// vt-jong: the de Jong attractor x <- sin(a y) - cos(b x), y <- sin(c x) - cos(d y).
#include <cmath>

#include "../vt-clifford/clifford.h"

const double clifford_defaults[6] = {1.4f, -2.3f, 2.4f, -2.1f, 0.0, 0.0};

namespace {
constexpr const char* outlet_texts[] = {
    "(float) x de Jong     e         c            h              o",
    "(float) y  de Jong     e             c                h                   o",
};
}  // namespace
const vt::HelpTexts clifford_help{vt::inlet_echo, outlet_texts};

void clifford_step(Clifford* x) {
    const double s = std::sin(x->a * x->y);
    const double nx = s - std::cos(x->b * x->x);
    const double t = std::sin(x->c * x->x);
    const double ny = t - std::cos(x->d * x->y);
    x->x = nx;
    x->y = ny;
}

VT_EXPORT int main() {
    clifford_main("vt-jong");
    return 0;
}
