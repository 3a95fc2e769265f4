// The five-mode Navier-Stokes truncation: record, slopes, handlers and texts
// shared by vt-navier-stokes and vt-navier-stokes.e. Each plug-in defines
// navier_stokes_step and calls navier_stokes_main.
#pragma once

#include "../../frame/frame.h"

// Holds five coupled amplitudes, the forcing r and the step length dt, and moves the amplitudes on
// once per bang after sending them. The slopes are a plain function of the values passed in, so an
// integrator can evaluate them at a trial point without touching the record. navier_stokes_main
// must run before an object is made, because it fills the class pointer that creation uses.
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

// One integration step of length dt, chosen by each plug-in.
void navier_stokes_step(NavierStokes* x);

namespace {

// The right-hand side at (u1 .. u5): constant factor first, then left to right.
struct Slopes {
    double f1, f2, f3, f4, f5;
};

// r enters the third slope alone. At (1, 1, 1, 1, 1) with r = 28 the slopes are 6, -6, 16, -6 and
// -4.
Slopes slopes(double u1, double u2, double u3, double u4, double u5, double r) {
    // The brackets fix the order of rounding here and below. Regrouping them is equal on paper but
    // can change the last bits, and each later step builds on that difference.
    const double f1 = ((-2) * u1 + (4 * u2) * u3) + (4 * u4) * u5;
    const double f2 = (-9) * u2 + (3 * u1) * u3;
    const double f3 = ((-5) * u3 + ((-7) * u1) * u2) + r;
    const double f4 = (-5) * u4 - u1 * u5;
    const double f5 = ((-3) * u1) * u4 - u5;
    return {f1, f2, f3, f4, f5};
}

// Filled by setup and read by navier_stokes_new; the objects of this class share it.
vt::Class* navier_stokes_class;

constexpr vt::Position<NavierStokes> positions[] = {
    {&NavierStokes::a, &NavierStokes::init_a},   {&NavierStokes::b, &NavierStokes::init_b},
    {&NavierStokes::c, &NavierStokes::init_c},   {&NavierStokes::d, &NavierStokes::init_d},
    {&NavierStokes::e, &NavierStokes::init_e},   {&NavierStokes::r, &NavierStokes::init_r},
    {&NavierStokes::dt, &NavierStokes::init_dt},
};
// By index with positions: the five amplitudes start at 1, then r = 28 and dt = 0.01.
constexpr double defaults[] = {1.0, 1.0, 1.0, 1.0, 1.0, 28.0, 0.01};

// Outlets 3 and 4 have no text.
constexpr const char* outlet_texts[] = {
    "(float) x  l o r e n t z   e         c            h              o",
    "(float) y  l o r e n t z   e         c            h              o",
    "(float) z  l o r e n t z   e         c            h              o",
    nullptr,
    nullptr,
};
constexpr vt::HelpTexts help{"ping, (int), (float), \xB7, \xB6\xAA", outlet_texts};

void navier_stokes_bang(NavierStokes* x) {
    // Sent from e down to a, so the a outlet fires last, when the other four values have already
    // gone out. The step follows, and all five outputs belong to the same moment.
    vt::outlet_float(x->e_outlet, x->e);
    vt::outlet_float(x->d_outlet, x->d);
    vt::outlet_float(x->c_outlet, x->c);
    vt::outlet_float(x->b_outlet, x->b);
    vt::outlet_float(x->a_outlet, x->a);
    navier_stokes_step(x);
}

NavierStokes* navier_stokes_new(vt::Symbol*, short argc, vt::Atom* argv) {
    auto* x = vt::new_record<NavierStokes>(navier_stokes_class);
    // Made from e to a because Max adds each new outlet on the left, which leaves a leftmost.
    x->e_outlet = vt::floatout(&x->ob);
    x->d_outlet = vt::floatout(&x->ob);
    x->c_outlet = vt::floatout(&x->ob);
    x->b_outlet = vt::floatout(&x->ob);
    x->a_outlet = vt::floatout(&x->ob);
    // Defaults before arguments, so that the arguments win; om lies outside the table and is
    // cleared separately.
    vt::set_defaults<NavierStokes>(x, positions, defaults);
    x->om = 0;
    vt::apply_set<NavierStokes>(x, positions, argc, argv);
    return x;
}

// e has no message of its own.
void navier_stokes_main(const char* name) {
    vt::setup(&navier_stokes_class, vt::creator<navier_stokes_new>(), nullptr, sizeof(NavierStokes),
              {vt::LIST});
    vt::addbang(vt::method<navier_stokes_bang>());
    // Apart from `reset`, this is the one message that reaches e. It is fifth in the list, so a,
    // b, c and d have to be given with it.
    vt::addmess(vt::method<vt::set_message<positions>>(), "set", vt::LIST);
    vt::addmess(vt::method<vt::reset_message<positions>>(), "reset", vt::LIST);
    vt::addmess(vt::method<vt::value<&NavierStokes::dt, navier_stokes_bang>>(), "dt", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&NavierStokes::a, navier_stokes_bang>>(), "a", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&NavierStokes::r, navier_stokes_bang>>(), "r", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&NavierStokes::c, navier_stokes_bang>>(), "c", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&NavierStokes::b, navier_stokes_bang>>(), "b", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::value<&NavierStokes::d, navier_stokes_bang>>(), "d", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::om<NavierStokes>>(), "om", vt::OPT_INT);
    vt::addmess(vt::assist_method<help>(), "assist", vt::ASSIST);
    vt::banner(name);
}

}  // namespace
