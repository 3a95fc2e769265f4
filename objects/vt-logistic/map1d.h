// The one-dimensional maps: record, handlers and texts shared by vt-logistic,
// vt-logistic1, vt-verhulst, vt-stein and vt-stein1. Each sends x out of its
// one float outlet and then steps; numbers at the inlet set lambda.
#pragma once

#include "../../frame/frame.h"

// The record of a map with the one coefficient lambda.
struct Map1DRecord {
    vt::Object ob;
    vt::Outlet* outlet;
    double lambda;
    double x;
    double init_x;
    unsigned char om;
};

namespace {

constexpr double map1d_pi = 3.141592653589793;

constexpr const char* map1d_inlet_text = vt::inlet_numbers;
constexpr const char* logistic_outlet_texts[] = {
    "(float) l o j i s t i c    e         c            h              o",
};

// What sets one map apart. R holds ob, outlet, lambda, any further
// coefficients, x, init_x and om; the positions are x (with its init copy),
// then the coefficients (without).
template <class R>
struct Map1D {
    const char* name;
    void (*step)(R*);
    std::span<const vt::Position<R>> positions;
    std::span<const double> defaults;
    vt::HelpTexts help;
};

vt::Class* map1d_class;

template <class R, const Map1D<R>& M>
void map1d_bang(R* x) {
    vt::outlet_float(x->outlet, x->x);
    M.step(x);
}

template <class R, const Map1D<R>& M>
void map1d_set(R* x, vt::Symbol*, short argc, vt::Atom* argv) {
    vt::apply_set<R>(x, M.positions, argc, argv);
}

template <class R, const Map1D<R>& M>
void map1d_reset(R* x, vt::Symbol*, short, vt::Atom*) {
    vt::restore<R>(x, M.positions);
}

template <class R, const Map1D<R>& M>
R* map1d_new(vt::Symbol*, short argc, vt::Atom* argv) {
    auto* x = vt::new_record<R>(map1d_class);
    x->outlet = vt::floatout(&x->ob);
    vt::set_defaults<R>(x, M.positions, M.defaults);
    x->om = 0;
    map1d_set<R, M>(x, nullptr, argc, argv);
    return x;
}

template <class R, const Map1D<R>& M>
void map1d_assist(R*, void*, long message, long index, char* buffer) {
    vt::assist(M.help, message, index, buffer);
}

// Registers the map. `coefficients`, when given, binds the value messages of
// the coefficients after lambda.
template <class R, const Map1D<R>& M>
void map1d_main(void (*coefficients)() = nullptr) {
    vt::setup(&map1d_class, vt::creator<map1d_new<R, M>>(), nullptr, sizeof(R), {vt::LIST});
    vt::addbang(vt::method<map1d_bang<R, M>>());
    vt::addmess(vt::method<map1d_reset<R, M>>(), "reset", vt::LIST);
    vt::addmess(vt::method<map1d_set<R, M>>(), "set", vt::LIST);
    vt::addint(vt::method<vt::hundredths<&R::lambda, map1d_bang<R, M>>>());
    vt::addfloat(vt::method<vt::value<&R::lambda, map1d_bang<R, M>>>());
    vt::addmess(vt::method<vt::value<&R::lambda, map1d_bang<R, M>>>(), "lambda", vt::OPT_FLOAT);
    if (coefficients) coefficients();
    vt::addmess(vt::method<vt::value_and_init<&R::x, &R::init_x, map1d_bang<R, M>>>(), "seed", vt::OPT_FLOAT);
    vt::addmess(vt::method<vt::om<R>>(), "om", vt::OPT_INT);
    vt::addmess(vt::method<map1d_assist<R, M>>(), "assist", vt::ASSIST);
    vt::banner(M.name);
}

// The positions of a map with the one coefficient lambda.
constexpr vt::Position<Map1DRecord> map1d_positions[] = {
    {&Map1DRecord::x, &Map1DRecord::init_x},
    {&Map1DRecord::lambda, nullptr},
};

}  // namespace
