// What every object shares: typed handler binding, the banner, the `set` rule
// over a table of positions, value messages generated from their field, and
// help texts from a table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

#include "dual.h"
#include "plugin.h"

#ifndef VT_BUILD_DATE
#define VT_BUILD_DATE __DATE__
#endif
#ifndef VT_BUILD_TIME
#define VT_BUILD_TIME __TIME__
#endif

namespace vt {

// ---- handler binding -------------------------------------------------------
// Handlers take their own record type; the host calls them with Object*.
// method<F>() gives the host a function of exactly the type it calls, which
// forwards to F. Every record starts with its vt::Object header.

template <auto F>
struct Thunk;
template <class R, class... A, void (*F)(R*, A...)>
struct Thunk<F> {
    static_assert(std::is_standard_layout_v<R>, "a record is a plain struct that starts with vt::Object");
    static void call(Object* o, A... a) { F(reinterpret_cast<R*>(o), a...); }
};
template <auto F>
Method method() {
    return reinterpret_cast<Method>(&Thunk<F>::call);
}

template <auto F>
struct Creator;
template <class R, class... A, R* (*F)(A...)>
struct Creator<F> {
    static Object* call(A... a) { return reinterpret_cast<Object*>(F(a...)); }
};
template <auto F>
Method creator() {
    return reinterpret_cast<Method>(&Creator<F>::call);
}

template <class R>
R* new_record(Class* cls) {
    return reinterpret_cast<R*>(newobject(cls));
}

// ---- the bang, once for messages and for audio ---------------------------------
// An object writes its bang once, as a generic lambda over its record and
// `out`, which takes each value with its outlet:
//
//     constexpr auto my_bang = [](My* x, auto& out) {
//         out(x->y_outlet, x->y);
//         out(x->x_outlet, x->x);
//         my_step(x);
//     };
//
// bang<my_bang> is the bang handler: out sends to the outlets. block<my_bang>
// is the block path (plugin.h): n bangs on a copy of the record, which the
// compiler keeps in registers, their values (and samples) into buffers, and
// the state written back once. add_bang<my_bang>() binds both. A bang takes the block
// path when it sends every outlet once and does nothing else the host sees
// (no post, nothing sent but its values); any other binds its bang alone,
// with addbang(), and audio hosts bang it once a step.

// Where a bang's values go: the outlets.
struct Outlets {
    void operator()(Outlet* o, double v) const { outlet_float(o, v); }
    void operator()(Outlet* o, std::int32_t v) const { outlet_int(o, v); }
};

// The tests below go without branches, on the bits of a float's magnitude,
// which order as the magnitudes do, NaN above infinity. (memcpy: not every
// C++ library we build with has std::bit_cast.)
inline std::uint32_t bits_of(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}
inline std::uint32_t magnitude_bits(float f) { return bits_of(f) & 0x7fffffffu; }

// Whether a value rounds to a finite float (false for NaN): at most FLT_MAX.
inline bool rounds_to_finite(float f) { return magnitude_bits(f) <= 0x7f7fffffu; }
// The same as bits to OR together over many values: the top bit is set
// exactly for an infinity or NaN (a magnitude of 0x7f800000 or more).
inline std::uint32_t infinite_bit(float f) { return magnitude_bits(f) + 0x00800000u; }

// The sample of a value at audio rate: rounded once to single precision;
// 0 for NaN, infinities and any float of magnitude 2^65 or more or below
// 2^-63 (denormals included), which Pd's own signal objects treat as garbage.
inline float sample_of(double v) {
    // Rounding is monotonic and 2^65 a float, so a double of 2^65 or more
    // rounds to one too (past the float range, to an infinity); NaN stays NaN.
    const float f = static_cast<float>(v);
    // 2^-63 <= |f| < 2^65; below 2^-63 the difference wraps past the range.
    const bool kept = magnitude_bits(f) - 0x20000000u < 0x60000000u - 0x20000000u;
    const std::uint32_t b = bits_of(f) & (0u - static_cast<std::uint32_t>(kept));
    float sample;
    std::memcpy(&sample, &b, sizeof sample);
    return sample;
}

// Where they go on the block path: bang `at` of the block, outlet j's value
// into values[j][at] and its sample into samples[j][at], each where asked;
// the top bit of `bad` notes a value that does not round to a finite float
// (infinite_bit()).
template <bool Values, bool Samples>
struct Buffers {
    double* const* values;
    float* const* samples;
    int at;
    unsigned& bad;
    void operator()(const Outlet* o, double v) const {
        if constexpr (Values) values[o->index][at] = v;
        if constexpr (Samples) samples[o->index][at] = sample_of(v);
        bad |= infinite_bit(static_cast<float>(v));
    }
    void operator()(const Outlet* o, std::int32_t v) const {
        if constexpr (Values) values[o->index][at] = v;
        if constexpr (Samples) samples[o->index][at] = sample_of(v);
    }
};

template <class M>
struct BangRecord;
template <class L, class R, class E>
struct BangRecord<void (L::*)(R*, E&) const> {
    using type = R;
};
// The record type a bang written over `out` is for.
template <const auto& B>
using RecordOfBang =
    typename BangRecord<decltype(&std::remove_cvref_t<decltype(B)>::template operator()<Outlets>)>::type;

template <const auto& B>
void bang(RecordOfBang<B>* x) {
    Outlets out;
    B(x, out);
}

// Flattened: the step is inlined into the loop, whatever the compiler
// would do with a function the bang handler calls too, so that the copy of
// the record stays in registers. With samples, the values of all but the
// last block_history bangs are left out (the block's memory is then the
// samples'), and made again from the record, which is written back only at
// the end, where one is not usable.
template <const auto& B>
[[gnu::flatten]] bool block(Object* instance, int n, double* const* values, float* const* samples) {
    using R = RecordOfBang<B>;
    static_assert(std::is_trivially_copyable_v<R>, "the block path steps a copy of the record");
    R* record = reinterpret_cast<R*>(instance);
    R x = *record;
    unsigned bad = 0;
    if (samples) {
        int at = 0;
        for (; at < n - block_history; ++at) {
            Buffers<false, true> to{values, samples, at, bad};
            B(&x, to);
        }
        for (; at < n; ++at) {
            Buffers<true, true> to{values, samples, at, bad};
            B(&x, to);
        }
        if ((bad & 0x80000000u) == 0) {
            *record = x;
            return true;
        }
        x = *record;
        bad = 0;
    }
    for (int at = 0; at < n; ++at) {
        Buffers<true, false> to{values, samples, at, bad};
        B(&x, to);
    }
    *record = x;
    return (bad & 0x80000000u) == 0;
}

// Where the bangs of blocks<B> put their values: values[j][at * stride].
struct Strided {
    double* const* values;
    long place;
    void operator()(const Outlet* o, double v) const { values[o->index][place] = v; }
    void operator()(const Outlet* o, std::int32_t v) const { values[o->index][place] = v; }
};

// Four instances at a time, each a copy of its record stepped in turn, so
// that the four steps, which do not depend on each other, overlap in the
// processor; the rest one at a time. Each record takes the very operations
// of its own bangs, in their order.
template <const auto& B>
[[gnu::flatten]] void blocks(Object* const* instances, int count, long n, double* const* const* values,
                             long stride) {
    using R = RecordOfBang<B>;
    static_assert(std::is_trivially_copyable_v<R>, "the block path steps a copy of the record");
    constexpr int K = 4;
    int k = 0;
    for (; k + K <= count; k += K) {
        R x[K];
        for (int i = 0; i < K; ++i) x[i] = *reinterpret_cast<R*>(instances[k + i]);
        for (long at = 0; at < n; ++at) {
            const long place = at * stride;
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                Strided to[K] = {Strided{values[k + static_cast<int>(I)], place}...};
                (B(&x[I], to[I]), ...);
            }(std::make_index_sequence<K>{});
        }
        for (int i = 0; i < K; ++i) *reinterpret_cast<R*>(instances[k + i]) = x[i];
    }
    for (; k < count; ++k) {
        R x = *reinterpret_cast<R*>(instances[k]);
        for (long at = 0; at < n; ++at) {
            Strided to{values[k], at * stride};
            B(&x, to);
        }
        *reinterpret_cast<R*>(instances[k]) = x;
    }
}

