// vt-henon: the Henon map x <- 1 - a x^2 + y, y <- b x.
#include "../family/henon.h"

namespace {

using family::Point;

// Each bang sends the current point and then moves it one step on, so the first bang after
// creation puts out the start point itself. One table ties each value to its init copy and fixes
// the order shared by the creation arguments, `set` and the defaults. main has to fill the class
// pointer before henon_new can make a record from it.
struct Henon {
    vt::Object ob;
    vt::Outlet* x_outlet;
    vt::Outlet* y_outlet;
    double a, b, x, y;
    double init_a, init_b, init_x, init_y;
    unsigned char om;
};

vt::Class* henon_class;

constexpr vt::Position<Henon> positions[] = {
    {&Henon::x, &Henon::init_x},
    {&Henon::y, &Henon::init_y},
    {&Henon::a, &Henon::init_a},
    {&Henon::b, &Henon::init_b},
};
// Matches positions by index: x, y, a, b. The f suffix rounds 1.4 to the nearest float, about
// 1.39999998, before it widens to double.
constexpr double defaults[] = {1.0, 1.0, 1.4f, 0.3f};

constexpr auto henon_bang = [](Henon* x, auto& out) {
    out(x->y_outlet, x->y);
    out(x->x_outlet, x->x);
    // Both old coordinates go in before either is overwritten, so the new y is b times the old x.
    // From (1, 1) with the defaults the step gives about (0.6, 0.3).
    const Point next = family::henon_next(x->a, x->b, x->x, x->y);
    x->x = next.x;
    x->y = next.y;
};

Henon* henon_new(vt::Symbol*, short argc, vt::Atom* argv) {
    auto* x = vt::new_record<Henon>(henon_class);
    x->y_outlet = vt::floatout(&x->ob);
    x->x_outlet = vt::floatout(&x->ob);
    vt::set_defaults<Henon>(x, positions, defaults);
    x->om = 0;
    vt::apply_set<Henon>(x, positions, argc, argv);
    return x;
}

}  // namespace

VT_EXPORT int main() {
    vt::setup(&henon_class, vt::creator<henon_new>(), nullptr, sizeof(Henon), {vt::LIST});
    vt::add_bang<henon_bang>();
    vt::addmess(vt::method<vt::set_message<positions>>(), "set", vt::LIST);
    vt::addmess(vt::method<vt::reset_message<positions>>(), "reset", vt::LIST);
    vt::addmess(vt::method<vt::value<&Henon::a, vt::bang<henon_bang>>>(), "a", vt::FLOAT);
    vt::addmess(vt::method<vt::value<&Henon::b, vt::bang<henon_bang>>>(), "b", vt::FLOAT);
    vt::addmess(vt::method<vt::value<&Henon::x, vt::bang<henon_bang>>>(), "x", vt::FLOAT);
    vt::addmess(vt::method<vt::value<&Henon::y, vt::bang<henon_bang>>>(), "y", vt::FLOAT);
    vt::addmess(vt::method<vt::om<Henon>>(), "om", vt::INT);
    vt::addmess(vt::assist_method<family::henon_help>(), "assist", vt::ASSIST);
    vt::banner("vt-henon");
    return 0;
}
