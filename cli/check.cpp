// The plug-in validator: registration and banner, creation and release,
// bad and extreme input to every bound selector, help texts inside their
// buffer, repeatable traces and instances that keep to themselves. Each
// class is checked in a child process of its own, so that a crash or a hang
// is reported with the step it happened on and the next class is checked.
#include "check.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "frame/frame.h"
#include "host/classdef.h"
#include "commands.h"
#include "lines.h"
#include "output.h"

namespace vt::check {
namespace {

// ---- what instances send ---------------------------------------------------

struct Value {
    int outlet;
    bool is_int;
    // An int's 32 bits zero-extended, or a double's 64 bits, so that traces compare bit for bit:
    // 0.0 and -0.0 count as different.
    std::uint64_t bits;
    bool operator==(const Value&) const = default;
};

// The one place the outlet callbacks write to. Whoever drives an instance sets target and trace
// first; a null trace still watches for strays but stores nothing.
struct Recorder {
    Object* target = nullptr;  // the instance being driven
    std::vector<Value>* trace = nullptr;
    // Stays set once it happens, until check_class clears it for the next class.
    bool strayed = false;  // something was sent from another instance
};
Recorder recorder;

void record(Object* from, int outlet, bool is_int, std::uint64_t bits) {
    if (from != recorder.target) recorder.strayed = true;
    if (recorder.trace) recorder.trace->push_back({outlet, is_int, bits});
}
// Every NaN is recorded as one value: the sign and payload of a NaN are left
// open by IEEE 754, and compilers need not keep them (a NaN prints as nan
// whatever they are). Every other double is recorded bit for bit.
void record_float(void*, Object* from, int outlet, double v) {
    std::uint64_t bits = 0x7ff8000000000000ull;
    if (!std::isnan(v)) std::memcpy(&bits, &v, sizeof bits);
    record(from, outlet, false, bits);
}
void record_int(void*, Object* from, int outlet, std::int32_t v) {
    // Going through uint32_t keeps the upper half zero: -1 is stored as 0x00000000ffffffff, not
    // sign-extended.
    record(from, outlet, true, static_cast<std::uint32_t>(v));
}
// The console sink during a run: it drops what plug-ins post, so that the output holds only result
// lines.
void quiet(void*, const char*) {}

// ---- the step being done, shared with the parent --------------------------------

// Written by the child before each step, read by the parent when the child
// dies; `reported` once the child has printed its class's result.
struct Progress {
    char step[512];
    bool reported;
};
// Points into a mapping that run makes before the first fork. The child's writes outlive the child
// there, which ordinary memory would not allow.
Progress* progress;
constexpr std::size_t current_size = sizeof Progress::step;
// The step's text inside progress, null until run sets it. Write it before calling into a plug-in,
// or a crash is blamed on the step before.
char* current;

// ---- driving an instance --------------------------------------------------------

struct Faults {
    std::vector<std::string> list;
    // Keeps the first of equal texts, so a fault that thousands of inputs provoke is reported
    // once, in the order of discovery.
    void add(const std::string& what) {
        for (const std::string& f : list)
            if (f == what) return;
        list.push_back(what);
    }
};

// Delivers a line of text, recording into trace; false when it is refused.
bool send_line(Object* o, const std::string& line, std::vector<Value>* trace = nullptr) {
    // Written before parsing and delivery so that a crash in either names this line; a long line
    // is cut to fit the buffer.
    std::snprintf(current, current_size, "%s: \"%s\"", host::class_of(o)->name.c_str(), line.c_str());
    recorder.target = o;
    recorder.trace = trace;
    host::Message m;
    std::string error;
    return host::parse_line(line, m, error) && host::deliver(o, m, error);
}

// The first call that held the host for more than a second.
std::string slow;

// Measures calls that do return; one that never does is ended by the alarm set in isolated. It
// copies current, so the step's text must already be written when this is called.
template <class F>
void timed(F&& deliver) {
    const auto start = std::chrono::steady_clock::now();
    deliver();
    if (slow.empty() && std::chrono::steady_clock::now() - start > std::chrono::seconds(1)) slow = current;
}

// A message as typed: the selector and at most a few of its atoms.
std::string describe(const std::string& head, const std::vector<Atom>& atoms) {
    // Twenty atoms after "set" give the first five and then " ... (20 atoms)"; with an empty head
    // the text starts at the first atom, without a space.
    std::string s = head;
    for (std::size_t k = 0; k < atoms.size() && k < 5; ++k)
        s += (s.empty() ? "" : " ") + host::atom_text(atoms[k]);
    if (atoms.size() > 5) s += " ... (" + std::to_string(atoms.size()) + " atoms)";
    return s;
}

// Creates an instance wired to the recorder's callbacks, with the time measured. Returns null with
// error filled when creation fails; otherwise the caller must destroy the instance.
Object* make(host::ClassDef& cls, const std::vector<Atom>& atoms, std::string& error) {
    std::snprintf(current, current_size, "%s: creation \"%s\"", cls.name.c_str(),
                  describe("", atoms).c_str());
    Object* o = nullptr;
    timed([&] { o = host::create(cls, atoms, {nullptr, record_float, record_int}, error); });
    return o;
}

// ---- registration and banner -----------------------------------------------------

bool same_name(const std::string& banner_name, const std::string& cls) {
    // Hyphens and underscores stand for each other, so a banner naming "a-b" fits the class "a_b";
    // any other difference, case included, is a mismatch.
    if (banner_name.size() != cls.size()) return false;
    for (std::size_t k = 0; k < cls.size(); ++k) {
        const char a = banner_name[k], b = cls[k];
        if (a != b && !((a == '-' || a == '_') && (b == '-' || b == '_'))) return false;
    }
    return true;
}

bool known_message_code(Code c) {
    return c == END || c == INT || c == FLOAT || c == OPT_INT || c == OPT_FLOAT || c == LIST || c == ASSIST;
}
// Like the message codes, but without END and ASSIST, which only a message binding may carry.
bool known_creation_code(Code c) {
    return c == INT || c == FLOAT || c == OPT_INT || c == OPT_FLOAT || c == LIST;
}

void check_registration(const host::ClassDef& cls, Faults& faults) {
    // Works on what the host noted while loading, so it needs no instance and runs even for a
    // class that cannot be created.
    const host::ClassRecord& full = host::record(cls);
    if (full.setup_calls != 1) faults.add("main calls setup " + std::to_string(full.setup_calls) + " times");
    for (Code c : cls.creation_codes)
        if (!known_creation_code(c))
            faults.add("its creation codes hold the unknown code " + std::to_string(c));
    for (const host::Handler& h : cls.handlers) {
        if (h.kind != host::Binding::message) continue;
        if (h.selector->name.empty())
            faults.add("a message is bound with a null or empty selector");
        else if (!known_message_code(h.code))
            faults.add("\"" + h.selector->name + "\" is bound with the unknown argument code " +
                       std::to_string(h.code));
    }
    if (cls.load_posts.size() != 1) {
        faults.add("main posts " + std::to_string(cls.load_posts.size()) + " lines instead of one banner");
        // With no banner or several there is no single line to parse, so the banner's form goes
        // unchecked.
        return;
    }
    host::Banner banner;
    if (!host::read_banner(cls.load_posts[0], banner))
        faults.add("the banner does not have the form \"Vantrel Lib :: <name>  <Mmm dd yyyy> <hh:mm:ss>\"");
    else if (!same_name(banner.name, cls.name))
        faults.add("the banner names " + banner.name);
    else if (banner.credit != banner_credit)
        faults.add("the banner's credit is \"" + banner.credit + "\"");
}

// What a class says of its values (plugin.h's addparameters) must agree
// with what it binds: each name once, each message bound with a number, the
// positions of set each place from 0 once, outlets it has, and a slider
// over its default.
void check_parameters(const host::ClassDef& cls, int outlets, Faults& faults) {
    const auto& params = cls.parameters;
    // Which positions of set are taken. It grows to the highest position seen, so a place still
    // false at the end is a gap.
    std::vector<bool> placed;
    for (std::size_t k = 0; k < params.size(); ++k) {
        const auto& p = params[k];
        const std::string name = "parameter \"" + p.name + "\"";
        if (p.name.empty()) faults.add("a parameter has no name");
        for (std::size_t j = 0; j < k; ++j)
            if (params[j].name == p.name) faults.add(name + " is given twice");
        if (!p.selector.empty()) {
            const host::Handler* h = nullptr;
            // The !h test keeps the first binding of that name when there are several.
            for (const host::Handler& each : cls.handlers)
                if (!h && each.kind == host::Binding::message && each.selector->name == p.selector) h = &each;
            const bool number =
                h && (h->code == INT || h->code == OPT_INT || h->code == FLOAT || h->code == OPT_FLOAT);
            if (!number)
                faults.add(name + ": no message \"" + p.selector + "\" that takes a number is bound");
        }
        if (p.position >= 0) {
            // Position 2 arriving first makes three places, with 0 and 1 still false until their
            // parameters come.
            if (placed.size() <= static_cast<std::size_t>(p.position))
                placed.resize(static_cast<std::size_t>(p.position) + 1, false);
            if (placed[static_cast<std::size_t>(p.position)])
                faults.add(name + ": position " + std::to_string(p.position) + " of set is given twice");
            placed[static_cast<std::size_t>(p.position)] = true;
        }
        if (p.outlet >= outlets)
            faults.add(name + ": outlet " + std::to_string(p.outlet) + " is not one of the class's");
        // A step of 0 means no slider. The condition is written as a negated whole so that a NaN
        // in any of the numbers, which fails every comparison, is reported too.
        if (p.step != 0 && !(p.lo < p.hi && p.step > 0 && p.lo <= p.value && p.value <= p.hi))
            faults.add(name + ": its slider does not run from low to high over its default");
    }
    // Positions 0 and 2 alone leave place 1 false, and that is reported; a class without positions
    // skips the loop.
    for (std::size_t k = 0; k < placed.size(); ++k)
        if (!placed[k]) faults.add("no parameter takes position " + std::to_string(k) + " of set");
}

// ---- creation and release ----------------------------------------------------------

void check_lifecycle(host::ClassDef& cls, Faults& faults) {
    // Both counters are compared with their values from before the loop, so that only what these
    // creations and frees changed is held against the class.
    const std::size_t before = host::live_instances();
    const int unnotified = host::record(cls).unnotified_frees;
    std::string error;
    for (int k = 0; k < 10000; ++k) {
        Object* o = make(cls, {}, error);
        if (!o) {
            faults.add("creation fails: " + error);
            // A failed creation ends the loop at once; the counters are still compared for the
            // instances made until then.
            break;
        }
        host::destroy(o);
    }
    if (host::live_instances() != before)
        faults.add(std::to_string(host::live_instances() - before) +
                   " instances left after 10000 create/free");
    if (host::record(cls).unnotified_frees != unnotified)
        faults.add("its free function does not call notify_free");
}

// ---- bad and extreme input ------------------------------------------------------------

Atom int_atom(std::int32_t v) {
    Atom a;
    atom_set_int(&a, v);
    return a;
}
Atom float_atom(float v) {
    Atom a;
    atom_set_float(&a, v);
    return a;
}

// The order matters: argument_lists picks entries by index and expects the symbol last. The floats
// include 2147483648, the first value past the int range, and 1e-45, which rounds to the smallest
// subnormal float.
std::vector<Atom> extremes() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    Atom sym;
    atom_set_symbol(&sym, host::intern("foo")->id);
    return {int_atom(0),
            int_atom(1),
            int_atom(-1),
            int_atom(2147483647),
            int_atom(-2147483647 - 1),
            float_atom(0.f),
            float_atom(-0.f),
            float_atom(1e38f),
            float_atom(-1e38f),
            float_atom(inf),
            float_atom(-inf),
            float_atom(std::numeric_limits<float>::quiet_NaN()),
            float_atom(2147483648.f),
            float_atom(-2147483648.f),
            float_atom(1e-45f),
            sym};
}

// Argument lists for a message: none, each extreme alone, extra atoms, and
// for lists long runs of each extreme and a mixed list past any table.
std::vector<std::vector<Atom>> argument_lists(Code code) {
    const std::vector<Atom> ex = extremes();
    // The inner braces make one empty list, the message without arguments, rather than no lists at
    // all.
    std::vector<std::vector<Atom>> lists{{}};
    for (const Atom& a : ex) lists.push_back({a});
    // Mixes 1, 1e38, the symbol, 2147483647 and NaN, so that a handler meets more atoms than it
    // may expect and a wrong type in the middle.
    lists.push_back({ex[1], ex[7], ex.back(), ex[3], ex[11]});
    if (code == LIST) {
        for (const Atom& a : ex) lists.emplace_back(20, a);
        std::vector<Atom> mixed;
        // There are 16 extremes and 7 shares no factor with 16, so any 16 atoms in a row hold each
        // extreme once: indices 0, 7, 14, 5 and so on.
        for (int k = 0; k < 300; ++k) mixed.push_back(ex[static_cast<std::size_t>(k * 7) % ex.size()]);
        lists.push_back(mixed);
    }
    return lists;
}

// Bangs after the step just done, which the step's text then says.
void bangs(Object* o, int n) {
    recorder.target = o;
    recorder.trace = nullptr;
    std::string error;
    // A copy is needed because snprintf may not read from the buffer it writes to.
    const std::string before(current, strnlen(current, current_size));
    std::snprintf(current, current_size, "%s, then bang", before.c_str());
    // A class that binds no bang is left alone: the loop ends before its first call.
    for (int k = 0; k < n && host::class_of(o)->bang; ++k) timed([&] { host::send_bang(o, error); });
}

// Every bound selector, the int and the float with every extreme, each
// followed by a few bangs to step from the state it left.
void abuse(Object* o) {
    // Walks the class's own bindings, so a new message is covered without a change here. State is
    // carried from one input to the next on purpose: nothing resets the instance, and later inputs
    // meet whatever earlier ones left.
    host::ClassDef& cls = *host::class_of(o);
    recorder.target = o;
    recorder.trace = nullptr;
    std::string error;
    const double dinf = std::numeric_limits<double>::infinity();
    // Sent as doubles, so these also reach past the float range: 1e308 would become infinite in a
    // float, and 5e-324, the smallest subnormal double, would become 0.
    const double doubles[] = {0.0,          -0.0,          1e38,  -1e38,  dinf,   -dinf, std::nan(""),
                              2147483647.0, -2147483648.0, 1e308, -1e308, 5e-324, 0.5};
    const std::int32_t ints[] = {0, 1, -1, 2, 10, 46, 47, 255, 256, -256, 2147483647, -2147483647 - 1};
    for (const host::Handler& h : cls.handlers) {
        switch (h.kind) {
        case host::Binding::bang:
            std::snprintf(current, current_size, "%s: bang", cls.name.c_str());
            timed([&] { host::send_bang(o, error); });
            bangs(o, 2);
            break;
        case host::Binding::int_:
        // Either binding gets both the ints and the floats, so a class that binds only one of them
        // is also sent the other kind. A class that binds both goes through the two series twice.
        case host::Binding::float_:
            for (std::int32_t n : ints) {
                std::snprintf(current, current_size, "%s: the int %d", cls.name.c_str(), n);
                timed([&] { host::send_int(o, n, error); });
                bangs(o, 3);
            }
            for (double f : doubles) {
                std::snprintf(current, current_size, "%s: the float %g", cls.name.c_str(), f);
                timed([&] { host::send_float(o, f, error); });
                bangs(o, 3);
            }
            break;
        case host::Binding::message:
            for (const std::vector<Atom>& atoms : argument_lists(h.code)) {
                std::snprintf(current, current_size, "%s: \"%s\"", cls.name.c_str(),
                              describe(h.selector->name, atoms).c_str());
                // The longest list from argument_lists has 300 atoms, well within a short; keep it
                // so when adding longer ones.
                const short count = static_cast<short>(atoms.size());
                timed([&] { host::send_message(o, h.selector, atoms.data(), count, error); });
                bangs(o, 3);
            }
            break;
        }
    }
}

void check_input(host::ClassDef& cls, Faults& faults) {
    std::string error;
    // Each extreme is passed as 1, 2 and 20 equal creation arguments. Refusing them is no fault;
    // an instance that does come out is stepped three times and freed.
    for (const Atom& a : extremes())
        for (std::size_t n : {1, 2, 20})
            if (Object* o = make(cls, std::vector<Atom>(n, a), error)) {
                bangs(o, 3);
                host::destroy(o);
            }
    Object* o = make(cls, {}, error);
    if (!o) return;
    abuse(o);
    // The second round meets the same inputs with the output mode on, and starts from the state
    // the first round left.
    send_line(o, "om 1");
    abuse(o);
    host::destroy(o);
    // Covers every instance driven since check_class cleared the flag, including those made with
    // odd creation arguments.
    if (recorder.strayed) faults.add("an instance sends out of another instance's outlets");
}

// ---- help texts ---------------------------------------------------------------------

void check_help(host::ClassDef& cls, Faults& faults) {
    std::string error;
    Object* o = make(cls, {}, error);
    if (!o) return;
    for (long message : {ASSIST_INLET, ASSIST_OUTLET})
        for (long index = -1; index <= 16; ++index) {
            std::snprintf(current, current_size, "%s: help text %ld/%ld", cls.name.c_str(), message, index);
            std::string text;
            bool overflow = false;
            host::assist(o, message, index, text, &overflow);
            if (overflow)
                faults.add("the help text for " + std::string(message == ASSIST_INLET ? "inlet" : "outlet") +
                           " index " + std::to_string(index) + " overruns its buffer");
        }
    host::destroy(o);
}

// ---- fixed scenarios ---------------------------------------------------------------

struct Scenario {
    std::string name;
    std::vector<std::string> lines;
};

void repeat_bang(std::vector<std::string>& lines, int n) {
    lines.insert(lines.end(), static_cast<std::size_t>(n), "bang");
}

// The defaults, every list message with a list of values, every value
// message with a value (output mode on), and a fixed random sequence.
std::vector<Scenario> scenarios(const host::ClassDef& cls) {
    // Built from the bindings and constants alone, so the same class gives the same lines on every
    // call; the comparisons in check_repeatable and check_isolation and the printed hashes depend
    // on that.
    std::vector<Scenario> all;
    Scenario defaults{"defaults", {}};
    repeat_bang(defaults.lines, 3000);
    all.push_back(defaults);

    Scenario lists{"lists", {}};
    Scenario values{"values", {"om 1"}};
    // Numbers the bound messages from 1, skipped ones included, so that neighbours get different
    // values. Binding messages in another order therefore changes the traces.
    int k = 0;
    for (const host::Handler& h : cls.handlers) {
        if (h.kind != host::Binding::message) continue;
        const std::string& sel = h.selector->name;
        ++k;
        if (h.code == LIST) {
            std::string line = sel;
            // Sixteen different values between 0.03125 and 0.96875, shuffled because 5 shares no
            // factor with 16. For k = 1 the list starts 0.09375, 0.40625, 0.71875.
            for (int p = 0; p < 16; ++p) line += " " + std::to_string(0.0625 * ((p * 5 + k) % 16) + 0.03125);
            lists.lines.push_back(line);
            repeat_bang(lists.lines, 500);
        } else if (h.code != ASSIST && sel != "om") {
            const bool int_code = h.code == INT || h.code == OPT_INT;
            // The third message gets 4 if it takes an int, else 0.300000. Ints stay between 1 and
            // 5, and the fifth message starts again at 1.
            values.lines.push_back(sel + " " +
                                   (int_code ? std::to_string(k % 5 + 1) : std::to_string(0.1 * k)));
            repeat_bang(values.lines, 200);
        }
    }
    if (cls.int_) values.lines.insert(values.lines.end(), {"3", "bang", "bang"});
    if (cls.float_) values.lines.insert(values.lines.end(), {"0.015", "bang", "bang"});
    all.push_back(lists);
    all.push_back(values);

    Scenario random{"random", {}};
    // The fixed seed gives the same 3000 lines each time for the same class.
    lines::Random r{0x5eed};
    for (int n = 0; n < 3000; ++n) random.lines.push_back(lines::line(cls, r));
    // Must stay last: check_isolation takes the random scenario with back().
    all.push_back(random);
    return all;
}

// Plays the lines on the caller's instance, which stays alive, or on a fresh one that is freed
// here. What an instance sends while it is being created is not in the trace, since recording
// starts with the first line.
std::vector<Value> play(host::ClassDef& cls, const Scenario& s, Object* o = nullptr) {
    std::vector<Value> trace;
    std::string error;
    Object* own = o ? nullptr : make(cls, {}, error);
    for (const std::string& line : s.lines) send_line(o ? o : own, line, &trace);
    // The recorder points at the local trace; left set, a later callback would write through a
    // dangling pointer.
    recorder.trace = nullptr;
    if (own) host::destroy(own);
    return trace;
}

// A 64-bit FNV-1a over the trace, fed byte by byte from the lowest, so the result does not depend
// on the machine's byte order.
std::uint64_t hash(const std::vector<Value>& trace) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](std::uint64_t v) {
        for (int b = 0; b < 8; ++b) h = (h ^ ((v >> (8 * b)) & 0xFF)) * 0x100000001b3ull;
    };
    for (const Value& v : trace) {
        // Packs outlet and type into one number: a float from outlet 1 mixes in 2, an int from it
        // 3. An int 0 and a float 0.0 thus hash differently although their bits are equal.
        mix(static_cast<std::uint64_t>(v.outlet) * 2 + v.is_int);
        mix(v.bits);
    }
    return h;
}