// Binds the bang and its block paths.
template <const auto& B>
void add_bang() {
    addbang(method<bang<B>>());
    if (&addblock) addblock(&block<B>);
    if (&addblocks) addblocks(&blocks<B>);
}

// ---- banner ----------------------------------------------------------------

inline constexpr const char* banner_credit = "vt: dynamical systems for patching hosts";

inline void post_banner(const char* name, const char* date, const char* time) {
    char line[256];
    std::snprintf(line, sizeof line, "Vantrel Lib :: %s  %s %s%35s%s", name, date, time, "", banner_credit);
    post("%s", line);
}
// Stamps the date and time of the plug-in being compiled.
inline void banner(const char* name) { post_banner(name, VT_BUILD_DATE, VT_BUILD_TIME); }

// ---- the set rule ------------------------------------------------------------

// One position of a `set` list: the value it writes and its init copy. A
// position without init copy (init == nullptr) writes the value directly.
template <class R>
struct Position {
    double R::*value;
    double R::*init;
};

// The number an int or float atom carries, as a double; false for any other type.
inline bool atom_number(const Atom* a, double* out) {
    switch (atom_type(a)) {
    case ATOM_INT: *out = atom_int(a); return true;
    case ATOM_FLOAT: *out = atom_float(a); return true;
    default: return false;
    }
}

// Positions from the highest present down to 0; atoms past the table are ignored.
template <class R>
void apply_set(R* x, std::span<const Position<R>> table, short argc, const Atom* argv) {
    for (std::size_t k = table.size(); k-- > 0;) {
        if (argc <= 0 || static_cast<std::size_t>(argc) <= k) continue;
        const Position<R>& p = table[k];
        double v;
        bool number = atom_number(&argv[k], &v);
        if (p.init) {
            if (number) x->*p.init = v;
            x->*p.value = x->*p.init;
        } else if (number) {
            x->*p.value = v;
        }
    }
}

