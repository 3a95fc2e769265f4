// The Lorenz flow's record, handlers and texts, shared by vt-lorenz (a Heun
// step) and vt-lorenz.e (an Euler step): each plug-in writes its step and
// registers LorenzFlow<its step>.
//
// Shaped so: the step is a template parameter, so that each plug-in's class
// is an instantiation of its own, with its own class slot, and the step is
// inlined into the bang as if written there. Two plug-ins of the family can
// be linked into one program; nothing here is defined at namespace scope
// but inline constants.
#pragma once

#include "../../frame/frame.h"

namespace family {

struct Lorenz {
    vt::Object ob;
    vt::Outlet* x_outlet;
    vt::Outlet* y_outlet;
    vt::Outlet* z_outlet;
    double a, r, c, x, y, z, dt;
    double init_a, init_r, init_c, init_x, init_y, init_z, init_dt;
    unsigned char om;
};

inline constexpr vt::Position<Lorenz> lorenz_positions[] = {
    {&Lorenz::x, &Lorenz::init_x},   {&Lorenz::y, &Lorenz::init_y}, {&Lorenz::z, &Lorenz::init_z},
    {&Lorenz::a, &Lorenz::init_a},   {&Lorenz::r, &Lorenz::init_r}, {&Lorenz::c, &Lorenz::init_c},
    {&Lorenz::dt, &Lorenz::init_dt},
};
inline constexpr double lorenz_defaults[] = {0.1, 0.1, 0.1, 10.0, 28.0, 2.67, 0.01};

inline constexpr const char* lorenz_outlet_texts[] = {
    "(float) x  l o r e n t z   e         c            h              o",
    "(float) y  l o r e n t z   e         c            h              o",
    "(float) z  l o r e n t z   e         c            h              o",
};
inline constexpr vt::HelpTexts lorenz_help{"bang, (int), (float), \xB7, \xB6\xAA", lorenz_outlet_texts};

// The class of a Lorenz flow that advances by Step, one step of length dt.
template <void (*Step)(Lorenz*)>
struct LorenzFlow {
    static inline vt::Class* cls = nullptr;

    static constexpr auto bang = [](Lorenz* x, auto& out) {
        out(x->z_outlet, x->z);
        out(x->y_outlet, x->y);
        out(x->x_outlet, x->x);
        Step(x);
    };

    static Lorenz* create(vt::Symbol*, short argc, vt::Atom* argv) {
        auto* x = vt::new_record<Lorenz>(cls);
        x->z_outlet = vt::floatout(&x->ob);
        x->y_outlet = vt::floatout(&x->ob);
        x->x_outlet = vt::floatout(&x->ob);
        vt::set_defaults<Lorenz>(x, lorenz_positions, lorenz_defaults);
        x->om = 0;
        vt::apply_set<Lorenz>(x, lorenz_positions, argc, argv);
        return x;
    }

    static void define(const char* name) {
        vt::setup(&cls, vt::creator<create>(), nullptr, sizeof(Lorenz), {vt::LIST});
        vt::add_bang<bang>();
        vt::addmess(vt::method<vt::set_message<lorenz_positions>>(), "set", vt::LIST);
        vt::addmess(vt::method<vt::reset_message<lorenz_positions>>(), "reset", vt::LIST);
        vt::addmess(vt::method<vt::value<&Lorenz::dt, vt::bang<bang>>>(), "dt", vt::OPT_FLOAT);
        vt::addmess(vt::method<vt::value<&Lorenz::a, vt::bang<bang>>>(), "a", vt::OPT_FLOAT);
        vt::addmess(vt::method<vt::value<&Lorenz::r, vt::bang<bang>>>(), "r", vt::OPT_FLOAT);
        vt::addmess(vt::method<vt::value<&Lorenz::c, vt::bang<bang>>>(), "c", vt::OPT_FLOAT);
        vt::addmess(vt::method<vt::value<&Lorenz::x, vt::bang<bang>>>(), "x", vt::OPT_FLOAT);
        vt::addmess(vt::method<vt::value<&Lorenz::y, vt::bang<bang>>>(), "y", vt::OPT_FLOAT);
        vt::addmess(vt::method<vt::value<&Lorenz::z, vt::bang<bang>>>(), "z", vt::OPT_FLOAT);
        vt::addint(vt::method<vt::hundredths<&Lorenz::dt, nullptr>>());
        vt::addfloat(vt::method<vt::value<&Lorenz::dt, nullptr>>());
        vt::addmess(vt::method<vt::om<Lorenz>>(), "om", vt::OPT_INT);
        vt::addmess(vt::assist_method<lorenz_help>(), "assist", vt::ASSIST);
        vt::banner(name);
    }
};

}  // namespace family