// Each play makes its own instance, so a difference comes from something outside the instance's
// fresh state, such as memory never set or a static variable carried over from the first play.
// Whole traces are compared, not hashes.
void check_repeatable(host::ClassDef& cls, Faults& faults) {
    for (const Scenario& s : scenarios(cls))
        if (play(cls, s) != play(cls, s))
            faults.add("the " + s.name + " scenario gives two different traces");
}

// An instance made before another is abused and one made after must answer alike.
void check_isolation(host::ClassDef& cls, Faults& faults) {
    std::string error;
    // The order is the point of the test: this one lives through the abuse of its neighbour, while
    // the other is made only after the victim is gone. Shared state that the abuse changed shows
    // as a difference between the two.
    Object* before = make(cls, {}, error);
    if (!before) return;
    if (Object* victim = make(cls, {}, error)) {
        abuse(victim);
        host::destroy(victim);
    }
    Object* after = make(cls, {}, error);
    const Scenario s = scenarios(cls).back();
    if (after && play(cls, s, before) != play(cls, s, after))
        faults.add("abusing one instance changes what another sends");
    host::destroy(before);
    host::destroy(after);
}

// ---- per class ----------------------------------------------------------------------

bool check_class(const std::string& name, const host::SearchPath& path) {
    Faults faults;
    std::string error;
    // Both globals gather findings for a whole class, so they are cleared before the first step.
    recorder.strayed = false;
    slow.clear();
    std::snprintf(current, current_size, "%s: loading", name.c_str());
    host::ClassDef* cls = host::load_class(name, path, error);
    if (!cls) {
        faults.add(error);
    } else {
        check_registration(*cls, faults);
        // The outlets can only be counted on an instance. This creation also decides whether to go
        // on, because the checks below start from instances made without arguments.
        Object* o = make(*cls, {}, error);
        if (!o) {
            faults.add("cannot be created without arguments: " + error);
        } else {
            check_parameters(*cls, host::outlet_count(o), faults);
            host::destroy(o);
            check_lifecycle(*cls, faults);
            check_input(*cls, faults);
            check_help(*cls, faults);
            check_repeatable(*cls, faults);
            check_isolation(*cls, faults);
        }
        // Added last, because any of the checks above may have set slow.
        if (!slow.empty()) faults.add("holds the host for more than a second on " + slow);
    }
    std::string line = name + (faults.list.empty() ? "  ok" : "  FAILED: ");
    // Joins all faults on one line, as "name  FAILED: first; second".
    for (std::size_t k = 0; k < faults.list.size(); ++k) line += (k ? "; " : "") + faults.list[k];
    cli::out::print("%s\n", line.c_str());
    cli::out::flush();
    // Set only after the flush: a child that dies earlier leaves it false, and the parent then
    // reports the class itself.
    progress->reported = true;
    return faults.list.empty();
}