// `reset`: every position with an init copy takes it.
template <class R>
void restore(R* x, std::span<const Position<R>> table) {
    for (const Position<R>& p : table)
        if (p.init) x->*p.value = x->*p.init;
}

// Defaults for both the value and its init copy.
template <class R>
void set_defaults(R* x, std::span<const Position<R>> table, std::span<const double> defaults) {
    for (std::size_t k = 0; k < table.size() && k < defaults.size(); ++k) {
        x->*table[k].value = defaults[k];
        if (table[k].init) x->*table[k].init = defaults[k];
    }
}

// ---- value messages ----------------------------------------------------------

template <class M>
struct Member;
template <class R, class V>
struct Member<V R::*> {
    using record = R;
    using value = V;
    // Handlers receive a double for a double field, a 32-bit int otherwise.
    using arg = std::conditional_t<std::is_floating_point_v<V>, double, std::int32_t>;
};

template <auto Field>
using RecordOf = typename Member<decltype(Field)>::record;
template <auto Field>
using ArgOf = typename Member<decltype(Field)>::arg;

template <auto Out>
constexpr bool outputs = !std::is_same_v<decltype(Out), std::nullptr_t>;

// field := v; then, with `om` on, what bang does (Out), unless Out is nullptr.
template <auto Field, auto Out>
void value(RecordOf<Field>* x, ArgOf<Field> v) {
    x->*Field = static_cast<typename Member<decltype(Field)>::value>(v);
    if constexpr (outputs<Out>)
        if (x->om) Out(x);
}

// field := v and its init copy := v; then as value().
template <auto Field, auto Init, auto Out>
void value_and_init(RecordOf<Field>* x, double v) {
    x->*Field = v;
    x->*Init = v;
    if constexpr (outputs<Out>)
        if (x->om) Out(x);
}

// An int at the inlet: field := n × 0.01; then as value().
template <auto Field, auto Out>
void hundredths(RecordOf<Field>* x, std::int32_t n) {
    x->*Field = n * 0.01;
    if constexpr (outputs<Out>)
        if (x->om) Out(x);
}

// The record type a table of positions is for.
template <class T>
struct TableOf;
template <class R, std::size_t N>
struct TableOf<const Position<R>[N]> { using record = R; };
template <const auto& Table>
using RecordOfTable = typename TableOf<std::remove_reference_t<decltype(Table)>>::record;

// `set` (code 8) over a table: the set rule, no output.
template <const auto& Table>
void set_message(RecordOfTable<Table>* x, Symbol*, short argc, Atom* argv) {
    apply_set<RecordOfTable<Table>>(x, Table, argc, argv);
}

// `reset` (code 8, atoms ignored) over a table.
template <const auto& Table>
void reset_message(RecordOfTable<Table>* x, Symbol*, short, Atom*) {
    restore<RecordOfTable<Table>>(x, Table);
}

// A list message over a table of its own: the `set` rule on its atoms, then,
// with `om` on, what bang does (Out), even when no atom came.
template <const auto& Table, auto Out>
void list_value(RecordOfTable<Table>* x, Symbol*, short argc, Atom* argv) {
    apply_set<RecordOfTable<Table>>(x, Table, argc, argv);
    if (x->om) Out(x);
}

// `om` n: on exactly when n > 0.
template <class R>
void om(R* x, std::int32_t n) {
    x->om = n > 0 ? 1 : 0;
}

// ---- help texts -------------------------------------------------------------

// Inlet texts that several objects show.
inline constexpr const char* inlet_echo = "echo e   c  h   o";
inline constexpr const char* inlet_numbers = "bang, (int), (float)";

struct HelpTexts {
    const char* inlet;
    std::span<const char* const> outlets;  // by outlet index
    bool inlet_index_zero_only = false;    // the inlet text only for index 0
    bool one_outlet_text = false;          // outlets[0] for every outlet index
};

// Writes the text asked for into the host's buffer (ASSIST_SIZE bytes);
// writes nothing where there is no text.
inline void assist(const HelpTexts& h, long message, long index, char* buffer) {
    const char* text = nullptr;
    if (message == ASSIST_INLET) {
        if (!h.inlet_index_zero_only || index == 0) text = h.inlet;
    } else if (message == ASSIST_OUTLET && !h.outlets.empty()) {
        if (h.one_outlet_text)
            text = h.outlets[0];
        else if (index >= 0 && static_cast<std::size_t>(index) < h.outlets.size())
            text = h.outlets[index];
    }
    if (text) std::snprintf(buffer, ASSIST_SIZE, "%s", text);
}

template <const HelpTexts& H>
void assist_handler(Object*, void*, long message, long index, char* buffer) {
    assist(H, message, index, buffer);
}
template <const HelpTexts& H>
Method assist_method() {
    return reinterpret_cast<Method>(&assist_handler<H>);
}

}  // namespace vt

#include "table.h"
