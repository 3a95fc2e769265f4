// A class as one table: its outlets, the values they send and their help
// texts, then one row per handler in the order the class binds them, each
// parameter said once: its name, field, init copy, default, place in `set`,
// slider range and a short text. define<table, step>() makes the class from
// it: creation, `set`, `reset`, the value messages, the inlet numbers, `om`
// and the help texts; and it hands the parameters to the host (plugin.h's
// addparameters), where every tool reads them, and the step's tangent map
// (addtangent, tangent.h).
//
//     constexpr vt::OutletRow<Henon> outlets[] = {{&Henon::x_outlet, &Henon::x, "(float) x"},
//                                                 {&Henon::y_outlet, &Henon::y, "(float) y"}};
//     constexpr vt::Row<Henon> rows[] = {
//         vt::set_row(),
//         vt::reset_row(),
//         vt::param(VT_VALUE(Henon, a), 1.4f).at(2).slider(1, 1.45, 0.001),
//         ...
//         vt::om_row(vt::INT),
//     };
//     constexpr vt::Table<Henon> table{"vt-henon", outlets, rows, "bang, set, a, b, x, y, om"};
//     VT_MAIN(table, henon_step)  // a bang sends the outlets right to left, then steps
//
// A class whose bang sends anything but its outlets' values writes its bang
// over the record and `out` (frame.h), which also gives the class its block
// path, or as a plain function that the class binds alone.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

#include "frame.h"
#include "tangent.h"

namespace vt {

// ---- rows ---------------------------------------------------------------------

enum class RowKind : unsigned char {
    parameter,    // a value: its message, if any, and its place in set, if any
    set,          // `set`: the set rule over the positions
    reset,        // `reset`: every position takes its init copy, then the row's hook
    numbers,      // an int at the inlet (as n × 0.01) and a float, into one value
    om,           // `om n`: on exactly when n > 0
    list,         // a list message: the set rule over a run of positions
    alias,        // one more selector for a parameter's handler
    handler,      // a message handled by the class's own function
    int_inlet,    // an int at the inlet, handled by the class's own function
    float_inlet,  // a float at the inlet, handled by the class's own function
};

template <class R>
struct Row {
    RowKind kind = RowKind::parameter;
    const char* name = nullptr;      // a value's name; the selector of a message row
    const char* selector = nullptr;  // a value's message when it is not its name; "" for none
    const char* target = nullptr;    // an alias's parameter
    Code code = END;                 // a value's message: END for the table's code of values
    // A value: one of the three fields, and its init copy.
    double R::*real = nullptr;
    std::int32_t R::*integer = nullptr;
    unsigned char R::*byte = nullptr;
    double R::*init = nullptr;
    double value = 0;                 // the default of the value and its init copy
    int position = -1;                // its place in set
    bool output = true;               // with om on, its message (or a number) then does what bang does
    bool both = false;                // its message sets the init copy too
    double lo = 0, hi = 0, step = 0;  // a slider; step 0 for none
    unsigned flags = 0;               // PARAM_TIME, PARAM_CLOCK
    const char* about = nullptr;      // what the value is, in a few words
    int first = 0, count = 0;         // a list row's positions
    // A handler of the class's own (message and inlet rows; a reset row's hook).
    void (*on_bang)(R*) = nullptr;
    void (*on_int)(R*, std::int32_t) = nullptr;
    void (*on_float)(R*, double) = nullptr;
    void (*on_list)(R*, Symbol*, short, Atom*) = nullptr;

