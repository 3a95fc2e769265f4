// vt-ikeda: a map on the Ikeda map's position-dependent angle
// theta = b - p / (1 + x^2 + y^2):
// x <- a + c x cos theta - y sin theta, y <- c sin theta - y cos theta.
#include <cmath>

#include "../../frame/frame.h"

namespace {

// Iterates a point of the plane whose turning angle depends on its distance from the origin. A
// bang sends the stored point and then replaces it with the next one, so output runs one step
// behind the computation. Creation, `set` and `reset` all work through the positions table, while
// the single-value messages name their field directly and are handed the bang as well.
struct Ikeda {
    vt::Object ob;
    vt::Outlet* x_outlet;
    vt::Outlet* y_outlet;
    double a, b, c, p, x, y;
    double init_a, init_b, init_c, init_p, init_x, init_y;
    unsigned char om;
};

vt::Class* ikeda_class;

constexpr vt::Position<Ikeda> positions[] = {
    {&Ikeda::x, &Ikeda::init_x}, {&Ikeda::y, &Ikeda::init_y}, {&Ikeda::a, &Ikeda::init_a},
    {&Ikeda::b, &Ikeda::init_b}, {&Ikeda::c, &Ikeda::init_c}, {&Ikeda::p, &Ikeda::init_p},
};
// By index with positions: x, y, a, b, c, p. The orbit starts at the origin.
constexpr double defaults[] = {0.0, 0.0, 0.85, 0.9, 0.4, 7.7};

constexpr const char* outlet_texts[] = {
    "(float) x  ikeda   e         c            h              o",
    "(float) y  ikeda   e         c            h              o",
};
constexpr vt::HelpTexts help{"bang, set, ", outlet_texts};

constexpr auto ikeda_bang = [](Ikeda* x, auto& out) {
    out(x->y_outlet, x->y);
    out(x->x_outlet, x->x);
    // For real x and y this is at least 1, so the division below cannot meet a zero. The angle
    // offset p / r is largest in size at the origin and fades with distance.
    const double r = (x->x * x->x + 1.0) + x->y * x->y;
    const double t = x->p / r;
    const double theta = x->b - t;
    const double u = std::cos(theta);
    const double v = std::sin(theta);
    // Both new values are formed from the old x and y before either is stored. From the origin
    // with the defaults, r is 1 and theta is 0.9 - 7.7 = -6.8, which gives x = 0.85 and y = 0.4
    // sin(-6.8), about -0.198.
    const double nx = ((x->x * u) * x->c + x->a) - x->y * v;
    const double ny = x->c * v - x->y * u;
    x->x = nx;
    x->y = ny;
};

Ikeda* ikeda_new(vt::Symbol*, short argc, vt::Atom* argv) {
    auto* x = vt::new_record<Ikeda>(ikeda_class);
    x->y_outlet = vt::floatout(&x->ob);
    x->x_outlet = vt::floatout(&x->ob);
    // Defaults go in first and arguments last, so the arguments win. om is not in the table and
    // needs its own line.
    vt::set_defaults<Ikeda>(x, positions, defaults);
    x->om = 0;
    vt::apply_set<Ikeda>(x, positions, argc, argv);
    return x;
}

}  // namespace

VT_EXPORT int main() {
    vt::setup(&ikeda_class, vt::creator<ikeda_new>(), nullptr, sizeof(Ikeda), {vt::LIST});
    vt::add_bang<ikeda_bang>();
    vt::addmess(vt::method<vt::set_message<positions>>(), "set", vt::LIST);
    vt::addmess(vt::method<vt::reset_message<positions>>(), "reset", vt::LIST);
    vt::addmess(vt::method<vt::value<&Ikeda::x, vt::bang<ikeda_bang>>>(), "x", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Ikeda::y, vt::bang<ikeda_bang>>>(), "y", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Ikeda::a, vt::bang<ikeda_bang>>>(), "a", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Ikeda::b, vt::bang<ikeda_bang>>>(), "b", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Ikeda::c, vt::bang<ikeda_bang>>>(), "c", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Ikeda::p, vt::bang<ikeda_bang>>>(), "p", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::om<Ikeda>>(), "om", vt::OPT_INT);
    vt::addmess(vt::assist_method<help>(), "assist", vt::ASSIST);
    vt::banner("vt-ikeda");
    return 0;
}
