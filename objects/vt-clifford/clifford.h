// A planar map with four parameters: record, handlers and registration shared
// by vt-clifford and vt-jong. Each plug-in defines the step, the defaults and
// the help texts, and calls clifford_main.
#pragma once

#include "../../frame/frame.h"

struct Clifford {
    vt::Object ob;
    vt::Outlet* y_outlet;
    vt::Outlet* x_outlet;
    double a, b, c, d, x, y;
    double init_a, init_b, init_c, init_d, init_x, init_y;
    unsigned char om;
};

// One iteration of the map, chosen by each plug-in.
void clifford_step(Clifford* x);
// Defaults of a, b, c, d, x, y.
extern const double clifford_defaults[6];
extern const vt::HelpTexts clifford_help;

namespace {

vt::Class* clifford_class;

constexpr vt::Position<Clifford> positions[] = {
    {&Clifford::a, &Clifford::init_a}, {&Clifford::b, &Clifford::init_b}, {&Clifford::c, &Clifford::init_c},
    {&Clifford::d, &Clifford::init_d}, {&Clifford::x, &Clifford::init_x}, {&Clifford::y, &Clifford::init_y},
};

void clifford_bang(Clifford* x) {
    vt::outlet_float(x->x_outlet, x->x);
    vt::outlet_float(x->y_outlet, x->y);
    clifford_step(x);
}

Clifford* clifford_new(vt::Symbol*, short argc, vt::Atom* argv) {
    auto* x = vt::new_record<Clifford>(clifford_class);
    x->x_outlet = vt::floatout(&x->ob);
    x->y_outlet = vt::floatout(&x->ob);
    vt::set_defaults<Clifford>(x, positions, clifford_defaults);
    x->om = 0;
    vt::apply_set<Clifford>(x, positions, argc, argv);
    return x;
}

void clifford_main(const char* name) {
    vt::setup(&clifford_class, vt::creator<clifford_new>(), nullptr, sizeof(Clifford), {vt::LIST});
    vt::addbang(vt::method<clifford_bang>());
    vt::addmess(vt::method<vt::reset_message<positions>>(), "reset", vt::LIST);
    vt::addmess(vt::method<vt::set_message<positions>>(), "set", vt::LIST);
    vt::addmess(vt::method<vt::value<&Clifford::x, clifford_bang>>(), "x", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Clifford::y, clifford_bang>>(), "y", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Clifford::a, clifford_bang>>(), "a", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Clifford::b, clifford_bang>>(), "b", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Clifford::c, clifford_bang>>(), "c", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&Clifford::d, clifford_bang>>(), "d", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::om<Clifford>>(), "om", vt::OPT_INT);
    vt::addmess(vt::assist_method<clifford_help>(), "assist", vt::ASSIST);
    vt::banner(name);
}

}  // namespace
