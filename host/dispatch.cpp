// Message dispatch by argument code, and creation from creation atoms.
#include <algorithm>
#include <cmath>
#include <limits>

#include "internal.h"

namespace vt::host {
namespace {

using BangFn = void (*)(Object*);
using IntFn = void (*)(Object*, std::int32_t);
using FloatFn = void (*)(Object*, double);
using ListFn = void (*)(Object*, Symbol*, short, Atom*);

// A float where an int is wanted: truncated toward zero, saturating at the
// ends of the 32-bit range; NaN gives 0.
std::int32_t truncate(double f) {
    if (std::isnan(f)) return 0;
    if (f >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (f <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(f);
}

bool is_int_code(Code c) { return c == INT || c == OPT_INT; }
bool is_float_code(Code c) { return c == FLOAT || c == OPT_FLOAT; }
bool is_optional(Code c) { return c == OPT_INT || c == OPT_FLOAT; }

// One converted argument.
struct Arg {
    std::int32_t i = 0;
    double f = 0;
};

// Reads the argument at `index` for a numeric code; false when it is
// missing (and required) or not a number. why_not() says which.
bool read_arg(Code code, const Atom* atoms, short count, int index, Arg& out) {
    if (index >= count) return is_optional(code);
    const Atom& a = atoms[index];
    switch (atom_type(&a)) {
    case ATOM_INT:
        out.i = atom_int(&a);
        out.f = out.i;
        return true;
    case ATOM_FLOAT:
        out.f = atom_float(&a);
        out.i = truncate(out.f);
        return true;
    default: return false;
    }
}

std::string why_not(const Atom* atoms, short count, int index) {
    if (index >= count) return "needs a number as argument " + std::to_string(index + 1);
    return "argument " + std::to_string(index + 1) + " must be a number, not " +
           clipped(atom_text(atoms[index]));
}

ClassRecord* def(const Object* o) { return &record_of(o); }

// The message of a refusal, each text clipped and the whole cut at about 200 bytes.
std::string quoted(Symbol* selector, const Atom* atoms, short count) {
    std::string s = "\"";
    if (selector) s += clipped(selector->name);
    for (short k = 0; k < count; ++k) {
        if (k > 0 || selector) s += ' ';
        if (s.size() > 200) {
            s += "... (" + std::to_string(count) + " atoms)";
            break;
        }
        s += clipped(atom_text(atoms[k]));
    }
    return s + "\"";
}

// The refusals: cold, and building their text themselves, so that the
// dispatch's fast paths stay small.
#define VT_COLD [[gnu::cold, gnu::noinline]]
VT_COLD bool refuse(std::string& error, std::string text) {
    error = std::move(text);
    return false;
}
VT_COLD bool refuse_message(const ClassRecord* cls, Symbol* selector, const Atom* atoms, short count,
                            const std::string& why, std::string& error) {
    return refuse(error, cls->name + ": " + quoted(selector, atoms, count) + ": " + why);
}
VT_COLD bool no_bang(const ClassRecord* cls, std::string& error) {
    return refuse(error, cls->name + ": no method for \"bang\"");
}
VT_COLD bool no_number(const ClassRecord* cls, const std::string& text, std::string& error) {
    return refuse(error, cls->name + ": \"" + text + "\": no method for a number");
}
VT_COLD bool no_float(const ClassRecord* cls, double f, std::string& error) {
    Atom a;
    atom_set_float(&a, static_cast<float>(f));
    return no_number(cls, atom_text(a), error);
}
VT_COLD bool no_method(const ClassRecord* cls, Symbol* selector, const Atom* atoms, short count,
                       std::string& error) {
    return refuse_message(cls, selector, atoms, count, "no method for \"" + clipped(selector->name) + "\"",
                          error);
}
VT_COLD bool bad_argument(const ClassRecord* cls, Symbol* selector, const Atom* atoms, short count,
                          std::string& error) {
    return refuse_message(cls, selector, atoms, count, why_not(atoms, count, 0), error);
}
VT_COLD bool not_sendable(const ClassRecord* cls, const Handler* h, std::string& error) {
    const char* why =
        h->code == ASSIST ? "is sent only by the host" : "is bound with an unknown argument code";
    return refuse(error, cls->name + ": \"" + h->selector->name + "\" " + why);
}
VT_COLD bool no_list(const Object* o, const Message& m, std::string& error) {
    return refuse_message(def(o), nullptr, m.atoms.data(), static_cast<short>(m.atoms.size()),
                          "a list is not understood", error);
}
#undef VT_COLD

}  // namespace

bool refuse_bang(Object* o, std::string& error) { return no_bang(def(o), error); }

bool too_long(const Object* o, std::size_t count, std::string& error) {
    return refuse(error, def(o)->name + ": a message of " + std::to_string(count) +
                             " atoms is too long (32767 at the most)");
}

bool send_int(Object* o, std::int32_t n, std::string& error) {
    const ClassRecord* cls = def(o);
    if (cls->int_)
        reinterpret_cast<IntFn>(cls->int_)(o, n);
    else if (cls->float_)
        reinterpret_cast<FloatFn>(cls->float_)(o, static_cast<double>(n));
    else [[unlikely]]
        return no_number(cls, std::to_string(n), error);
    return true;
}

bool send_float(Object* o, double f, std::string& error) {
    const ClassRecord* cls = def(o);
    if (cls->float_)
        reinterpret_cast<FloatFn>(cls->float_)(o, f);
    else if (cls->int_)
        reinterpret_cast<IntFn>(cls->int_)(o, truncate(f));
    else [[unlikely]]
        return no_float(cls, f, error);
    return true;
}

bool send_message(Object* o, Symbol* selector, const Atom* atoms, short count, std::string& error) {
    const ClassRecord* cls = def(o);
    const Handler* h = lookup(*cls, selector);
    if (!h) [[unlikely]]
        return no_method(cls, selector, atoms, count, error);
    const Code code = h->code;
    Arg arg;
    if (is_float_code(code) || is_int_code(code)) {
        if (!read_arg(code, atoms, count, 0, arg)) [[unlikely]]
            return bad_argument(cls, selector, atoms, count, error);
        if (is_float_code(code))
            reinterpret_cast<FloatFn>(h->fn)(o, arg.f);
        else
            reinterpret_cast<IntFn>(h->fn)(o, arg.i);
    } else if (code == LIST) {
        reinterpret_cast<ListFn>(h->fn)(o, selector, count, const_cast<Atom*>(atoms));
    } else if (code == END) {
        reinterpret_cast<BangFn>(h->fn)(o);
    } else [[unlikely]] {
        return not_sendable(cls, h, error);
    }
    return true;
}

bool send_value(Object* o, Symbol* selector, double value, std::string& error) {
    const ClassRecord* cls = def(o);
    const Handler* h = lookup(*cls, selector);
    if (!h) return no_method(cls, selector, nullptr, 0, error);
    if (is_float_code(h->code))
        reinterpret_cast<FloatFn>(h->fn)(o, value);
    else if (is_int_code(h->code))
        reinterpret_cast<IntFn>(h->fn)(o, truncate(value));
    else
        return refuse(error, cls->name + ": \"" + selector->name + "\" takes no single number");
    return true;
}

bool deliver_any(Object* o, const Message& m, std::string& error) {
    // A handler gets a 16-bit count: a longer message is refused, not cut.
    if (m.atoms.size() > 32767) [[unlikely]]
        return too_long(o, m.atoms.size(), error);
    using Kind = Message::Kind;
    if (m.kind == Kind::bang) return send_bang(o, error);
    if (m.kind == Kind::message)
        return send_message(o, m.selector, m.atoms.data(), static_cast<short>(m.atoms.size()), error);
    if (m.kind == Kind::float_) return send_float(o, m.f, error);
    if (m.kind == Kind::int_) return send_int(o, m.i, error);
    if (m.kind == Kind::list) return no_list(o, m, error);
    return true;  // nothing to deliver
}

Object* create(ClassDef& public_cls, const std::vector<Atom>& atoms, const OutputSink& sink,
               std::string& error) {
    ClassRecord& cls = record(public_cls);
    if (!cls.create) {
        error = cls.name + ": the class has no creation function";
        return nullptr;
    }
    // The codes read what they read; the atoms past them are ignored, however
    // many, and a list takes what a 16-bit count holds.
    const short count = static_cast<short>(std::min<std::size_t>(atoms.size(), 32767));
    const std::vector<Code>& codes = cls.creation_codes;
    Object* o = nullptr;
    if (codes.size() == 1 && codes[0] == LIST) {
        o = reinterpret_cast<Object* (*)(Symbol*, short, Atom*)>(cls.create)(intern(cls.name), count,
                                                                             const_cast<Atom*>(atoms.data()));
    } else if (codes.empty()) {
        o = reinterpret_cast<Object* (*)()>(cls.create)();
    } else if (codes.size() <= 2) {
        Arg args[2];
        for (std::size_t k = 0; k < codes.size(); ++k) {
            if (!is_int_code(codes[k]) && !is_float_code(codes[k])) {
                error = cls.name + ": unsupported creation code " + std::to_string(codes[k]);
                return nullptr;
            }
            if (!read_arg(codes[k], atoms.data(), count, static_cast<int>(k), args[k])) {
                error = cls.name + ": creation " + why_not(atoms.data(), count, static_cast<int>(k));
                return nullptr;
            }
        }
        const bool i0 = is_int_code(codes[0]);
        if (codes.size() == 1) {
            o = i0 ? reinterpret_cast<Object* (*)(std::int32_t)>(cls.create)(args[0].i)
                   : reinterpret_cast<Object* (*)(double)>(cls.create)(args[0].f);
        } else {
            const bool i1 = is_int_code(codes[1]);
            if (i0 && i1)
                o = reinterpret_cast<Object* (*)(std::int32_t, std::int32_t)>(cls.create)(args[0].i,
                                                                                          args[1].i);
            else if (i0)
                o = reinterpret_cast<Object* (*)(std::int32_t, double)>(cls.create)(args[0].i, args[1].f);
            else if (i1)
                o = reinterpret_cast<Object* (*)(double, std::int32_t)>(cls.create)(args[0].f, args[1].i);
            else
                o = reinterpret_cast<Object* (*)(double, double)>(cls.create)(args[0].f, args[1].f);
        }
    } else {
        error = cls.name + ": unsupported creation codes";
        return nullptr;
    }
    if (!o) {
        error = cls.name + ": the creation function made no instance";
        return nullptr;
    }
    set_sink(o, sink);
    return o;
}

}  // namespace vt::host