    constexpr Row at(int p) const {
        Row r = *this;
        r.position = p;
        return r;
    }
    constexpr Row with_code(Code c) const {
        Row r = *this;
        r.code = c;
        return r;
    }
    // Its message's selector, or none ("").
    constexpr Row message(const char* s) const {
        Row r = *this;
        r.selector = s;
        return r;
    }
    constexpr Row no_message() const { return message(""); }
    // Its message (or the numbers into it) never outputs.
    constexpr Row quiet() const {
        Row r = *this;
        r.output = false;
        return r;
    }
    // Its message sets the init copy too.
    constexpr Row sets_init() const {
        Row r = *this;
        r.both = true;
        return r;
    }
    constexpr Row slider(double l, double h, double s) const {
        Row r = *this;
        r.lo = l, r.hi = h, r.step = s;
        return r;
    }
    // The time one bang stands for; clock: it only advances a clock the step reads.
    constexpr Row time() const {
        Row r = *this;
        r.flags |= PARAM_TIME;
        return r;
    }
    constexpr Row clock() const {
        Row r = *this;
        r.flags |= PARAM_TIME | PARAM_CLOCK;
        return r;
    }
    constexpr Row text(const char* t) const {
        Row r = *this;
        r.about = t;
        return r;
    }
    // Its message is handled by the class's own function.
    constexpr Row handled_by(void (*fn)(R*, std::int32_t)) const {
        Row r = *this;
        r.on_int = fn;
        return r;
    }
    constexpr Row handled_by(void (*fn)(R*, double)) const {
        Row r = *this;
        r.on_float = fn;
        return r;
    }

