// The one-dimensional maps: record, handlers and texts shared by vt-logistic,
// vt-logistic1, vt-verhulst, vt-stein and vt-stein1. Each sends x out of its
// one float outlet and then steps; numbers at the inlet set lambda.
//
// Shaped so: a plug-in describes its map in one constant Map1D (name, step,
// positions, defaults, texts) and registers Map1DClass<record, that
// constant>. The constant is a template parameter, so that each plug-in's
// class is an instantiation of its own, with its own class slot, and its
// step is inlined into the bang. All five can be linked into one program;
// nothing here is defined at namespace scope but inline constants.
#pragma once

#include "../../frame/frame.h"

namespace family {

// The record of a map with the one coefficient lambda.
struct Map1DRecord {
    vt::Object ob;
    vt::Outlet* outlet;
    double lambda;
    double x;
    double init_x;
    unsigned char om;
};

inline constexpr double map1d_pi = 3.141592653589793;

inline constexpr const char* map1d_inlet_text = vt::inlet_numbers;
inline constexpr const char* logistic_outlet_texts[] = {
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

// The positions of a map with the one coefficient lambda.
inline constexpr vt::Position<Map1DRecord> map1d_positions[] = {
    {&Map1DRecord::x, &Map1DRecord::init_x},
    {&Map1DRecord::lambda, nullptr},
};

template <class R, const Map1D<R>& M>
struct Map1DClass {
    static inline vt::Class* cls = nullptr;

    static constexpr auto bang = [](R* x, auto& out) {
        out(x->outlet, x->x);
        M.step(x);
    };

    static void set(R* x, vt::Symbol*, short argc, vt::Atom* argv) {
        vt::apply_set<R>(x, M.positions, argc, argv);
    }

    static void reset(R* x, vt::Symbol*, short, vt::Atom*) { vt::restore<R>(x, M.positions); }

    static R* create(vt::Symbol*, short argc, vt::Atom* argv) {
        auto* x = vt::new_record<R>(cls);
        x->outlet = vt::floatout(&x->ob);
        vt::set_defaults<R>(x, M.positions, M.defaults);
        x->om = 0;
        set(x, nullptr, argc, argv);
        return x;
    }

    static void assist(R*, void*, long message, long index, char* buffer) {
        vt::assist(M.help, message, index, buffer);
    }

    // Registers the map. `coefficients`, when given, binds the value messages
    // of the coefficients after lambda.
    static void define(void (*coefficients)() = nullptr) {
        vt::setup(&cls, vt::creator<create>(), nullptr, sizeof(R), {vt::LIST});
        vt::add_bang<bang>();
        vt::addmess(vt::method<reset>(), "reset", vt::LIST);
        vt::addmess(vt::method<set>(), "set", vt::LIST);
        vt::addint(vt::method<vt::hundredths<&R::lambda, vt::bang<bang>>>());
        vt::addfloat(vt::method<vt::value<&R::lambda, vt::bang<bang>>>());
        vt::addmess(vt::method<vt::value<&R::lambda, vt::bang<bang>>>(), "lambda", vt::OPT_FLOAT);
        if (coefficients) coefficients();
        vt::addmess(vt::method<vt::value_and_init<&R::x, &R::init_x, vt::bang<bang>>>(), "seed",
                    vt::OPT_FLOAT);
        vt::addmess(vt::method<vt::om<R>>(), "om", vt::OPT_INT);
        vt::addmess(vt::method<assist>(), "assist", vt::ASSIST);
        vt::banner(M.name);
    }
};

}  // namespace family
