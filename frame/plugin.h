// The object interface: every operation a plug-in calls, the argument codes
// and the atom. A host implements these functions; plug-ins link against it.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

// The plug-in entry point is exported under this attribute; an adapter to
// another host may define it otherwise before including this header.
#ifndef VT_EXPORT
#define VT_EXPORT __attribute__((visibility("default")))
#endif

// The version of this interface. It changes whenever a plug-in built against
// one version would not work in a host of another; a host loads only
// plug-ins of its own version. (A test defines it to build a plug-in of
// another version.) 2: the outlet's function is called from the object.
#ifndef VT_INTERFACE_VERSION
#define VT_INTERFACE_VERSION 2
#endif

// Every plug-in exports the version it was built against: each source that
// includes this header emits this function, and the linker keeps one. (A
// function, because an inline variable would be one object in the whole
// process, the first plug-in's.)
extern "C" {
[[gnu::used]] VT_EXPORT inline std::uint32_t vt_interface_version() { return VT_INTERFACE_VERSION; }
}

namespace vt {

struct Class;   // owned by the host
struct Symbol;  // an interned selector, owned by the host

// The host header at the start of every instance record. Objects never touch it.
struct Object {
    Class* cls;
    void* host;
};

// An outlet, made and filled in by the host; objects only hand it to
// outlet_float() and outlet_int(). Those call the host's function for the
// outlet directly, so that a value sent costs one call from the object to
// wherever the host sends it, and none where it goes nowhere (a null function).
struct Outlet {
    void (*send_float)(void* context, Object* owner, int index, double value);
    void (*send_int)(void* context, Object* owner, int index, std::int32_t value);
    void* context;
    Object* owner;
    int index;  // 0 for the leftmost
};

// Any handler, stored type-erased; the host calls it back with the signature
// its argument code implies (see Code).
using Method = void (*)();

// Argument codes for setup() and addmess().
enum Code : short {
    END = 0,        // closes a list of codes
    INT = 1,        // int32_t, required
    FLOAT = 2,      // double, required
    OPT_INT = 5,    // int32_t, 0 when left out
    OPT_FLOAT = 6,  // double, 0 when left out
    LIST = 8,       // (Symbol* selector, short count, Atom* atoms)
    ASSIST = 9,     // (void* ignored, long message, long index, char* buffer)
};

// Help-text requests and the size of the buffer the host hands to them.
enum : long { ASSIST_INLET = 1, ASSIST_OUTLET = 2 };
constexpr std::size_t ASSIST_SIZE = 256;

// An atom: 6 packed bytes, a 16-bit type then a 4-byte value. Read and written
// byte-wise so that no access is misaligned.
enum AtomType : short { ATOM_NONE = 0, ATOM_INT = 1, ATOM_FLOAT = 2, ATOM_SYMBOL = 3 };

struct Atom {
    unsigned char bytes[6];
};
static_assert(sizeof(Atom) == 6, "an atom is 6 bytes");

inline short atom_type(const Atom* a) {
    short t;
    std::memcpy(&t, a->bytes, 2);
    return t;
}
inline std::int32_t atom_int(const Atom* a) {
    std::int32_t v;
    std::memcpy(&v, a->bytes + 2, 4);
    return v;
}
inline float atom_float(const Atom* a) {
    float v;
    std::memcpy(&v, a->bytes + 2, 4);
    return v;
}
// A symbol atom holds a 32-bit symbol number that the host resolves.
inline std::uint32_t atom_symbol(const Atom* a) {
    std::uint32_t v;
    std::memcpy(&v, a->bytes + 2, 4);
    return v;
}
inline void atom_store(Atom* a, short type, const void* value4) {
    std::memcpy(a->bytes, &type, 2);
    std::memcpy(a->bytes + 2, value4, 4);
}
inline void atom_set_int(Atom* a, std::int32_t v) { atom_store(a, ATOM_INT, &v); }
inline void atom_set_float(Atom* a, float v) { atom_store(a, ATOM_FLOAT, &v); }
inline void atom_set_symbol(Atom* a, std::uint32_t id) { atom_store(a, ATOM_SYMBOL, &id); }

// Registration. setup() comes first in a plug-in's main and makes the class
// that the following add*() calls bind to; it stores the handle in *slot.
void setup(Class** slot, Method create, Method free, std::size_t size,
           std::initializer_list<Code> creation_codes);
void addbang(Method handler);   // (Object*)
void addint(Method handler);    // (Object*, int32_t)
void addfloat(Method handler);  // (Object*, double)
void addmess(Method handler, const char* selector, Code code);

// The block path, optional (frame.h's add_bang() binds it beside the bang):
// n bangs in one call, each sending its values into buffers instead of the
// outlets, outlet j's value of bang i into values[j][i], and, unless
// samples is null, its sample (frame.h's sample_of()) into samples[j][i].
// Returns whether every value rounds to a finite float. With samples, the
// values are those of the last block_history bangs only, unless it returns
// false. Audio hosts step an instance through it a block at a time; without
// it they bang n times. Weak, so that a plug-in that binds one still loads
// in a host of this version that does not know it (addblock is then null,
// and not called); plug-ins that bind none load in every host of this
// version.
constexpr int block_history = 4;
using Block = bool (*)(Object* instance, int n, double* const* values, float* const* samples);
[[gnu::weak]] void addblock(Block handler);
// The block path over many instances of the class at once, optional and
// weak as addblock (frame.h's add_bang() binds both): n bangs of each of
// count instances, stepped side by side so that their steps overlap, with
// no outlet called. Instance k's outlet j's value of bang i goes to
// values[k][j][i * stride]; stride 0 keeps only each outlet's last value.
// Every instance ends where n bangs of it would leave it.
using Blocks = void (*)(Object* const* instances, int count, long n, double* const* const* values, long stride);
[[gnu::weak]] void addblocks(Blocks handler);

// The class's values, said once in its table (table.h), for the host's
// tools: plain data that the host copies. Called once after the handlers
// are bound. Weak, as addblock: a host that does not know it loads the
// plug-in all the same, and a plug-in that does not call it gives the
// tools its values in its class data instead.
enum : unsigned {
    PARAM_INT = 1,        // an integer field; its message takes an int
    PARAM_INIT = 2,       // it has an init copy, which set writes and reset restores
    PARAM_SETS_INIT = 4,  // its message sets the init copy too
    PARAM_TIME = 8,       // the time one bang stands for
    PARAM_CLOCK = 16,     // the time step only advances a clock that the outlets do not send
    PARAM_INLET = 32,     // numbers at the inlet set it: a float as it is, an int n as n × 0.01
};
struct Parameter {
    const char* name;      // as set's positions, sliders and sweeps name it
    const char* selector;  // its value message, nullptr for none
    const char* about;     // what it is, in a few words; nullptr for none
    double value;          // its default
    double lo, hi, step;   // the range and step of a slider over it; step 0 for none
    int position;          // its place in set, -1 for none
    int outlet;            // the outlet that sends it, -1 for none
    unsigned flags;        // PARAM_*
};
[[gnu::weak]] void addparameters(const Parameter* parameters, int count);

// The tangent map, optional (table.h binds it for a class whose bang is a
// step over a record that is a template over its number type): fn(instance,
// state, jacobian, next) writes the Jacobian of one step at the instance's
// state, dimension x dimension, row i the derivatives of outlet i's next
// value by each outlet's value now, row after row; and, unless next is
// null, the outlets' next values. With state not null, the step starts from
// the outlets' values there instead (the rest of the record as it is). It
// leaves the instance as it was, and returns
// TANGENT_KINK when the step branched on, folded or rounded a value that
// depends on the state: the derivative is then that of the branch taken,
// one-sided at a kink. Weak, as addblock.
enum : unsigned { TANGENT_KINK = 1 };
using Tangent = unsigned (*)(Object* instance, const double* state, double* jacobian, double* next);
[[gnu::weak]] void addtangent(Tangent fn, int dimension);
// The calling thread's count of the kinks a tangent met (frame/dual.h), kept
// by the host so that a plug-in holds no thread-local storage of its own.
// Weak: without it a plug-in counts in a plain variable, as for one thread.
[[gnu::weak]] unsigned* tangent_kinks();

// Instances and outlets. newobject() returns a zeroed record of the class's
// size with its header filled in. Each new outlet goes to the left of those
// made before it: the outlet made last is outlet 0.
Object* newobject(Class* cls);
Outlet* floatout(Object* owner);
Outlet* intout(Object* owner);
inline void outlet_float(Outlet* o, double value) {
    if (o->send_float) o->send_float(o->context, o->owner, o->index, value);
}
inline void outlet_int(Outlet* o, std::int32_t value) {
    if (o->send_int) o->send_int(o->context, o->owner, o->index, value);
}

// One line on the host console, printf-style.
void post(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Called by a free function before the host releases the instance.
void notify_free(Object* instance);

}  // namespace vt