    constexpr const char* bound_selector() const { return selector ? selector : name; }
    constexpr bool has_message() const { return kind == RowKind::parameter && bound_selector()[0] != 0; }
    constexpr bool is_value() const { return kind == RowKind::parameter; }
    constexpr bool is_int() const { return integer != nullptr || byte != nullptr; }
};

// A parameter: its name (the selector of its message), field, init copy and
// default. Its message takes the table's code of values (code 6, a float
// that may be left out, unless the table says otherwise) or with_code()'s,
// sets the value and, with om on, does what bang does.
template <class R>
constexpr Row<R> param(const char* name, double R::*field, double R::*init, double value) {
    Row<R> r;
    r.name = name, r.real = field, r.init = init, r.value = value;
    return r;
}
template <class R>
constexpr Row<R> param(const char* name, double R::*field, double value) {
    return param<R>(name, field, nullptr, value);
}
// An integer parameter, a 32-bit int or a byte: its message takes code 5.
template <class R>
constexpr Row<R> param(const char* name, std::int32_t R::*field, double value) {
    Row<R> r;
    r.name = name, r.integer = field, r.value = value, r.code = OPT_INT;
    return r;
}
template <class R>
constexpr Row<R> param(const char* name, unsigned char R::*field, double value) {
    Row<R> r;
    r.name = name, r.byte = field, r.value = value, r.code = OPT_INT;
    return r;
}

// A value said once: VT_VALUE(R, a) is "a", &R::a, &R::init_a, and
// VT_FIELD(R, a) is "a", &R::a, for a value named after its field:
// vt::param(VT_VALUE(Lorenz, r), 28.0).
#define VT_VALUE(R, name) #name, &R::name, &R::init_##name
#define VT_FIELD(R, name) #name, &R::name

// The rows that name no field, for a table of any record.
struct AnyRow {
    RowKind kind;
    const char* name;
    Code code;
    const char* target = nullptr;
    int first = 0, count = 0;
    template <class R>
    constexpr operator Row<R>() const {
        Row<R> r;
        r.kind = kind, r.name = name, r.code = code, r.target = target, r.first = first, r.count = count;
        return r;
    }
};
constexpr AnyRow set_row() { return {RowKind::set, "set", LIST}; }
constexpr AnyRow reset_row(Code code = LIST) { return {RowKind::reset, "reset", code}; }
constexpr AnyRow om_row(Code code = OPT_INT) { return {RowKind::om, "om", code}; }
// A list message over the positions first to first + count - 1: the set
// rule on its atoms, then, with om on, what bang does.
constexpr AnyRow list_row(const char* selector, int first, int count) {
    return {RowKind::list, selector, LIST, nullptr, first, count};
}
// One more selector bound to the handler of the parameter `name`.
constexpr AnyRow alias_row(const char* selector, const char* name) {
    return {RowKind::alias, selector, END, name};
}

// `reset` with a hook that runs after the positions take their init copies.
template <class R>
constexpr Row<R> reset_row(void (*hook)(R*), Code code = LIST) {
    Row<R> r = AnyRow{RowKind::reset, "reset", code};
    r.on_bang = hook;
    return r;
}
// An int and a float at the inlet into a value: the float as it is, the int
// as n × 0.01; then, with om on, what bang does (unless quiet()).
template <class R>
constexpr Row<R> numbers(double R::*field) {
    Row<R> r;
    r.kind = RowKind::numbers, r.real = field, r.code = END;
    return r;
}
// Messages and inlet numbers handled by the class's own functions.
template <class R>
constexpr Row<R> handler(const char* selector, void (*fn)(R*), Code code = END) {
    Row<R> r = AnyRow{RowKind::handler, selector, code};
    r.on_bang = fn;
    return r;
}
template <class R>
constexpr Row<R> handler(const char* selector, void (*fn)(R*, std::int32_t), Code code = INT) {
    Row<R> r = AnyRow{RowKind::handler, selector, code};
    r.on_int = fn;
    return r;
}
template <class R>
constexpr Row<R> handler(const char* selector, void (*fn)(R*, double), Code code = FLOAT) {
    Row<R> r = AnyRow{RowKind::handler, selector, code};
    r.on_float = fn;
    return r;
}
template <class R>
constexpr Row<R> handler(const char* selector, void (*fn)(R*, Symbol*, short, Atom*), Code code = LIST) {
    Row<R> r = AnyRow{RowKind::handler, selector, code};
    r.on_list = fn;
    return r;
}
template <class R>
constexpr Row<R> int_inlet(void (*fn)(R*, std::int32_t)) {
    Row<R> r = AnyRow{RowKind::int_inlet, nullptr, END};
    r.on_int = fn;
    return r;
}
template <class R>
constexpr Row<R> float_inlet(void (*fn)(R*, double)) {
    Row<R> r = AnyRow{RowKind::float_inlet, nullptr, END};
    r.on_float = fn;
    return r;
}

// ---- the table -------------------------------------------------------------------

// An outlet, left to right: its handle in the record, the value a bang
// made by send_then sends out of it (nullptr for a bang of the class's own)
// and its help text.
template <class R>
struct OutletRow {
    Outlet* R::*outlet;
    double R::*value = nullptr;
    const char* text = nullptr;
    bool is_int = false;
};

inline constexpr Code list_creation[] = {LIST};

template <class R>
struct Table {
    using Record = R;
    const char* name;                       // the class as its banner names it
    std::span<const OutletRow<R>> outlets;  // left to right; made rightmost first
    std::span<const Row<R>> rows;           // bound in this order, after the bang
    const char* inlet = nullptr;            // the inlet's help text; without one, no assist is bound (last)
    std::span<const Code> creation = list_creation;
    void (*free)(R*) = nullptr;          // the free function, which calls notify_free
    Code values = OPT_FLOAT;             // the code of the value messages of doubles
    bool inlet_index_zero_only = false;  // the inlet's text only for index 0
    bool one_outlet_text = false;        // outlet 0's text for every outlet index
};

template <const auto& T>
using TableRecord = typename std::remove_cvref_t<decltype(T)>::Record;

namespace table_detail {

constexpr bool same(const char* a, const char* b) {
    if (!a || !b) return a == b;
    for (; *a && *a == *b; ++a, ++b) {}
    return *a == *b;
}

// The row of the parameter named `name`, or -1.
template <const auto& T>
constexpr int find(const char* name) {
    for (std::size_t k = 0; k < T.rows.size(); ++k)
        if (T.rows[k].is_value() && same(T.rows[k].name, name)) return static_cast<int>(k);
    return -1;
}

template <const auto& T>
constexpr std::size_t position_count() {
    std::size_t n = 0;
    for (const auto& r : T.rows)
        if (r.is_value() && r.position >= 0) ++n;
    return n;
}

// The positions of set in order: every place from 0 to n - 1 once. One
// that is not a double has no Position (a class with such a position sets
// them by its own rule).
template <const auto& T>
constexpr auto positions() {
    using R = TableRecord<T>;
    constexpr std::size_t n = position_count<T>();
    std::array<Position<R>, n> out{};
    std::array<bool, n> seen{};
    for (const auto& r : T.rows) {
        if (!r.is_value() || r.position < 0) continue;
        if (static_cast<std::size_t>(r.position) >= n || seen[static_cast<std::size_t>(r.position)])
            throw "the positions of set are each place from 0 to n - 1 once";
        seen[static_cast<std::size_t>(r.position)] = true;
        out[static_cast<std::size_t>(r.position)] = {r.real, r.init};
    }
    return out;
}

// Whether the set rule can run over the positions: each a double.
template <const auto& T>
constexpr bool set_rule_fits() {
    for (const auto& r : T.rows)
        if (r.is_value() && r.position >= 0 && !r.real) return false;
    return true;
}

template <const auto& T>
constexpr std::size_t parameter_count() {
    std::size_t n = 0;
    for (const auto& r : T.rows) n += r.is_value();
    return n;
}

// The outlet that sends a value, or -1.
template <const auto& T, class R>
constexpr int outlet_of(double R::*field) {
    for (std::size_t k = 0; k < T.outlets.size(); ++k)
        if (field && T.outlets[k].value == field) return static_cast<int>(k);
    return -1;
}

// What the host learns of the parameters.
template <const auto& T>
constexpr auto parameters() {
    using R = TableRecord<T>;
    std::array<Parameter, parameter_count<T>()> out{};
    std::size_t k = 0;
    for (const auto& r : T.rows) {
        if (!r.is_value()) continue;
        Parameter& p = out[k++];
        p.name = r.name;
        p.selector = r.has_message() ? r.bound_selector() : nullptr;
        p.about = r.about;
        p.value = r.value;
        p.lo = r.lo, p.hi = r.hi, p.step = r.step;
        p.position = r.position;
        p.outlet = outlet_of<T, R>(r.real);
        p.flags = r.flags | (r.is_int() ? PARAM_INT : 0u) | (r.init ? PARAM_INIT : 0u) |
                  (r.both ? PARAM_SETS_INIT : 0u);
        for (const auto& n : T.rows)
            if (n.kind == RowKind::numbers && n.real && n.real == r.real) p.flags |= PARAM_INLET;
        if (r.step != 0 && !(r.lo < r.hi && r.step > 0 && r.lo <= r.value && r.value <= r.hi))
            throw "a slider runs from low to high over its default, in a step above 0";
    }
    return out;
}

}  // namespace table_detail

}  // namespace vt

