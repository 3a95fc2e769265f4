// The Lorenz flow: record, handlers and texts shared by vt-lorenz and
// vt-lorenz.e. Each plug-in defines lorenz_step and calls lorenz_main.
#pragma once

#include "../../frame/frame.h"

// A Lorenz object keeps its point, parameters and step length in one record; a bang sends the
// point and then has lorenz_step advance it. lorenz_main must run before an object is made, since
// it fills the class pointer that lorenz_new uses. Creation, `set` and `reset` share the positions
// table, so reordering it changes what a typed list means.
struct Lorenz {
    vt::Object ob;
    vt::Outlet* x_outlet;
    vt::Outlet* y_outlet;
    vt::Outlet* z_outlet;
    double a, r, c, x, y, z, dt;
    double init_a, init_r, init_c, init_x, init_y, init_z, init_dt;
    unsigned char om;
};

// One integration step of length dt, chosen by each plug-in.
void lorenz_step(Lorenz* x);

namespace {

vt::Class* lorenz_class;

constexpr vt::Position<Lorenz> positions[] = {
    {&Lorenz::x, &Lorenz::init_x},   {&Lorenz::y, &Lorenz::init_y}, {&Lorenz::z, &Lorenz::init_z},
    {&Lorenz::a, &Lorenz::init_a},   {&Lorenz::r, &Lorenz::init_r}, {&Lorenz::c, &Lorenz::init_c},
    {&Lorenz::dt, &Lorenz::init_dt},
};
// Paired with positions by index: x, y, z, a, r, c, dt. A value added to one table needs its
// partner at the same place in the other.
constexpr double defaults[] = {0.1, 0.1, 0.1, 10.0, 28.0, 2.67, 0.01};

constexpr const char* outlet_texts[] = {
    "(float) x  l o r e n t z   e         c            h              o",
    "(float) y  l o r e n t z   e         c            h              o",
    "(float) z  l o r e n t z   e         c            h              o",
};
constexpr vt::HelpTexts help{"bang, (int), (float), \xB7, \xB6\xAA", outlet_texts};

void lorenz_bang(Lorenz* x) {
    // z goes first and x last, so whatever the x outlet triggers runs after y and z have gone out.
    // Stepping comes after all three, so they belong to one point.
    vt::outlet_float(x->z_outlet, x->z);
    vt::outlet_float(x->y_outlet, x->y);
    vt::outlet_float(x->x_outlet, x->x);
    lorenz_step(x);
}

Lorenz* lorenz_new(vt::Symbol*, short argc, vt::Atom* argv) {
    auto* x = vt::new_record<Lorenz>(lorenz_class);
    // Max places each new outlet to the left of the earlier ones, so making z first leaves x
    // leftmost, in line with the order of outlet_texts.
    x->z_outlet = vt::floatout(&x->ob);
    x->y_outlet = vt::floatout(&x->ob);
    x->x_outlet = vt::floatout(&x->ob);
    vt::set_defaults<Lorenz>(x, positions, defaults);
    x->om = 0;
    vt::apply_set<Lorenz>(x, positions, argc, argv);
    return x;
}

void lorenz_main(const char* name) {
    vt::setup(&lorenz_class, vt::creator<lorenz_new>(), nullptr, sizeof(Lorenz), {vt::LIST});
    vt::addbang(vt::method<lorenz_bang>());
    vt::addmess(vt::method<vt::set_message<positions>>(), "set", vt::LIST);
    vt::addmess(vt::method<vt::reset_message<positions>>(), "reset", vt::LIST);
    vt::addmess(vt::method<vt::value<&Lorenz::dt, lorenz_bang>>(), "dt", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Lorenz::a, lorenz_bang>>(), "a", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Lorenz::r, lorenz_bang>>(), "r", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Lorenz::c, lorenz_bang>>(), "c", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Lorenz::x, lorenz_bang>>(), "x", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Lorenz::y, lorenz_bang>>(), "y", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Lorenz::z, lorenz_bang>>(), "z", vt::OPT_FLOAT);
    // Bare numbers go to dt, with nullptr where the named messages pass lorenz_bang, so they have
    // no bang to run.
    vt::addint(vt::method<vt::hundredths<&Lorenz::dt, nullptr>>());
    vt::addfloat(vt::method<vt::value<&Lorenz::dt, nullptr>>());
    vt::addmess(vt::method<vt::om<Lorenz>>(), "om", vt::OPT_INT);
    vt::addmess(vt::assist_method<help>(), "assist", vt::ASSIST);
    vt::banner(name);
}

}  // namespace
