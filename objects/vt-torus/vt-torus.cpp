// vt-torus: a map of the torus x <- x + K sin y, y <- x + y, both modulo 2 pi.
#include <cmath>

#include "../../frame/frame.h"

namespace {

struct Torus {
    vt::Object ob;
    vt::Outlet* x_outlet;
    vt::Outlet* y_outlet;
    double x, y, cr;
    double init_x, init_y, init_cr;
    unsigned char om;
};

// Filled by setup in main; torus_new needs it, so no instance can be made before that call.
vt::Class* torus_class;

// 2 pi in single precision, widened.
constexpr double two_pi = 6.2831854820251465;
static_assert(two_pi == static_cast<double>(static_cast<float>(6.283185307179586)));

// Pairs each live value with its initial one. The order is shared with defaults, so x starts at
// 0.777, y at 1.2 and cr at 1.26.
constexpr vt::Position<Torus> positions[] = {
    {&Torus::x, &Torus::init_x},
    {&Torus::y, &Torus::init_y},
    {&Torus::cr, &Torus::init_cr},
};
constexpr double defaults[] = {0.777f, 1.2f, 1.26f};

constexpr const char* outlet_texts[] = {
    "(float) x torus    e         c            h              o",
    "(float) y torus    e         c            h              o",
};
constexpr vt::HelpTexts help{vt::inlet_numbers, outlet_texts};

// Sends the current state, y before x, and only then steps, so the first bang gives the initial
// values.
constexpr auto torus_bang = [](Torus* x, auto& out) {
    out(x->y_outlet, x->y);
    out(x->x_outlet, x->x);
    // Both new values come from the old pair, hence nx and ny: from 0.777 and 1.2 with cr 1.26, x
    // becomes about 1.951 and y 1.977. fmod keeps the sign of its dividend, so a negative sum
    // stays negative.
    const double s = std::sin(x->y);
    const double nx = std::fmod(s * x->cr + x->x, two_pi);
    const double ny = std::fmod(x->x + x->y, two_pi);
    x->x = nx;
    x->y = ny;
};

Torus* torus_new(vt::Symbol*, short argc, vt::Atom* argv) {
    auto* x = vt::new_record<Torus>(torus_class);
    // Outlets are made from right to left; x, asked for last, becomes outlet 0, as outlet_texts
    // lists it.
    x->y_outlet = vt::floatout(&x->ob);
    x->x_outlet = vt::floatout(&x->ob);
    vt::set_defaults<Torus>(x, positions, defaults);
    x->om = 0;
    // Runs after the defaults, which would otherwise overwrite the creation arguments.
    vt::apply_set<Torus>(x, positions, argc, argv);
    return x;
}

}  // namespace

VT_EXPORT int main() {
    // Has to come first: the Pd adapter ignores handlers added before a class is set up.
    vt::setup(&torus_class, vt::creator<torus_new>(), nullptr, sizeof(Torus), {vt::LIST});
    vt::add_bang<torus_bang>();
    vt::addmess(vt::method<vt::reset_message<positions>>(), "reset", vt::LIST);
    vt::addmess(vt::method<vt::set_message<positions>>(), "set", vt::LIST);
    vt::addmess(vt::method<vt::value<&Torus::cr, vt::bang<torus_bang>>>(), "cr", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Torus::x, vt::bang<torus_bang>>>(), "x", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Torus::y, vt::bang<torus_bang>>>(), "y", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::om<Torus>>(), "om", vt::OPT_INT);
    vt::addmess(vt::assist_method<help>(), "assist", vt::ASSIST);
    vt::banner("vt-torus");
    return 0;
}
