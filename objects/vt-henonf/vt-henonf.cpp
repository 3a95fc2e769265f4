// vt-henonf: the Henon map on (x, y); each step also turns the point it
// leaves by the angle a t of a clock t advanced by dt, and the outlets send
// that turned pair (u, v).
#include "../family/henon.h"

namespace {

using family::Point;

struct Henonf {
    vt::Object ob;
    vt::Outlet* u_outlet;
    vt::Outlet* v_outlet;
    double a, b, x, y;
    double init_a, init_b, init_x, init_y;
    double u, v;
    double dt;
    double init_dt;
    double t;  // runs on through reset
    unsigned char om;
};

constexpr auto henonf_bang = [](Henonf* x, auto& out) {
    out(x->v_outlet, x->v);
    out(x->u_outlet, x->u);
    const Point next = family::henon_next(x->a, x->b, x->x, x->y);
    x->t = x->dt + x->t;
    const double theta = x->a * x->t;
    const Point turned = family::henon_turn(theta, x->x, x->y);
    x->x = next.x;
    x->y = next.y;
    x->u = turned.x;
    x->v = turned.y;
};

Henonf* henonf_new(vt::Symbol*, short argc, vt::Atom* argv) {
    auto* x = vt::new_record<Henonf>(family::AngleMap<Henonf>::cls);
    x->v_outlet = vt::floatout(&x->ob);
    x->u_outlet = vt::floatout(&x->ob);
    x->t = 0.0;
    x->u = 0.0;
    x->v = 0.0;
    family::AngleMap<Henonf>::init(x, argc, argv);
    return x;
}

}  // namespace

VT_EXPORT int main() {
    family::AngleMap<Henonf>::define<henonf_new, henonf_bang>("vt-henonf", vt::OPT_INT);
    return 0;
}
