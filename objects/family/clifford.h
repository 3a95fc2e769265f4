// The planar maps with four parameters: record, handlers and registration
// shared by vt-clifford and vt-jong. Each plug-in writes its step, its
// defaults and its help texts, and registers CliffordMap<those>.
//
// Shaped so: what sets a map apart is a template parameter, so that each
// plug-in's class is an instantiation of its own, with its own class slot,
// and the step is inlined into the bang. Both plug-ins can be linked into
// one program; nothing here is defined at namespace scope but inline
// constants.
#pragma once

#include "../../frame/frame.h"

namespace family {

struct Clifford {
    vt::Object ob;
    vt::Outlet* y_outlet;
    vt::Outlet* x_outlet;
    double a, b, c, d, x, y;
    double init_a, init_b, init_c, init_d, init_x, init_y;
    unsigned char om;
};

inline constexpr vt::Position<Clifford> clifford_positions[] = {
    {&Clifford::a, &Clifford::init_a}, {&Clifford::b, &Clifford::init_b}, {&Clifford::c, &Clifford::init_c},
    {&Clifford::d, &Clifford::init_d}, {&Clifford::x, &Clifford::init_x}, {&Clifford::y, &Clifford::init_y},
};

// The class of a map that advances by Step, with Defaults for a, b, c, d, x, y.
template <void (*Step)(Clifford*), const double (&Defaults)[6], const vt::HelpTexts& Help>
struct CliffordMap {
    static inline vt::Class* cls = nullptr;

    static constexpr auto bang = [](Clifford* x, auto& out) {
        out(x->x_outlet, x->x);
        out(x->y_outlet, x->y);
        Step(x);
    };

    static Clifford* create(vt::Symbol*, short argc, vt::Atom* argv) {
        auto* x = vt::new_record<Clifford>(cls);
        x->x_outlet = vt::floatout(&x->ob);
        x->y_outlet = vt::floatout(&x->ob);
        vt::set_defaults<Clifford>(x, clifford_positions, Defaults);
        x->om = 0;
        vt::apply_set<Clifford>(x, clifford_positions, argc, argv);
        return x;
    }

    static void define(const char* name) {
        vt::setup(&cls, vt::creator<create>(), nullptr, sizeof(Clifford), {vt::LIST});
        vt::add_bang<bang>();
        vt::addmess(vt::method<vt::reset_message<clifford_positions>>(), "reset", vt::LIST);
        vt::addmess(vt::method<vt::set_message<clifford_positions>>(), "set", vt::LIST);
        vt::addmess(vt::method<vt::value<&Clifford::x, vt::bang<bang>>>(), "x", vt::OPT_FLOAT);
        vt::addmess(vt::method<vt::value<&Clifford::y, vt::bang<bang>>>(), "y", vt::OPT_FLOAT);
        vt::addmess(vt::method<vt::value<&Clifford::a, vt::bang<bang>>>(), "a", vt::OPT_FLOAT);
        vt::addmess(vt::method<vt::value<&Clifford::b, vt::bang<bang>>>(), "b", vt::OPT_FLOAT);
        vt::addmess(vt::method<vt::value<&Clifford::c, vt::bang<bang>>>(), "c", vt::OPT_FLOAT);
        vt::addmess(vt::method<vt::value<&Clifford::d, vt::bang<bang>>>(), "d", vt::OPT_FLOAT);
        vt::addmess(vt::method<vt::om<Clifford>>(), "om", vt::OPT_INT);
        vt::addmess(vt::assist_method<Help>(), "assist", vt::ASSIST);
        vt::banner(name);
    }
};

}  // namespace family
