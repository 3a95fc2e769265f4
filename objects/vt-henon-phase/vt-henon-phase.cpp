// vt-henon-phase: Henon's quadratic map in its angle form, the angle a fixed:
// x <- x cos a - (y - x^2) sin a, y <- x sin a - (y - x^2) cos a.
// b and dt are kept but not read by the step.
#include "../family/henon.h"

namespace {

using family::Point;

struct HenonPhase {
    vt::Object ob;
    vt::Outlet* x_outlet;
    vt::Outlet* y_outlet;
    double a, b, x, y;
    double init_a, init_b, init_x, init_y;
    double dt;
    double init_dt;
    unsigned char om;
};

constexpr auto phase_bang = [](HenonPhase* x, auto& out) {
    out(x->y_outlet, x->y);
    out(x->x_outlet, x->x);
    const Point next = family::henon_turn(x->a, x->x, x->y);
    x->x = next.x;
    x->y = next.y;
};

HenonPhase* phase_new(vt::Symbol*, short argc, vt::Atom* argv) {
    auto* x = vt::new_record<HenonPhase>(family::AngleMap<HenonPhase>::cls);
    x->y_outlet = vt::floatout(&x->ob);
    x->x_outlet = vt::floatout(&x->ob);
    family::AngleMap<HenonPhase>::init(x, argc, argv);
    return x;
}

}  // namespace

VT_EXPORT int main() {
    family::AngleMap<HenonPhase>::define<phase_new, phase_bang>("vt-henon-phase", vt::INT);
    return 0;
}