// Judges nothing: it prints for each scenario the class, the scenario, the number of values sent
// and their hash as 16 hex digits. Only a failed load returns false.
bool trace_class(const std::string& name, const host::SearchPath& path) {
    std::string error;
    std::snprintf(current, current_size, "%s: loading", name.c_str());
    host::ClassDef* cls = host::load_class(name, path, error);
    if (!cls) {
        cli::out::print("%s  FAILED: %s\n", name.c_str(), error.c_str());
        cli::out::flush();
        progress->reported = true;
        return false;
    }
    for (const Scenario& s : scenarios(*cls)) {
        std::snprintf(current, current_size, "%s: the %s scenario", name.c_str(), s.name.c_str());
        const std::vector<Value> trace = play(*cls, s);
        cli::out::print("%s %s %zu %016llx\n", name.c_str(), s.name.c_str(), trace.size(),
                        static_cast<unsigned long long>(hash(trace)));
    }
    cli::out::flush();
    progress->reported = true;
    return true;
}

constexpr unsigned time_limit = 300;  // seconds for one class

// Checks one class in a child process; true when it passes. A child that
// dies before it has printed its result is reported here, with the step.
// Checks a class in a child process. written turns false when the child
// could not write its result.
bool isolated(const std::string& name, const host::SearchPath& path, bool trace, bool& written) {
    // Text still buffered at the fork would be copied into the child and printed twice.
    cli::out::flush();
    // The mapping serves one class after another, so the last child's step and result must be
    // wiped before the fork.
    progress->step[0] = 0;
    progress->reported = false;
    const pid_t child = fork();
    if (child < 0) {
        cli::out::print("%s  FAILED: no child process to check it in: %s\n", name.c_str(),
                        std::strerror(errno));
        return false;
    }
    if (child == 0) {
        // SIGALRM ends the child unless it is caught, and so stops a plug-in that never returns;
        // the parent recognises the signal below.
        alarm(time_limit);
        const bool ok = trace ? trace_class(name, path) : check_class(name, path);
        cli::out::flush();
        // _exit skips the exit handlers and static destructors that the child inherited from the
        // parent. A failed write outranks the verdict, since the result line may be lost.
        _exit(cli::out::failed() ? cli::IO : ok ? 0 : 1);
    }
    int status = 0;
    // A signal to the parent can interrupt the wait; without the retry, status would be read
    // before the child has ended.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status) && WEXITSTATUS(status) == cli::IO) {
        written = false;
        return false;
    }
    // The exit status counts only with reported set: a plug-in that calls exit(0) itself would
    // otherwise pass its class.
    if (WIFEXITED(status) && progress->reported) return WEXITSTATUS(status) == 0;
    const std::size_t length = strnlen(progress->step, current_size);
    // Nothing is written yet if the child dies before its first step, so the text falls back to
    // "starting".
    const std::string step = length ? std::string(progress->step, length) : name + ": starting";
    std::string why;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
        why = "no answer within " + std::to_string(time_limit) + " s";
    } else if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        // Returns null for a signal without an abbreviation, and the number is shown instead. A
        // segmentation fault reads "killed by SIGSEGV (Segmentation fault)".
        const char* abbrev = sigabbrev_np(sig);
        why = "killed by " + (abbrev ? "SIG" + std::string(abbrev) : "signal " + std::to_string(sig)) + " (" +
              strsignal(sig) + ")";
    } else {
        why = "exited with status " + std::to_string(WEXITSTATUS(status)) + " before its result";
    }
    cli::out::print("%s  FAILED: %s on %s\n", name.c_str(), why.c_str(), step.c_str());
    return false;
}

}  // namespace

