// vt-jong: the de Jong attractor x <- sin(a y) - cos(b x), y <- sin(c x) - cos(d y).
#include <cmath>

#include "../family/clifford.h"

namespace {

using family::Clifford;

constexpr double defaults[6] = {1.4f, -2.3f, 2.4f, -2.1f, 0.0, 0.0};

constexpr const char* outlet_texts[] = {
    "(float) x de Jong     e         c            h              o",
    "(float) y  de Jong     e             c                h                   o",
};
constexpr vt::HelpTexts help{vt::inlet_echo, outlet_texts};

void jong_step(Clifford* x) {
    const double s = std::sin(x->a * x->y);
    const double nx = s - std::cos(x->b * x->x);
    const double t = std::sin(x->c * x->x);
    const double ny = t - std::cos(x->d * x->y);
    x->x = nx;
    x->y = ny;
}

}  // namespace

VT_EXPORT int main() {
    family::CliffordMap<jong_step, defaults, help>::define("vt-jong");
    return 0;
}
