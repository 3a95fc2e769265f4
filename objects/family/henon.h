// The Henon family: the map's step, its quadratic angle map and the help
// texts, shared by vt-henon, vt-henon-phase and vt-henonf; and what the two
// angle maps share besides (AngleMap): the values a, b, x, y and dt with
// their init copies, set by `set` in the order x, y, a, b, dt and by one
// message each, their defaults and their registration.
//
// Shaped so: the steps are inline functions of plain numbers, which each
// plug-in calls from its own bang on its own record. AngleMap is a template
// over that record, so that each plug-in's class has a class slot of its
// own. All three can be linked into one program; nothing here is defined at
// namespace scope but inline functions and constants.
#pragma once

#include <cmath>

#include "../../frame/frame.h"

namespace family {

struct Point {
    double x, y;
};

// One step of the Henon map: (1 + y - a x^2, b x).
inline Point henon_next(double a, double b, double x, double y) {
    const double nx = (y + 1.0) - (x * x) * a;
    const double ny = b * x;
    return {nx, ny};
}

// The quadratic angle map with the angle in radians:
// (x cos - (y - x^2) sin, x sin - (y - x^2) cos).
inline Point henon_turn(double angle, double x, double y) {
    double p = std::cos(angle) * x;
    double q = y - x * x;
    const double u = p - std::sin(angle) * q;
    p = std::sin(angle) * x;
    q = y - x * x;
    const double v = p - std::cos(angle) * q;
    return {u, v};
}

inline constexpr const char* henon_outlet_texts[] = {
    "(float) x     e         c            h              o",
    "(float) y       e             c                h                   o",
};
inline constexpr vt::HelpTexts henon_help{vt::inlet_echo, henon_outlet_texts};

// An angle map over its record R, with its bang written over `out` (frame.h).
template <class R>
struct AngleMap {
    static inline vt::Class* cls = nullptr;

    static constexpr vt::Position<R> positions[] = {
        {&R::x, &R::init_x}, {&R::y, &R::init_y},   {&R::a, &R::init_a},
        {&R::b, &R::init_b}, {&R::dt, &R::init_dt},
    };
    static constexpr double defaults[] = {1.0, 1.0, 1.4f, 0.3f, 0.01f};

    static void set(R* x, vt::Symbol*, short argc, vt::Atom* argv) {
        vt::apply_set<R>(x, positions, argc, argv);
    }

    static void reset(R* x, vt::Symbol*, short, vt::Atom*) { vt::restore<R>(x, positions); }

    // A new record once its outlets are made: the defaults, om off, then the
    // creation arguments as a `set` list.
    static void init(R* x, short argc, vt::Atom* argv) {
        vt::set_defaults<R>(x, positions, defaults);
        x->om = 0;
        set(x, nullptr, argc, argv);
    }

    template <R* (*New)(vt::Symbol*, short, vt::Atom*), const auto& Bang>
    static void define(const char* name, vt::Code om_code) {
        vt::setup(&cls, vt::creator<New>(), nullptr, sizeof(R), {vt::LIST});
        vt::add_bang<Bang>();
        vt::addmess(vt::method<set>(), "set", vt::LIST);
        vt::addmess(vt::method<reset>(), "reset", vt::LIST);
        vt::addmess(vt::method<vt::value<&R::a, vt::bang<Bang>>>(), "a", vt::FLOAT);
        vt::addmess(vt::method<vt::value<&R::b, vt::bang<Bang>>>(), "b", vt::FLOAT);
        vt::addmess(vt::method<vt::value<&R::x, vt::bang<Bang>>>(), "x", vt::FLOAT);
        vt::addmess(vt::method<vt::value<&R::y, vt::bang<Bang>>>(), "y", vt::FLOAT);
        vt::addmess(vt::method<vt::value<&R::dt, vt::bang<Bang>>>(), "dt", vt::FLOAT);
        vt::addmess(vt::method<vt::om<R>>(), "om", om_code);
        vt::addmess(vt::assist_method<henon_help>(), "assist", vt::ASSIST);
        vt::banner(name);
    }
};

}  // namespace family
