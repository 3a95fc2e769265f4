// Message dispatch by argument code, through the call layer, and creation
// from creation atoms; the refusals in our host's words.
#include <algorithm>

#include "call.h"
#include "internal.h"

namespace vt::host {
namespace {

using call::FloatFn;
using call::IntFn;
using call::Refusal;

// Tells the two argument refusals apart with the test read_arg uses: an index at or past the count
// is a missing atom, otherwise the atom is there but is no number. Indices count from 0 and the
// text from 1, so index 1 with a count of 1 gives "needs a number as argument 2".
std::string why_not(const Atom* atoms, short count, int index) {
    if (index >= count) return "needs a number as argument " + std::to_string(index + 1);
    return "argument " + std::to_string(index + 1) + " must be a number, not " +
           clipped(atom_text(atoms[index]));
}

ClassRecord* def(const Object* o) { return &record_of(o); }

// The message of a refusal, each text clipped and the whole cut at about 200 bytes.
std::string quoted(Symbol* selector, const Atom* atoms, short count) {
    std::string s = "\"";
    // no_list passes a null selector, since a bare list has none; the text then starts with the
    // first atom.
    if (selector) s += clipped(selector->name);
    for (short k = 0; k < count; ++k) {
        if (k > 0 || selector) s += ' ';
        // Tested before an atom is added, so the text can pass 200 bytes by one clipped atom. The
        // number shown is that of all the atoms, not of those left out.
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
// Returns false so that a caller can set the error and leave in one return statement.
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
// The number goes through an atom so that it reads as atoms do in the other refusals. The
// narrowing to float touches only this text, never a value handed to a handler.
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
// Index 0 is enough: call::message reads no atom but the first for a numeric code.
VT_COLD bool bad_argument(const ClassRecord* cls, Symbol* selector, const Atom* atoms, short count,
                          std::string& error) {
    return refuse_message(cls, selector, atoms, count, why_not(atoms, count, 0), error);
}
// Reached only when call::message found the code to be neither numeric, LIST nor END, so what is
// left is ASSIST or an unknown code.
VT_COLD bool not_sendable(const ClassRecord* cls, const Handler* h, std::string& error) {
    const char* why =
        h->code == ASSIST ? "is sent only by the host" : "is bound with an unknown argument code";
    return refuse(error, cls->name + ": \"" + h->selector->name + "\" " + why);
}
// The cast to short holds because deliver_any, which calls this, has already refused more than
// 32767 atoms.
VT_COLD bool no_list(const Object* o, const Message& m, std::string& error) {
    return refuse_message(def(o), nullptr, m.atoms.data(), static_cast<short>(m.atoms.size()),
                          "a list is not understood", error);
}
#undef VT_COLD

}  // namespace

bool refuse_bang(Object* o, std::string& error) { return no_bang(def(o), error); }

bool refuse(Object* o, const Message& m, const std::string& why, std::string& error) {
    // Clamped before the cast, as the count only serves the quoted text: 40000 atoms cast straight
    // to short would come out negative, and quoted would show none of them.
    const short count = static_cast<short>(std::min<std::size_t>(m.atoms.size(), 32767));
    return refuse_message(def(o), m.selector, m.atoms.data(), count, why, error);
}

// Takes the count as size_t so that the message can give the real length, which a short could not
// hold.
bool too_long(const Object* o, std::size_t count, std::string& error) {
    return refuse(error, def(o)->name + ": a message of " + std::to_string(count) +
                             " atoms is too long (32767 at the most)");
}

// The int handler comes first and the float handler stands in for it. That loses nothing, as a
// double holds each 32-bit integer exactly.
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

// Mirrors send_int with the float handler first. The fallback to an int handler does lose the
// fraction: 2.7 arrives as 2, -2.7 as -2 and NaN as 0.
bool send_float(Object* o, double f, std::string& error) {
    const ClassRecord* cls = def(o);
    if (cls->float_)
        reinterpret_cast<FloatFn>(cls->float_)(o, f);
    else if (cls->int_)
        reinterpret_cast<IntFn>(cls->int_)(o, call::truncate(f));
    else [[unlikely]]
        return no_float(cls, f, error);
    return true;
}

// The handler runs inside call::message, and error is written only on a refusal, so a true result
// leaves the caller's text as it was.
bool send_message(Object* o, Symbol* selector, const Atom* atoms, short count, std::string& error) {
    const ClassRecord* cls = def(o);
    const Handler* h = lookup(*cls, selector);
    if (!h) [[unlikely]]
        return no_method(cls, selector, atoms, count, error);
    const Refusal r = call::message(h->fn, h->code, o, selector, atoms, count);
    if (r == Refusal::none) [[likely]]
        return true;
    // With this case gone, only a missing or non-numeric first atom remains, which is what
    // bad_argument words.
    if (r == Refusal::not_sendable) return not_sendable(cls, h, error);
    return bad_argument(cls, selector, atoms, count, error);
}

// Hands over a double without building an atom. Handlers bound with LIST or END are refused here,
// though send_message would call them.
bool send_value(Object* o, Symbol* selector, double value, std::string& error) {
    const ClassRecord* cls = def(o);
    const Handler* h = lookup(*cls, selector);
    // Null atoms are fine with a count of 0, as quoted then reads none.
    if (!h) return no_method(cls, selector, nullptr, 0, error);
    if (!call::value(h->fn, h->code, o, value))
        return refuse(error, cls->name + ": \"" + selector->name + "\" takes no single number");
    return true;
}

bool deliver_any(Object* o, const Message& m, std::string& error) {
    // A handler gets a 16-bit count: a longer message is refused, not cut.
    if (m.atoms.size() > 32767) [[unlikely]]
        return too_long(o, m.atoms.size(), error);
    using Kind = Message::Kind;
    // The length test above comes before any branch, since the message and list branches narrow
    // the size to short.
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
    // Both are filled in by call::create: the instance made, and the position of whatever it
    // refused.
    Object* o = nullptr;
    int at = 0;
    switch (call::create(cls.create, cls.creation_codes, intern(cls.name), atoms.data(), count, o, at)) {
    case Refusal::none: break;
    case Refusal::bad_code:
        // Here the position picks a creation code; in the default case below it picks an argument.
        // One number serves both because code k reads atom k. With codes INT and FLOAT and the
        // single atom 5, it is 1, and the text asks for a number as argument 2.
        error = cls.name + ": unsupported creation code " + std::to_string(cls.creation_codes[at]);
        return nullptr;
    case Refusal::too_many_codes: error = cls.name + ": unsupported creation codes"; return nullptr;
    default: error = cls.name + ": creation " + why_not(atoms.data(), count, at); return nullptr;
    }
    // Refusal::none says only that the function was called; it may still have returned null.
    if (!o) {
        error = cls.name + ": the creation function made no instance";
        return nullptr;
    }
    // The sink is attached to the instance, so this can only follow the creation function's
    // return.
    set_sink(o, sink);
    return o;
}

}  // namespace vt::host
