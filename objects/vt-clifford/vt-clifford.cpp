// vt-clifford: the Clifford attractor x <- sin(a y) + c cos(a x), y <- sin(b x) + d cos(b y).
#include <cmath>

#include "../family/clifford.h"

namespace {

using family::Clifford;

constexpr double defaults[6] = {-1.4f, 1.6f, 1.0, 0.7f, 0.0, 0.0};

constexpr const char* outlet_texts[] = {
    "(float) x clifford     e         c            h              o",
    "(float) y  clifford     e             c                h                   o",
};
constexpr vt::HelpTexts help{vt::inlet_echo, outlet_texts};

void clifford_step(Clifford* x) {
    const double s = std::sin(x->a * x->y);
    const double nx = std::cos(x->a * x->x) * x->c + s;
    const double t = std::sin(x->b * x->x);
    const double ny = std::cos(x->b * x->y) * x->d + t;
    x->x = nx;
    x->y = ny;
}

}  // namespace

VT_EXPORT int main() {
    family::CliffordMap<clifford_step, defaults, help>::define("vt-clifford");
    return 0;
}
