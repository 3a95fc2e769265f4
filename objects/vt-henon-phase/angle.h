// What vt-henon-phase and vt-henonf share: the values a, b, x, y and dt with
// their init copies, set by `set` in the order x, y, a, b, dt and by one
// message each; the defaults; the registration and the help texts.
#pragma once

#include "../vt-henon/henon.h"

namespace {

template <class R>
constexpr vt::Position<R> angle_positions[] = {
    {&R::x, &R::init_x}, {&R::y, &R::init_y}, {&R::a, &R::init_a}, {&R::b, &R::init_b}, {&R::dt, &R::init_dt},
};
constexpr double angle_defaults[] = {1.0, 1.0, 1.4f, 0.3f, 0.01f};

vt::Class* angle_class;

template <class R>
void angle_set(R* x, vt::Symbol*, short argc, vt::Atom* argv) {
    vt::apply_set<R>(x, angle_positions<R>, argc, argv);
}

template <class R>
void angle_reset(R* x, vt::Symbol*, short, vt::Atom*) {
    vt::restore<R>(x, angle_positions<R>);
}

// A new record once its outlets are made: the defaults, om off, then the
// creation arguments as a `set` list.
template <class R>
void angle_init(R* x, short argc, vt::Atom* argv) {
    vt::set_defaults<R>(x, angle_positions<R>, angle_defaults);
    x->om = 0;
    angle_set<R>(x, nullptr, argc, argv);
}

template <class R, R* (*New)(vt::Symbol*, short, vt::Atom*), void (*Bang)(R*)>
void angle_main(const char* name, vt::Code om_code) {
    vt::setup(&angle_class, vt::creator<New>(), nullptr, sizeof(R), {vt::LIST});
    vt::addbang(vt::method<Bang>());
    vt::addmess(vt::method<angle_set<R>>(), "set", vt::LIST);
    vt::addmess(vt::method<angle_reset<R>>(), "reset", vt::LIST);
    vt::addmess(vt::method<vt::value<&R::a, Bang>>(), "a", vt::FLOAT);
    vt::addmess(vt::method<vt::value<&R::b, Bang>>(), "b", vt::FLOAT);
    vt::addmess(vt::method<vt::value<&R::x, Bang>>(), "x", vt::FLOAT);
    vt::addmess(vt::method<vt::value<&R::y, Bang>>(), "y", vt::FLOAT);
    vt::addmess(vt::method<vt::value<&R::dt, Bang>>(), "dt", vt::FLOAT);
    vt::addmess(vt::method<vt::om<R>>(), "om", om_code);
    vt::addmess(vt::assist_method<henon_help>(), "assist", vt::ASSIST);
    vt::banner(name);
}

}  // namespace
