// vt-rossler: the Rossler flow, one Heun step per bang.
#include "../../frame/frame.h"

namespace {

// Integrates a three-variable flow with a fixed step, one step per bang. The bang sends the stored
// point and then calls the step, so the first output after creation is the start point. Creation,
// `set` and `reset` go through one positions table, and the single-value messages are each given
// the bang along with their field.
struct Rossler {
    vt::Object ob;
    vt::Outlet* x_outlet;
    vt::Outlet* y_outlet;
    vt::Outlet* z_outlet;
    double a, b, c, x, y, z, dt;
    double init_a, init_b, init_c, init_x, init_y, init_z, init_dt;
    unsigned char om;
};

vt::Class* rossler_class;

// The order users type values in: the point, the three parameters, then dt. defaults follows it
// index by index.
constexpr vt::Position<Rossler> positions[] = {
    {&Rossler::x, &Rossler::init_x},   {&Rossler::y, &Rossler::init_y}, {&Rossler::z, &Rossler::init_z},
    {&Rossler::a, &Rossler::init_a},   {&Rossler::b, &Rossler::init_b}, {&Rossler::c, &Rossler::init_c},
    {&Rossler::dt, &Rossler::init_dt},
};
constexpr double defaults[] = {1.0, 1.0, 1.0, 0.2, 0.2, 5.7, 0.01};

constexpr const char* outlet_texts[] = {
    "(float) x  rossler   e         c            h              o",
    "(float) y  rossler   e         c            h              o",
    "(float) z  rossler   e         c            h              o",
};
constexpr vt::HelpTexts help{"bang, (int), (float), \xB7, \xB6\xAA", outlet_texts};

void rossler_step(Rossler* x) {
    // Half of dt, to average two slopes in the last three lines. With dt at 0 a finite point stays
    // put and bangs repeat it; a negative dt steps back in time.
    const double h = x->dt / 2;
    // Slopes at the stored point. From (1, 1, 1) with the defaults they are -2, 1.2 and -4.5.
    const double kx = -(x->y + x->z);
    const double ky = x->a * x->y + x->x;
    const double kz = (x->x * x->z + x->b) - x->c * x->z;
    // Euler trial point a full dt ahead, here (0.98, 1.012, 0.955). It is kept in locals because
    // the final update still needs the old point.
    const double px = x->dt * kx + x->x;
    const double py = x->dt * ky + x->y;
    const double pz = x->dt * kz + x->z;
    const double qx = -(py + pz);
    const double qy = px + py * x->a;
    const double qz = (px * pz + x->b) - pz * x->c;
    // Mean of the two slopes times dt. In the example qx is -1.967, so x becomes 1 - 3.967 *
    // 0.005, about 0.9802.
    x->x = (kx + qx) * h + x->x;
    x->y = (ky + qy) * h + x->y;
    x->z = (kz + qz) * h + x->z;
}

constexpr auto rossler_bang = [](Rossler* x, auto& out) {
    // Right to left, so x fires last, with y and z of the same point already sent.
    out(x->z_outlet, x->z);
    out(x->y_outlet, x->y);
    out(x->x_outlet, x->x);
    rossler_step(x);
};

Rossler* rossler_new(vt::Symbol*, short argc, vt::Atom* argv) {
    auto* x = vt::new_record<Rossler>(rossler_class);
    // The first outlet made ends up rightmost in Max, hence z before y before x.
    x->z_outlet = vt::floatout(&x->ob);
    x->y_outlet = vt::floatout(&x->ob);
    x->x_outlet = vt::floatout(&x->ob);
    // The arguments are applied after the defaults and so override them.
    vt::set_defaults<Rossler>(x, positions, defaults);
    x->om = 0;
    vt::apply_set<Rossler>(x, positions, argc, argv);
    return x;
}

}  // namespace

VT_EXPORT int main() {
    // Must come first: it fills rossler_class, and the messages bound below attach to the class it
    // sets up.
    vt::setup(&rossler_class, vt::creator<rossler_new>(), nullptr, sizeof(Rossler), {vt::LIST});
    vt::add_bang<rossler_bang>();
    vt::addmess(vt::method<vt::set_message<positions>>(), "set", vt::LIST);
    vt::addmess(vt::method<vt::reset_message<positions>>(), "reset", vt::LIST);
    vt::addmess(vt::method<vt::value<&Rossler::dt, vt::bang<rossler_bang>>>(), "dt", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Rossler::a, vt::bang<rossler_bang>>>(), "a", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Rossler::b, vt::bang<rossler_bang>>>(), "b", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Rossler::c, vt::bang<rossler_bang>>>(), "c", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Rossler::x, vt::bang<rossler_bang>>>(), "x", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Rossler::y, vt::bang<rossler_bang>>>(), "y", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Rossler::z, vt::bang<rossler_bang>>>(), "z", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::om<Rossler>>(), "om", vt::OPT_INT);
    vt::addmess(vt::assist_method<help>(), "assist", vt::ASSIST);
    vt::banner("vt-rossler");
    return 0;
}