namespace vt {

// ---- the class --------------------------------------------------------------------

namespace table_detail {

template <const auto& B, class R>
inline void emit(R* x) {
    if constexpr (std::is_function_v<std::remove_cvref_t<decltype(B)>>)
        B(x);
    else
        bang<B>(x);
}

template <const auto& T, std::size_t K, class R, class Out>
inline void send_one(R* x, Out& out) {
    constexpr auto outlet = T.outlets[K].outlet;
    constexpr auto value = T.outlets[K].value;
    static_assert(value != nullptr, "send_then needs the value of every outlet");
    out(x->*outlet, x->*value);
}

template <const auto& T, class R, class Out, std::size_t... K>
inline void send_all(R* x, Out& out, std::index_sequence<K...>) {
    constexpr std::size_t n = sizeof...(K);
    (send_one<T, n - 1 - K>(x, out), ...);
}

// What a class's handlers share: its slot, its positions and its parameters.
template <const auto& T>
struct Made {
    using R = TableRecord<T>;
    static inline Class* cls = nullptr;
    static constexpr auto positions = table_detail::positions<T>();
    static constexpr auto parameters = table_detail::parameters<T>();

    // A new record: its outlets, rightmost first, every value and init copy
    // at its default, om off.
    static R* make() {
        R* x = new_record<R>(cls);
        for (std::size_t k = T.outlets.size(); k-- > 0;)
            x->*(T.outlets[k].outlet) = T.outlets[k].is_int ? intout(&x->ob) : floatout(&x->ob);
        for (const auto& r : T.rows) {
            if (!r.is_value()) continue;
            if (r.real) x->*r.real = r.value;
            if (r.init) x->*r.init = r.value;
            if (r.integer) x->*r.integer = static_cast<std::int32_t>(r.value);
            if (r.byte) x->*r.byte = static_cast<unsigned char>(r.value);
        }
        if constexpr (requires { x->om; }) x->om = 0;
        return x;
    }
};

// Creation arguments as a set list (code 8): the set rule, or the class's own.
template <const auto& T, auto Init>
Object* create_list(Symbol*, short argc, Atom* argv) {
    using R = TableRecord<T>;
    R* x = Made<T>::make();
    if constexpr (std::is_same_v<decltype(Init), std::nullptr_t>) {
        static_assert(set_rule_fits<T>(),
                      "a position that is not a double needs a creation of the class's own");
        apply_set<R>(x, Made<T>::positions, argc, argv);
    } else
        Init(x, argc, argv);
    return reinterpret_cast<Object*>(x);
}
// Creation by ints (codes 1 and 5): the class's own.
template <const auto& T, auto Init>
Object* create_int(std::int32_t a) {
    auto* x = Made<T>::make();
    Init(x, a);
    return reinterpret_cast<Object*>(x);
}
template <const auto& T, auto Init>
Object* create_ints(std::int32_t a, std::int32_t b) {
    auto* x = Made<T>::make();
    Init(x, a, b);
    return reinterpret_cast<Object*>(x);
}

template <const auto& T, auto Init>
Method creation() {
    using R = TableRecord<T>;
    if constexpr (std::is_same_v<decltype(Init), std::nullptr_t> ||
                  std::is_invocable_v<decltype(Init), R*, short, Atom*>)
        return creator<create_list<T, Init>>();
    else if constexpr (std::is_invocable_v<decltype(Init), R*, std::int32_t>)
        return creator<create_int<T, Init>>();
    else
        return creator<create_ints<T, Init>>();
}

// The value of row I := v; its init copy too with sets_init(); then, with
// om on, what bang does (unless quiet()).
template <const auto& T, std::size_t I, const auto& B, class V>
void set_value(TableRecord<T>* x, V v) {
    constexpr const auto& r = T.rows[I];
    if constexpr (r.real != nullptr)
        x->*(r.real) = static_cast<double>(v);
    else if constexpr (r.integer != nullptr)
        x->*(r.integer) = static_cast<std::int32_t>(v);
    else
        x->*(r.byte) = static_cast<unsigned char>(v);
    if constexpr (r.both) {
        static_assert(r.init != nullptr, "sets_init() needs an init copy");
        x->*(r.init) = static_cast<double>(v);
    }
    if constexpr (r.output)
        if (x->om) emit<B>(x);
}

// The code of row I's message.
template <const auto& T, std::size_t I>
constexpr Code code_of() {
    return T.rows[I].code == END && T.rows[I].kind == RowKind::parameter ? T.values : T.rows[I].code;
}

template <const auto& T, std::size_t I, const auto& B>
Method value_handler() {
    constexpr Code c = code_of<T, I>();
    if constexpr (c == INT || c == OPT_INT)
        return method<set_value<T, I, B, std::int32_t>>();
    else
        return method<set_value<T, I, B, double>>();
}

template <const auto& T, std::size_t I>
void set_list(TableRecord<T>* x, Symbol*, short argc, Atom* argv) {
    static_assert(set_rule_fits<T>(), "a position that is not a double needs a set of the class's own");
    apply_set<TableRecord<T>>(x, Made<T>::positions, argc, argv);
}

template <const auto& T, std::size_t I>
void restore_positions(TableRecord<T>* x) {
    static_assert(set_rule_fits<T>(), "a position that is not a double needs a reset of the class's own");
    restore<TableRecord<T>>(x, Made<T>::positions);
    constexpr auto hook = T.rows[I].on_bang;
    if constexpr (hook != nullptr) hook(x);
}
template <const auto& T, std::size_t I>
void reset_list(TableRecord<T>* x, Symbol*, short, Atom*) {
    restore_positions<T, I>(x);
}

template <const auto& T, std::size_t I, const auto& B>
void list_message(TableRecord<T>* x, Symbol*, short argc, Atom* argv) {
    constexpr const auto& r = T.rows[I];
    apply_set<TableRecord<T>>(x, std::span(Made<T>::positions).subspan(r.first, r.count), argc, argv);
    if (x->om) emit<B>(x);
}

template <const auto& T, std::size_t I, const auto& B>
void number_int(TableRecord<T>* x, std::int32_t n) {
    constexpr const auto& r = T.rows[I];
    x->*(r.real) = n * 0.01;
    if constexpr (r.output)
        if (x->om) emit<B>(x);
}
template <const auto& T, std::size_t I, const auto& B>
void number_float(TableRecord<T>* x, double v) {
    constexpr const auto& r = T.rows[I];
    x->*(r.real) = v;
    if constexpr (r.output)
        if (x->om) emit<B>(x);
}

template <const auto& T, std::size_t I, const auto& B>
void bind_row() {
    using R = TableRecord<T>;
    constexpr const auto& r = T.rows[I];
    if constexpr (r.kind == RowKind::parameter) {
        if constexpr (!r.has_message())
            ;
        else if constexpr (r.on_int != nullptr)
            addmess(method<r.on_int>(), r.bound_selector(), code_of<T, I>());
        else if constexpr (r.on_float != nullptr)
            addmess(method<r.on_float>(), r.bound_selector(), code_of<T, I>());
        else
            addmess(value_handler<T, I, B>(), r.bound_selector(), code_of<T, I>());
    } else if constexpr (r.kind == RowKind::set) {
        addmess(method<set_list<T, I>>(), r.name, r.code);
    } else if constexpr (r.kind == RowKind::reset) {
        if constexpr (r.code == LIST)
            addmess(method<reset_list<T, I>>(), r.name, r.code);
        else
            addmess(method<restore_positions<T, I>>(), r.name, r.code);
    } else if constexpr (r.kind == RowKind::numbers) {
        addint(method<number_int<T, I, B>>());
        addfloat(method<number_float<T, I, B>>());
    } else if constexpr (r.kind == RowKind::om) {
        addmess(method<om<R>>(), r.name, r.code);
    } else if constexpr (r.kind == RowKind::list) {
        addmess(method<list_message<T, I, B>>(), r.name, r.code);
    } else if constexpr (r.kind == RowKind::alias) {
        constexpr int target = find<T>(r.target);
        static_assert(target >= 0, "an alias names a parameter of the table");
        addmess(value_handler<T, static_cast<std::size_t>(target), B>(), r.name,
                code_of<T, static_cast<std::size_t>(target)>());
    } else if constexpr (r.kind == RowKind::int_inlet) {
        addint(method<r.on_int>());
    } else if constexpr (r.kind == RowKind::float_inlet) {
        addfloat(method<r.on_float>());
    } else {
        if constexpr (r.on_bang != nullptr)
            addmess(method<r.on_bang>(), r.name, r.code);
        else if constexpr (r.on_int != nullptr)
            addmess(method<r.on_int>(), r.name, r.code);
        else if constexpr (r.on_float != nullptr)
            addmess(method<r.on_float>(), r.name, r.code);
        else
            addmess(method<r.on_list>(), r.name, r.code);
    }
}

template <const auto& T>
constexpr auto outlet_texts() {
    std::array<const char*, T.outlets.size()> out{};
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = T.outlets[k].text;
    return out;
}

template <const auto& T>
struct Help {
    static constexpr auto outlets = outlet_texts<T>();
    static constexpr HelpTexts texts{T.inlet, outlets, T.inlet_index_zero_only, T.one_outlet_text};
};

template <const auto& T>
void assist_of(TableRecord<T>*, void*, long message, long index, char* buffer) {
    assist(Help<T>::texts, message, index, buffer);
}

template <const auto& T, const auto& B, std::size_t... I>
void bind_rows(std::index_sequence<I...>) {
    (bind_row<T, I, B>(), ...);
}

template <const auto& T, std::size_t... K>
void setup_with(Method create, Method free, std::index_sequence<K...>) {
    setup(&Made<T>::cls, create, free, sizeof(TableRecord<T>), {T.creation[K]...});
}

}  // namespace table_detail

// A bang that sends every outlet's value, right to left, then steps.
template <const auto& T, const auto& Step>
inline constexpr auto send_then = [](TableRecord<T>* x, auto& out) {
    table_detail::send_all<T>(x, out, std::make_index_sequence<T.outlets.size()>{});
    Step(x);
};

namespace table_detail {

template <const auto& T, const auto& B, auto Init>
void define_bang(Tangent tangent = nullptr) {
    using M = table_detail::Made<T>;
    Method free = nullptr;
    if constexpr (T.free != nullptr) free = method<T.free>();
    table_detail::setup_with<T>(table_detail::creation<T, Init>(), free,
                                std::make_index_sequence<T.creation.size()>{});
    if constexpr (std::is_function_v<std::remove_cvref_t<decltype(B)>>)
        addbang(method<B>());
    else
        add_bang<B>();
    table_detail::bind_rows<T, B>(std::make_index_sequence<T.rows.size()>{});
    if constexpr (T.inlet != nullptr) addmess(method<table_detail::assist_of<T>>(), "assist", ASSIST);
    if (&addparameters) addparameters(M::parameters.data(), static_cast<int>(M::parameters.size()));
    if (tangent && &addtangent) addtangent(tangent, static_cast<int>(T.outlets.size()));
    banner(T.name);
}

}  // namespace table_detail

// Registers the class of table T that bangs by B: a step (a lambda over
// the record alone), after which a bang sends every outlet's value
// (send_then), and whose tangent map (tangent.h) is bound too where the
// record is a template over its number type; a bang over the record and
// `out`; or a plain function, a bang that sends for itself and has no block
// path. Init, when given,
// replaces the set rule on the creation arguments: (R*, short, Atom*) for
// a set list, (R*, int32_t) or (R*, int32_t, int32_t) for creation codes of
// ints.
template <const auto& T, const auto& B, auto Init = nullptr>
void define() {
    using S = std::remove_cvref_t<decltype(B)>;
    if constexpr (!std::is_function_v<S> && std::is_invocable_v<const S&, TableRecord<T>*>) {
        Tangent tangent = nullptr;
        if constexpr (differentiable<T, B>()) tangent = &vt::tangent<T, B>;
        table_detail::define_bang<T, send_then<T, B>, Init>(tangent);
    } else
        table_detail::define_bang<T, B, Init>();
}

}  // namespace vt

// The plug-in's main, which registers the class of a table: VT_MAIN(table,
// step) or VT_MAIN(table, bang), as define<table, step>().
#define VT_MAIN(...)                 \
    VT_EXPORT int main() {           \
        ::vt::define<__VA_ARGS__>(); \
        return 0;                    \
    }
