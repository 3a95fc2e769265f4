// The call layer under every host: a handler bound with an argument code is
// called with what that code promises, read from atoms; a creation function
// with what its creation codes promise. Our host (dispatch.cpp) and the Pd
// adapter both call through it, each turning its own messages into atoms
// first and each saying in its own words why a call was refused.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "../frame/plugin.h"

namespace vt::call {

using BangFn = void (*)(Object*);
using IntFn = void (*)(Object*, std::int32_t);
using FloatFn = void (*)(Object*, double);
using ListFn = void (*)(Object*, Symbol*, short, Atom*);

// A float where an int is wanted: truncated toward zero, saturating at the
// ends of the 32-bit range; NaN gives 0.
inline std::int32_t truncate(double f) {
    if (std::isnan(f)) return 0;
    if (f >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (f <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(f);
}

// The code checks of a handler: one int, one float (each given or 0 when
// optional), one number of either kind.
inline bool is_int_code(Code c) { return c == INT || c == OPT_INT; }
inline bool is_float_code(Code c) { return c == FLOAT || c == OPT_FLOAT; }
inline bool is_number_code(Code c) { return is_int_code(c) || is_float_code(c); }
inline bool is_optional(Code c) { return c == OPT_INT || c == OPT_FLOAT; }

// Why a call was not made; the index of the argument concerned beside it.
enum class Refusal {
    none,
    missing,       // a required number is not there
    not_a_number,  // the atom is a symbol or of no type
    not_sendable,  // the code is ASSIST, or one no host knows
    bad_code,      // a creation code that takes no argument of its own
    too_many_codes,
};

// One argument read for a numeric code: the int and the double it gives.
struct Arg {
    std::int32_t i = 0;
    double f = 0;
};

// Reads the argument at `index` for a numeric code; a missing optional one is 0.
inline Refusal read_arg(Code code, const Atom* atoms, int count, int index, Arg& out) {
    if (index >= count) return is_optional(code) ? Refusal::none : Refusal::missing;
    const Atom& a = atoms[index];
    switch (atom_type(&a)) {
    case ATOM_INT:
        out.i = atom_int(&a);
        out.f = out.i;
        return Refusal::none;
    case ATOM_FLOAT:
        out.f = atom_float(&a);
        out.i = truncate(out.f);
        return Refusal::none;
    default: return Refusal::not_a_number;
    }
}

// Calls a message handler bound with `code`: a number read from the first
// atom, the whole list, or nothing.
inline Refusal message(Method fn, Code code, Object* o, Symbol* selector, const Atom* atoms, short count) {
    if (is_float_code(code) || is_int_code(code)) {
        Arg arg;
        if (const Refusal r = read_arg(code, atoms, count, 0, arg); r != Refusal::none) return r;
        if (is_float_code(code))
            reinterpret_cast<FloatFn>(fn)(o, arg.f);
        else
            reinterpret_cast<IntFn>(fn)(o, arg.i);
    } else if (code == LIST) {
        reinterpret_cast<ListFn>(fn)(o, selector, count, const_cast<Atom*>(atoms));
    } else if (code == END) {
        reinterpret_cast<BangFn>(fn)(o);
    } else {
        return Refusal::not_sendable;
    }
    return Refusal::none;
}

// Calls a value message's handler with a number that is no atom: a float
// handler gets the double as it is, an int handler truncated. False for a
// code that takes no single number.
inline bool value(Method fn, Code code, Object* o, double v) {
    if (is_float_code(code))
        reinterpret_cast<FloatFn>(fn)(o, v);
    else if (is_int_code(code))
        reinterpret_cast<IntFn>(fn)(o, truncate(v));
    else
        return false;
    return true;
}

template <class... A>
Object* make(Method fn, A... a) {
    return reinterpret_cast<Object* (*)(A...)>(fn)(a...);
}

// Calls a creation function with what its codes ask for: the name and the
// whole list for LIST, else up to two numbers. `made` is what the function
// returned; `at` the index of the argument or code refused.
inline Refusal create(Method fn, std::span<const Code> codes, Symbol* name, const Atom* atoms, short count,
                      Object*& made, int& at) {
    made = nullptr;
    at = 0;
    if (codes.size() == 1 && codes[0] == LIST) {
        made = make(fn, name, count, const_cast<Atom*>(atoms));
        return Refusal::none;
    }
    if (codes.empty()) {
        made = make(fn);
        return Refusal::none;
    }
    if (codes.size() > 2) return Refusal::too_many_codes;
    Arg a[2];
    for (std::size_t k = 0; k < codes.size(); ++k) {
        at = static_cast<int>(k);
        if (!is_int_code(codes[k]) && !is_float_code(codes[k])) return Refusal::bad_code;
        if (const Refusal r = read_arg(codes[k], atoms, count, at, a[k]); r != Refusal::none) return r;
    }
    const bool i0 = is_int_code(codes[0]);
    if (codes.size() == 1) {
        made = i0 ? make(fn, a[0].i) : make(fn, a[0].f);
        return Refusal::none;
    }
    const bool i1 = is_int_code(codes[1]);
    if (i0)
        made = i1 ? make(fn, a[0].i, a[1].i) : make(fn, a[0].i, a[1].f);
    else
        made = i1 ? make(fn, a[0].f, a[1].i) : make(fn, a[0].f, a[1].f);
    return Refusal::none;
}

}  // namespace vt::call
