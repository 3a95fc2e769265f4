// vt-henon-heilles: the Henon-Heiles system, one semi-implicit Euler step per
// bang: velocities from the old positions, then positions from the new velocities.
#include <cmath>

#include "../../frame/frame.h"

namespace {

// Each bang sends the four coordinates and then advances them by dt. Creation and set fill x, y,
// y', e and dt through the position table, but not x', which starts at 0. Reset restores the
// table's fields and then computes x' from them. The energy e matters only to that computation,
// since the step does not read it.
struct HenonHeilles {
    vt::Object ob;
    vt::Outlet* x_outlet;
    vt::Outlet* y_outlet;
    vt::Outlet* x_prime_outlet;
    vt::Outlet* y_prime_outlet;
    double x, y, x_prime, y_prime, e, dt;
    double init_x, init_y, init_x_prime, init_y_prime, init_e, init_dt;
    unsigned char om;
};

vt::Class* henon_heilles_class;

// x' has no position: reset derives it.
constexpr vt::Position<HenonHeilles> positions[] = {
    {&HenonHeilles::x, &HenonHeilles::init_x},
    {&HenonHeilles::y, &HenonHeilles::init_y},
    {&HenonHeilles::y_prime, &HenonHeilles::init_y_prime},
    {&HenonHeilles::e, &HenonHeilles::init_e},
    {&HenonHeilles::dt, &HenonHeilles::init_dt},
};
// In the order of positions: x, y, y', e, dt.
constexpr double defaults[] = {1.0, 1.0, 1.4f, 0.125, 0.02};

constexpr const char* outlet_texts[] = {
    "(float) x  henon_heilles     e         c            h              o",
    "(float) y  henon_heilles     e            c                h                   o",
    "(float) x' henon_heilles     e           c                h                   o",
    "(float) y' henon_heilles     e        c                h                   o",
};
constexpr vt::HelpTexts help{vt::inlet_echo, outlet_texts};

void henon_heilles_step(HenonHeilles* x) {
    // Both accelerations are taken before any field changes, so they belong to the same old point.
    // At the default x = 1, y = 1 they are fx = -3 and fy = -1.
    const double fx = (-x->x) - (2 * x->x) * x->y;
    const double fy = (x->y * x->y - x->y) - x->x * x->x;
    x->x_prime = fx * x->dt + x->x_prime;
    x->y_prime = fy * x->dt + x->y_prime;
    // Uses the velocity just updated, so these two lines must stay below the velocity lines. From
    // the defaults, x' = -0.06 and y' = 1.38, which move x to 0.9988 and y to 1.0276.
    x->x = x->x_prime * x->dt + x->x;
    x->y = x->y_prime * x->dt + x->y;
}

constexpr auto henon_heilles_bang = [](HenonHeilles* x, auto& out) {
    // Sends run in the order in which henon_heilles_new creates the outlets, with x last.
    out(x->y_prime_outlet, x->y_prime);
    out(x->x_prime_outlet, x->x_prime);
    out(x->y_outlet, x->y);
    out(x->x_outlet, x->x);
    henon_heilles_step(x);
};

// x' from the restored e, y and y' (x does not enter); a negative radicand
// gives NaN.
void henon_heilles_reset(HenonHeilles* x, vt::Symbol*, short, vt::Atom*) {
    // Must come first, because the radicand reads the restored fields and not the ones the steps
    // have moved. With e = 0.125 and y = y' = 0, r is 0.25 and x' becomes 0.5.
    vt::restore<HenonHeilles>(x, positions);
    const double r = ((2 * x->e - x->y * x->y) + ((4 * x->y) * x->y * x->y) / 3) - x->y_prime * x->y_prime;
    x->init_x_prime = std::sqrt(r);
    x->x_prime = x->init_x_prime;
}

HenonHeilles* henon_heilles_new(vt::Symbol*, short argc, vt::Atom* argv) {
    auto* x = vt::new_record<HenonHeilles>(henon_heilles_class);
    x->y_prime_outlet = vt::floatout(&x->ob);
    x->x_prime_outlet = vt::floatout(&x->ob);
    x->y_outlet = vt::floatout(&x->ob);
    x->x_outlet = vt::floatout(&x->ob);
    vt::set_defaults<HenonHeilles>(x, positions, defaults);
    // x' stays 0 until the first reset derives it.
    x->x_prime = 0;
    // Neither x' nor its init copy is in positions, so set_defaults does not reach them and both
    // are cleared by hand.
    x->init_x_prime = 0;
    x->om = 0;
    vt::apply_set<HenonHeilles>(x, positions, argc, argv);
    return x;
}

}  // namespace

VT_EXPORT int main() {
    vt::setup(&henon_heilles_class, vt::creator<henon_heilles_new>(), nullptr, sizeof(HenonHeilles),
              {vt::LIST});
    vt::add_bang<henon_heilles_bang>();
    vt::addmess(vt::method<henon_heilles_reset>(), "reset", vt::LIST);
    vt::addmess(vt::method<vt::set_message<positions>>(), "set", vt::LIST);
    // These messages each bind one field without its init copy. There is none for x', which
    // changes only through the step and reset.
    vt::addmess(vt::method<vt::value<&HenonHeilles::x, vt::bang<henon_heilles_bang>>>(), "x", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&HenonHeilles::y, vt::bang<henon_heilles_bang>>>(), "y", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&HenonHeilles::y_prime, vt::bang<henon_heilles_bang>>>(), "y'",
                vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&HenonHeilles::e, vt::bang<henon_heilles_bang>>>(), "e", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&HenonHeilles::dt, vt::bang<henon_heilles_bang>>>(), "dt",
                vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::om<HenonHeilles>>(), "om", vt::OPT_INT);
    vt::addmess(vt::assist_method<help>(), "assist", vt::ASSIST);
    vt::banner("vt-henon_heilles");
    return 0;
}
