// The five-mode Navier-Stokes truncation's record, slopes, handlers and
// texts, shared by vt-navier-stokes (a Heun step) and vt-navier-stokes.e (an
// Euler step): each plug-in writes its step and registers
// NavierStokesFlow<its step>.
//
// Shaped so: the step is a template parameter, so that each plug-in's class
// is an instantiation of its own, with its own class slot, and the step is
// inlined into the bang. Both plug-ins can be linked into one program;
// nothing here is defined at namespace scope but inline constants and
// inline functions.
#pragma once

#include "../../frame/frame.h"

namespace family {

struct NavierStokes {
    vt::Object ob;
    vt::Outlet* a_outlet;
    vt::Outlet* b_outlet;
    vt::Outlet* c_outlet;
    vt::Outlet* d_outlet;
    vt::Outlet* e_outlet;
    double a, b, c, d, e, r, dt;
    double init_a, init_b, init_c, init_d, init_e, init_r, init_dt;
    unsigned char om;
};

// The right-hand side at (u1 .. u5): constant factor first, then left to right.
struct Slopes {
    double f1, f2, f3, f4, f5;
};

inline Slopes slopes(double u1, double u2, double u3, double u4, double u5, double r) {
    const double f1 = ((-2) * u1 + (4 * u2) * u3) + (4 * u4) * u5;
    const double f2 = (-9) * u2 + (3 * u1) * u3;
    const double f3 = ((-5) * u3 + ((-7) * u1) * u2) + r;
    const double f4 = (-5) * u4 - u1 * u5;
    const double f5 = ((-3) * u1) * u4 - u5;
    return {f1, f2, f3, f4, f5};
}

inline constexpr vt::Position<NavierStokes> navier_stokes_positions[] = {
    {&NavierStokes::a, &NavierStokes::init_a},   {&NavierStokes::b, &NavierStokes::init_b},
    {&NavierStokes::c, &NavierStokes::init_c},   {&NavierStokes::d, &NavierStokes::init_d},
    {&NavierStokes::e, &NavierStokes::init_e},   {&NavierStokes::r, &NavierStokes::init_r},
    {&NavierStokes::dt, &NavierStokes::init_dt},
};
inline constexpr double navier_stokes_defaults[] = {1.0, 1.0, 1.0, 1.0, 1.0, 28.0, 0.01};

// Outlets 3 and 4 have no text.
inline constexpr const char* navier_stokes_outlet_texts[] = {
    "(float) x  l o r e n t z   e         c            h              o",
    "(float) y  l o r e n t z   e         c            h              o",
    "(float) z  l o r e n t z   e         c            h              o",
    nullptr,
    nullptr,
};
inline constexpr vt::HelpTexts navier_stokes_help{"ping, (int), (float), \xB7, \xB6\xAA",
                                                  navier_stokes_outlet_texts};

// The class of a truncation that advances by Step, one step of length dt.
template <void (*Step)(NavierStokes*)>
struct NavierStokesFlow {
    static inline vt::Class* cls = nullptr;

    static constexpr auto bang = [](NavierStokes* x, auto& out) {
        out(x->e_outlet, x->e);
        out(x->d_outlet, x->d);
        out(x->c_outlet, x->c);
        out(x->b_outlet, x->b);
        out(x->a_outlet, x->a);
        Step(x);
    };

    static NavierStokes* create(vt::Symbol*, short argc, vt::Atom* argv) {
        auto* x = vt::new_record<NavierStokes>(cls);
        x->e_outlet = vt::floatout(&x->ob);
        x->d_outlet = vt::floatout(&x->ob);
        x->c_outlet = vt::floatout(&x->ob);
        x->b_outlet = vt::floatout(&x->ob);
        x->a_outlet = vt::floatout(&x->ob);
        vt::set_defaults<NavierStokes>(x, navier_stokes_positions, navier_stokes_defaults);
        x->om = 0;
        vt::apply_set<NavierStokes>(x, navier_stokes_positions, argc, argv);
        return x;
    }

    // e has no message of its own.
    static void define(const char* name) {
        vt::setup(&cls, vt::creator<create>(), nullptr, sizeof(NavierStokes), {vt::LIST});
        vt::add_bang<bang>();
        vt::addmess(vt::method<vt::set_message<navier_stokes_positions>>(), "set", vt::LIST);
        vt::addmess(vt::method<vt::reset_message<navier_stokes_positions>>(), "reset", vt::LIST);
        vt::addmess(vt::method<vt::value<&NavierStokes::dt, vt::bang<bang>>>(), "dt", vt::OPT_FLOAT);
        vt::addmess(vt::method<vt::value<&NavierStokes::a, vt::bang<bang>>>(), "a", vt::OPT_FLOAT);
        vt::addmess(vt::method<vt::value<&NavierStokes::r, vt::bang<bang>>>(), "r", vt::OPT_FLOAT);
        vt::addmess(vt::method<vt::value<&NavierStokes::c, vt::bang<bang>>>(), "c", vt::OPT_FLOAT);
        vt::addmess(vt::method<vt::value<&NavierStokes::b, vt::bang<bang>>>(), "b", vt::OPT_FLOAT);
        vt::addmess(vt::method<vt::value<&NavierStokes::d, vt::bang<bang>>>(), "d", vt::OPT_FLOAT);
        vt::addmess(vt::method<vt::om<NavierStokes>>(), "om", vt::OPT_INT);
        vt::addmess(vt::assist_method<navier_stokes_help>(), "assist", vt::ASSIST);
        vt::banner(name);
    }
};

}  // namespace family