int run(const std::vector<std::string>& classes, const host::SearchPath& path, bool trace) {
    // An empty list of names means every class on the path.
    const std::vector<std::string> names = classes.empty() ? host::list_classes(path) : classes;
    if (names.empty()) cli::fail(cli::USAGE, "no plug-ins on the path");
    // MAP_SHARED is what lets the parent read the child's writes; a private mapping would give the
    // child its own copy at the first write.
    void* shared = mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        cli::fail(cli::USAGE,
                  std::string("no shared memory for the child processes: ") + std::strerror(errno));
    progress = static_cast<Progress*>(shared);
    current = progress->step;
    // Set before the forks, so each child inherits it.
    host::set_console_sink(quiet, nullptr);
    bool all = true;
    bool written = true;
    for (const std::string& name : names) {
        // isolated stands on the left so that && cannot skip it: after one failure the remaining
        // classes are still checked.
        all = isolated(name, path, trace, written) && all;
        // Once output cannot be written, further results would be lost as well, so the run stops
        // here.
        if (!written || !cli::out::flush()) break;
    }
    host::set_console_sink(nullptr, nullptr);
    munmap(shared, sizeof(Progress));
    const int status = cli::out::settle(all ? 0 : 1);
    // A write that failed in a child is known here only through written, and it outranks both pass
    // and fail.
    return written ? status : static_cast<int>(cli::IO);
}

}  // namespace vt::check

namespace vt::cli {

int check_command(Call& call) {
    Parser p(call, "[OPTION]... [CLASS]...",
             "Validate plug-ins: registration and banner, 10000 creations and frees, bad and extreme input "
             "to every message, help texts inside their buffer, repeatable traces, instances that keep to "
             "themselves. Each class is checked in a child process of its own, so that a crash is reported "
             "with its signal and step. One line per class; the status is 1 when any fails.");
    std::vector<std::string> names;
    bool trace = false;
    p.group("Check");
    p.arguments("CLASS", names, "the classes (default: all on the plug-in path)");
    p.option("--trace", flag(trace),
             "print a hash of what each fixed scenario sends instead, to compare builds");
    // Fills names and trace from the command line, so it has to come before they are used.
    p.parse();
    return check::run(names, p.path(), trace);
}

}  // namespace vt::cli
