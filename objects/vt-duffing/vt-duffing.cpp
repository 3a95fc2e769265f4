// vt-duffing: the forced Duffing map; dt advances only the forcing time t.
#include <cmath>

#include "../../frame/frame.h"

namespace {

// A bang sends x and y as they stand, then moves the clock t by dt and replaces the pair, so a
// change to a coefficient shows one bang later. The position table drives creation, set and reset
// alike. Since t is outside that table, creation and reset must clear it themselves, and set
// leaves the forcing phase where it was.
struct Duffing {
    vt::Object ob;
    vt::Outlet* y_outlet;
    vt::Outlet* x_outlet;
    double a, b, w, t, dt, x, y;
    double init_a, init_b, init_w, init_t, init_dt, init_x, init_y;
    unsigned char om;
};

vt::Class* duffing_class;

// t has no position: only the step and reset write it.
constexpr vt::Position<Duffing> positions[] = {
    {&Duffing::a, &Duffing::init_a},   {&Duffing::b, &Duffing::init_b}, {&Duffing::w, &Duffing::init_w},
    {&Duffing::dt, &Duffing::init_dt}, {&Duffing::x, &Duffing::init_x}, {&Duffing::y, &Duffing::init_y},
};
// One value for each entry of positions, in its order: a, b, w, dt, x, y. The f suffix makes b
// start at the float nearest 0.3, widened to double.
constexpr double defaults[] = {0.25, 0.3f, 1.0, 0.01f, 0.0, 0.0};

constexpr const char* outlet_texts[] = {
    "(float) x de duffing     e         c            h              o",
    "(float) y  de duffing     e             c                h                   o",
};
constexpr vt::HelpTexts help{vt::inlet_echo, outlet_texts};

// The new pair is the right-hand side at the old one, forced at the new t.
void duffing_step(Duffing* x) {
    // Must come before the cosine below. From the defaults the first step has t = 0.01, giving x =
    // 0 and y = 0.3 cos(0.01), about 0.29999.
    x->t = x->t + x->dt;
    // Both old values are copied because x is overwritten before the cubic term reads it.
    const double old_x = x->x;
    const double old_y = x->y;
    x->x = old_y;
    double r = old_x - (old_x * old_x) * old_x;
    r = r - x->a * old_y;
    x->y = x->b * std::cos(x->w * x->t) + r;
}

constexpr auto duffing_bang = [](Duffing* x, auto& out) {
    out(x->x_outlet, x->x);
    out(x->y_outlet, x->y);
    duffing_step(x);
};

void duffing_reset(Duffing* x, vt::Symbol*, short, vt::Atom*) {
    x->t = 0;
    vt::restore<Duffing>(x, positions);
}

Duffing* duffing_new(vt::Symbol*, short argc, vt::Atom* argv) {
    auto* x = vt::new_record<Duffing>(duffing_class);
    x->x_outlet = vt::floatout(&x->ob);
    x->y_outlet = vt::floatout(&x->ob);
    vt::set_defaults<Duffing>(x, positions, defaults);
    x->t = 0;
    x->init_t = 0;
    // Arguments are applied last, so they override the defaults just stored.
    x->om = 0;
    vt::apply_set<Duffing>(x, positions, argc, argv);
    return x;
}

}  // namespace

VT_EXPORT int main() {
    vt::setup(&duffing_class, vt::creator<duffing_new>(), nullptr, sizeof(Duffing), {vt::LIST});
    vt::add_bang<duffing_bang>();
    vt::addmess(vt::method<vt::set_message<positions>>(), "set", vt::LIST);
    vt::addmess(vt::method<duffing_reset>(), "reset", vt::LIST);
    vt::addmess(vt::method<vt::value<&Duffing::a, vt::bang<duffing_bang>>>(), "a", vt::FLOAT);
    vt::addmess(vt::method<vt::value<&Duffing::b, vt::bang<duffing_bang>>>(), "b", vt::FLOAT);
    vt::addmess(vt::method<vt::value<&Duffing::w, vt::bang<duffing_bang>>>(), "w", vt::FLOAT);
    vt::addmess(vt::method<vt::value<&Duffing::dt, vt::bang<duffing_bang>>>(), "dt", vt::FLOAT);
    vt::addmess(vt::method<vt::om<Duffing>>(), "om", vt::OPT_INT);
    vt::addmess(vt::assist_method<help>(), "assist", vt::ASSIST);
    vt::banner("vt-duffing");
    return 0;
}
