// The host interface on Pd's API. Each external holds one class. A Pd
// instance is a small box, a t_object and a pointer to the object's own
// record. Pd's 32-bit floats and atoms become our atoms, and the call layer
// (host/call.h) calls each handler with what its argument code promises.
#include <m_pd.h>

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "../frame/plugin.h"
#include "../host/call.h"
#include "../host/embed.h"
#include "entry.h"
#include "signal.h"

static_assert(sizeof(t_float) == 4, "the adapter is built for Pd's 32-bit floats");

namespace vt {

struct Class {
    struct Message {
        t_symbol* selector;
        Code code;
        Method fn;
    };
    t_class* pd = nullptr;
    const char* name = nullptr;
    Method create = nullptr, free = nullptr;
    std::size_t size = 0;
    std::vector<Code> creation_codes;
    Method bang = nullptr, int_ = nullptr, float_ = nullptr;
    Block block = nullptr;
    std::vector<Message> messages;
};

namespace {

using call::BangFn;
using call::FloatFn;
using call::IntFn;
using call::Refusal;

struct Box;

// An outlet (plugin.h) with Pd's outlet behind it; the outlet is its own context.
struct PdOutlet {
    Outlet outlet;
    t_outlet* pd;        // made once the creation function has returned
    PdOutlet* previous;  // the outlet asked for before this one
};

struct Box {
    t_object ob;
    Object* record;
    PdOutlet* last;  // the outlet asked for last: Pd's leftmost
    void* signal;    // a signal external's state
};

Class the_class;           // the one class of this external
const char* loading_name;  // set while the plug-in's main runs
Box* creating;             // the box whose creation function runs
const pd::Signal* signal;  // set in a signal external

// ---- numbers ------------------------------------------------------------------

// A whole number within 32 bits, as an int (Pd has no ints of its own).
bool whole(t_float f, std::int32_t& out) {
    if (!(f >= -2147483648.0f && f < 2147483648.0f) || std::trunc(f) != f) return false;
    out = static_cast<std::int32_t>(f);
    return true;
}

// A double as Pd's float, rounded to nearest; past the float range it gives
// the largest float or an infinity, as IEEE rounding does.
t_float to_pd(double v) {
    if (std::isfinite(v) && std::fabs(v) > FLT_MAX) {
        const double big = std::fabs(v) >= 0x1.ffffffp127 ? static_cast<double>(INFINITY) : FLT_MAX;
        return static_cast<t_float>(std::copysign(big, v));
    }
    return static_cast<t_float>(v);
}

// What an outlet does with a value: Pd's outlet sends it as a float; in a
// signal external the signal side's sink takes it.
void send_to_pd(void* outlet, Object*, int, double v) {
    ::outlet_float(static_cast<PdOutlet*>(outlet)->pd, to_pd(v));
}
void send_to_pd_int(void* outlet, Object*, int, std::int32_t v) {
    ::outlet_float(static_cast<PdOutlet*>(outlet)->pd, static_cast<t_float>(v));
}

// Symbols in our atoms carry a number; this table gives each Pd symbol one,
// in the order they are first seen.
std::uint32_t symbol_number(t_symbol* s) {
    static std::unordered_map<t_symbol*, std::uint32_t> numbers;
    return numbers.try_emplace(s, static_cast<std::uint32_t>(numbers.size())).first->second;
}

// Pd atoms as ours: whole numbers as ints, other numbers as floats, symbols
// as symbols, anything else as an atom of no type. Up to a few atoms stay
// on the stack.
struct Atoms {
    Atom small[4];
    std::vector<Atom> large;
    Atom* data = small;
    short count = 0;
    // False for a list longer than a 16-bit count holds.
    bool convert(int argc, const t_atom* argv);
};

bool Atoms::convert(int argc, const t_atom* argv) {
    if (argc > 32767) return false;
    if (argc > 4) {
        large.resize(static_cast<std::size_t>(argc));
        data = large.data();
    }
    count = static_cast<short>(argc);
    for (int k = 0; k < argc; ++k) {
        Atom& a = data[k];
        std::int32_t n;
        if (argv[k].a_type == A_FLOAT) {
            const t_float f = argv[k].a_w.w_float;
            if (whole(f, n))
                atom_set_int(&a, n);
            else
                atom_set_float(&a, f);
        } else if (argv[k].a_type == A_SYMBOL) {
            atom_set_symbol(&a, symbol_number(argv[k].a_w.w_symbol));
        } else {
            n = 0;
            atom_store(&a, ATOM_NONE, &n);
        }
    }
    return true;
}

// Why Pd's atoms could not be read for a handler's code.
const char* why_not(Refusal r) {
    switch (r) {
    case Refusal::missing: return "needs a number";
    case Refusal::not_a_number: return "takes a number, not a symbol";
    case Refusal::bad_code: return "has an unsupported code";
    default: return "is bound with an unknown argument code";
    }
}

// ---- the wrappers Pd calls ---------------------------------------------------------

void box_bang(Box* b) {
    if (the_class.bang)
        reinterpret_cast<BangFn>(the_class.bang)(b->record);
    else
        pd_error(b, "%s: no method for bang", the_class.name);
}

// A whole number goes to the int handler where there is one; any other to
// the float handler, or truncated to the int handler when there is none.
void box_float(Box* b, t_floatarg f) {
    std::int32_t n;
    if (the_class.int_ && whole(f, n))
        reinterpret_cast<IntFn>(the_class.int_)(b->record, n);
    else if (the_class.float_)
        reinterpret_cast<FloatFn>(the_class.float_)(b->record, static_cast<double>(f));
    else
        reinterpret_cast<IntFn>(the_class.int_)(b->record, call::truncate(f));
}

// As in our host, a list of several atoms is not a message the objects know.
void box_list(Box* b, t_symbol*, int argc, t_atom* argv) {
    // A float reaches this too where the class binds no number handler.
    if (argc == 0)
        box_bang(b);
    else if (argc > 1 || argv[0].a_type != A_FLOAT)
        pd_error(b, "%s: a list is not understood", the_class.name);
    else if (the_class.int_ || the_class.float_)
        box_float(b, argv[0].a_w.w_float);
    else
        pd_error(b, "%s: no method for a number", the_class.name);
}

void box_message(Box* b, t_symbol* s, int argc, t_atom* argv) {
    const Class::Message* m = nullptr;
    for (const Class::Message& each : the_class.messages) {
        if (each.selector == s) {
            m = &each;
            break;
        }
    }
    if (!m) return;
    // A number takes the first atom only; a list takes them all.
    Atoms atoms;
    if (!atoms.convert(m->code == LIST ? argc : std::min(argc, 1), argv)) {
        pd_error(b, "%s: %s: too many atoms", the_class.name, s->s_name);
        return;
    }
    const Refusal r =
        call::message(m->fn, m->code, b->record, reinterpret_cast<Symbol*>(s), atoms.data, atoms.count);
    if (r != Refusal::none) pd_error(b, "%s: %s %s", the_class.name, s->s_name, why_not(r));
}

// Calls the creation function with the arguments its codes ask for. Errors
// name no box: a box whose creation fails is freed at once.
Object* create(t_symbol* s, int argc, t_atom* argv) {
    const Class& c = the_class;
    const std::vector<Code>& codes = c.creation_codes;
    const bool list = codes.size() == 1 && codes[0] == LIST;
    Atoms atoms;
    if (!atoms.convert(list ? argc : std::min<int>(argc, static_cast<int>(codes.size())), argv)) {
        pd_error(nullptr, "%s: too many creation arguments", c.name);
        return nullptr;
    }
    Object* made = nullptr;
    int at = 0;
    const Refusal r =
        call::create(c.create, codes, reinterpret_cast<Symbol*>(s), atoms.data, atoms.count, made, at);
    if (r == Refusal::too_many_codes)
        pd_error(nullptr, "%s: unsupported creation codes", c.name);
    else if (r != Refusal::none)
        pd_error(nullptr, "%s: creation argument %d %s", c.name, at + 1, why_not(r));
    return made;
}

void box_free(Box* b) {
    if (signal && b->signal) signal->free(b->signal);
    if (b->record) {
        if (the_class.free) reinterpret_cast<BangFn>(the_class.free)(b->record);
        std::free(b->record);
        b->record = nullptr;
    }
    while (PdOutlet* k = b->last) {
        b->last = k->previous;
        delete k;
    }
}

// Pd's outlets are made after the creation function has asked for them, the
// last one asked for first: it is outlet 0, the leftmost, in both hosts.
void* box_new(t_symbol* s, int argc, t_atom* argv) {
    auto* b = reinterpret_cast<Box*>(pd_new(the_class.pd));
    creating = b;
    Object* o = create(s, argc, argv);
    creating = nullptr;
    if (!o || o != b->record) {
        if (o) pd_error(nullptr, "%s: the creation function made no instance of its own", the_class.name);
        pd_free(&b->ob.ob_pd);
        return nullptr;
    }
    int count = 0;
    for (PdOutlet* k = b->last; k; k = k->previous) {
        k->outlet.index = count++;
        if (!signal) {
            k->pd = outlet_new(&b->ob, &s_float);
            k->outlet.send_float = send_to_pd;
            k->outlet.send_int = send_to_pd_int;
        }
    }
    if (signal) {
        embed::Sink sink;
        if (!(b->signal = signal->made(&b->ob, count, sink))) {
            pd_free(&b->ob.ob_pd);
            return nullptr;
        }
        for (PdOutlet* k = b->last; k; k = k->previous) {
            k->outlet.send_float = sink.on_float;
            k->outlet.send_int = sink.on_int;
            k->outlet.context = sink.context;
        }
    }
    return b;
}

// A Pd class for the class registered so far, under its name; Pd also
// files it under the name it is being loaded by (such as vt/<class>).
t_class* new_pd_class() {
    const Class& c = the_class;
    t_class* pd =
        class_new(gensym(c.name), reinterpret_cast<t_newmethod>(reinterpret_cast<t_method>(box_new)),
                  reinterpret_cast<t_method>(box_free), sizeof(Box), CLASS_DEFAULT, A_GIMME, A_NULL);
    class_addlist(pd, box_list);
    if (signal) signal->setup(pd);
    if (c.bang) class_addbang(pd, box_bang);
    if (c.int_ || c.float_) class_addfloat(pd, box_float);
    for (const Class::Message& m : c.messages)
        class_addmethod(pd, reinterpret_cast<t_method>(box_message), m.selector, A_GIMME, A_NULL);
    return pd;
}

bool registering(const char* what) {
    if (the_class.pd) return true;
    ::post("vt: %s before setup is ignored", what);
    return false;
}

}  // namespace

// ---- the host interface ------------------------------------------------------------

void setup(Class** slot, Method create_fn, Method free_fn, std::size_t size,
           std::initializer_list<Code> codes) {
    Class& c = the_class;
    if (!loading_name || c.pd) {
        ::post("vt: setup outside a plug-in's first registration is ignored");
        return;
    }
    c.name = loading_name;
    c.create = create_fn;
    c.free = free_fn;
    c.size = size < sizeof(Object) ? sizeof(Object) : size;
    for (Code k : codes) {
        if (k == END) break;
        c.creation_codes.push_back(k);
    }
    c.pd = new_pd_class();
    if (slot) *slot = &c;
}

void addbang(Method fn) {
    if (!registering("addbang")) return;
    the_class.bang = fn;
    class_addbang(the_class.pd, box_bang);
}

void addblock(Block fn) {
    if (registering("addblock")) the_class.block = fn;
}

static void add_number(Method& slot, Method fn) {
    if (!registering("a number handler")) return;
    if (!the_class.int_ && !the_class.float_) class_addfloat(the_class.pd, box_float);
    slot = fn;
}
void addint(Method fn) { add_number(the_class.int_, fn); }
void addfloat(Method fn) { add_number(the_class.float_, fn); }

// Pd shows no help texts on hovering, so `assist` is not bound. A selector
// bound twice keeps its first handler, as in our host.
void addmess(Method fn, const char* selector, Code code) {
    if (!registering("addmess") || code == ASSIST || !selector) return;
    t_symbol* s = gensym(selector);
    for (const Class::Message& m : the_class.messages)
        if (m.selector == s) return;
    the_class.messages.push_back({s, code, fn});
    class_addmethod(the_class.pd, reinterpret_cast<t_method>(box_message), s, A_GIMME, A_NULL);
}

Object* newobject(Class* cls) {
    if (!creating || cls != &the_class || creating->record) {
        ::post("vt: newobject outside a creation function is refused");
        return nullptr;
    }
    auto* o = static_cast<Object*>(std::calloc(1, the_class.size));
    if (!o) return nullptr;
    o->cls = cls;
    o->host = creating;
    creating->record = o;
    return o;
}

// What the object sends before its box is made goes nowhere.
static Outlet* add_outlet(Object* owner) {
    auto* b = static_cast<Box*>(owner->host);
    auto* k = new PdOutlet{{nullptr, nullptr, nullptr, owner, 0}, nullptr, b->last};
    k->outlet.context = k;
    b->last = k;
    return &k->outlet;
}
Outlet* floatout(Object* owner) { return add_outlet(owner); }
Outlet* intout(Object* owner) { return add_outlet(owner); }

void post(const char* format, ...) {
    char line[MAXPDSTRING];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    ::post("%s", line);
}

// Pd releases the box itself once the free function has returned.
void notify_free(Object*) {}

// Pd calls the setup function again when the external is loaded under
// another name ([vt/<class>] after [<class>], say): the class is made again
// from what main registered, without running main a second time.
void pd::load(const char* name, int (*plugin_main)()) {
    if (the_class.pd) {
        the_class.pd = new_pd_class();
        return;
    }
    loading_name = name;
    plugin_main();
    loading_name = nullptr;
    if (!the_class.pd) ::post("vt: %s registered no class", name);
}

void pd::load(const char* name, int (*plugin_main)(), const Signal& s) {
    signal = &s;
    load(name, plugin_main);
}
void* pd::signal_state(t_object* box) { return reinterpret_cast<Box*>(box)->signal; }
pd::BangHandler pd::bang_handler() { return reinterpret_cast<BangHandler>(the_class.bang); }
Object* pd::record(t_object* box) { return reinterpret_cast<Box*>(box)->record; }
Block pd::block() { return the_class.block; }

}  // namespace vt
