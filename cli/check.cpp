// The plug-in validator: registration and banner, creation and release,
// bad and extreme input to every bound selector, help texts inside their
// buffer, repeatable traces and instances that keep to themselves.
#include "check.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "frame/frame.h"
#include "lines.h"
#include "output.h"

namespace vt::check {
namespace {

// ---- what instances send ---------------------------------------------------

struct Value {
    int outlet;
    bool is_int;
    std::uint64_t bits;
    bool operator==(const Value&) const = default;
};

struct Recorder {
    Object* target = nullptr;      // the instance being driven
    std::vector<Value>* trace = nullptr;
    bool strayed = false;          // something was sent from another instance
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
    record(from, outlet, true, static_cast<std::uint32_t>(v));
}
void quiet(void*, const char*) {}

// ---- a watchdog against handlers that do not return ----------------------------

char current[512];

void on_alarm(int) {
    const char* head = "vt check: no answer within the time limit: ";
    (void)!write(STDOUT_FILENO, head, std::strlen(head));
    (void)!write(STDOUT_FILENO, current, strnlen(current, sizeof current));
    (void)!write(STDOUT_FILENO, "\n", 1);
    _exit(1);
}

// ---- driving an instance --------------------------------------------------------

struct Faults {
    std::vector<std::string> list;
    void add(const std::string& what) {
        for (const std::string& f : list)
            if (f == what) return;
        list.push_back(what);
    }
};

// Delivers a line of text, recording into trace; false when it is refused.
bool send_line(Object* o, const std::string& line, std::vector<Value>* trace = nullptr) {
    std::snprintf(current, sizeof current, "%s: \"%s\"", host::class_of(o)->name.c_str(), line.c_str());
    recorder.target = o;
    recorder.trace = trace;
    host::Message m;
    std::string error;
    return host::parse_line(line, m, error) && host::deliver(o, m, error);
}

// The first call that held the host for more than a second.
std::string slow;

template <class F>
void timed(F&& deliver) {
    const auto start = std::chrono::steady_clock::now();
    deliver();
    if (slow.empty() && std::chrono::steady_clock::now() - start > std::chrono::seconds(1)) slow = current;
}

// A message as typed: the selector and at most a few of its atoms.
std::string describe(const std::string& head, const std::vector<Atom>& atoms) {
    std::string s = head;
    for (std::size_t k = 0; k < atoms.size() && k < 5; ++k) s += (s.empty() ? "" : " ") + host::atom_text(atoms[k]);
    if (atoms.size() > 5) s += " ... (" + std::to_string(atoms.size()) + " atoms)";
    return s;
}

Object* make(host::ClassDef& cls, const std::vector<Atom>& atoms, std::string& error) {
    std::snprintf(current, sizeof current, "%s: creation \"%s\"", cls.name.c_str(), describe("", atoms).c_str());
    Object* o = nullptr;
    timed([&] { o = host::create(cls, atoms, error); });
    return o;
}

// ---- registration and banner -----------------------------------------------------

bool same_name(const std::string& banner_name, const std::string& cls) {
    if (banner_name.size() != cls.size()) return false;
    for (std::size_t k = 0; k < cls.size(); ++k) {
        const char a = banner_name[k], b = cls[k];
        if (a != b && !((a == '-' || a == '_') && (b == '-' || b == '_'))) return false;
    }
    return true;
}

void check_registration(const host::ClassDef& cls, Faults& faults) {
    if (cls.setup_calls != 1) faults.add("main calls setup " + std::to_string(cls.setup_calls) + " times");
    if (cls.load_posts.size() != 1) {
        faults.add("main posts " + std::to_string(cls.load_posts.size()) + " lines instead of one banner");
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

// ---- creation and release ----------------------------------------------------------

void check_lifecycle(host::ClassDef& cls, Faults& faults) {
    const std::size_t before = host::live_instances();
    const int unnotified = cls.unnotified_frees;
    std::string error;
    for (int k = 0; k < 10000; ++k) {
        Object* o = make(cls, {}, error);
        if (!o) {
            faults.add("creation fails: " + error);
            break;
        }
        host::destroy(o);
    }
    if (host::live_instances() != before)
        faults.add(std::to_string(host::live_instances() - before) + " instances left after 10000 create/free");
    if (cls.unnotified_frees != unnotified) faults.add("its free function does not call notify_free");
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

std::vector<Atom> extremes() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    Atom sym;
    atom_set_symbol(&sym, host::intern("foo")->id);
    return {int_atom(0), int_atom(1), int_atom(-1), int_atom(2147483647), int_atom(-2147483647 - 1),
            float_atom(0.f), float_atom(-0.f), float_atom(1e38f), float_atom(-1e38f), float_atom(inf),
            float_atom(-inf), float_atom(std::numeric_limits<float>::quiet_NaN()), float_atom(2147483648.f),
            float_atom(-2147483648.f), float_atom(1e-45f), sym};
}

// Argument lists for a message: none, each extreme alone, extra atoms, and
// for lists long runs of each extreme and a mixed list past any table.
std::vector<std::vector<Atom>> argument_lists(Code code) {
    const std::vector<Atom> ex = extremes();
    std::vector<std::vector<Atom>> lists{{}};
    for (const Atom& a : ex) lists.push_back({a});
    lists.push_back({ex[1], ex[7], ex.back(), ex[3], ex[11]});
    if (code == LIST) {
        for (const Atom& a : ex) lists.emplace_back(20, a);
        std::vector<Atom> mixed;
        for (int k = 0; k < 300; ++k) mixed.push_back(ex[static_cast<std::size_t>(k * 7) % ex.size()]);
        lists.push_back(mixed);
    }
    return lists;
}

void bangs(Object* o, int n) {
    recorder.target = o;
    recorder.trace = nullptr;
    std::string error;
    for (int k = 0; k < n && host::class_of(o)->bang; ++k) timed([&] { host::send_bang(o, error); });
}

// Every bound selector, the int and the float with every extreme, each
// followed by a few bangs to step from the state it left.
void abuse(Object* o) {
    host::ClassDef& cls = *host::class_of(o);
    recorder.target = o;
    recorder.trace = nullptr;
    std::string error;
    const double dinf = std::numeric_limits<double>::infinity();
    const double doubles[] = {0.0,  -0.0, 1e38, -1e38, dinf, -dinf, std::nan(""), 2147483647.0, -2147483648.0,
                              1e308, -1e308, 5e-324, 0.5};
    const std::int32_t ints[] = {0, 1, -1, 2, 10, 46, 47, 255, 256, -256, 2147483647, -2147483647 - 1};
    for (const host::Handler& h : cls.handlers) {
        switch (h.kind) {
        case host::Binding::bang: bangs(o, 3); break;
        case host::Binding::int_:
        case host::Binding::float_:
            for (std::int32_t n : ints) {
                std::snprintf(current, sizeof current, "%s: the int %d", cls.name.c_str(), n);
                timed([&] { host::send_int(o, n, error); });
                bangs(o, 3);
            }
            for (double f : doubles) {
                std::snprintf(current, sizeof current, "%s: the float %g", cls.name.c_str(), f);
                timed([&] { host::send_float(o, f, error); });
                bangs(o, 3);
            }
            break;
        case host::Binding::message:
            for (const std::vector<Atom>& atoms : argument_lists(h.code)) {
                std::snprintf(current, sizeof current, "%s: \"%s\"", cls.name.c_str(),
                              describe(h.selector->name, atoms).c_str());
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
    for (const Atom& a : extremes())
        for (std::size_t n : {1, 2, 20})
            if (Object* o = make(cls, std::vector<Atom>(n, a), error)) {
                bangs(o, 3);
                host::destroy(o);
            }
    Object* o = make(cls, {}, error);
    if (!o) return;
    abuse(o);
    send_line(o, "om 1");
    abuse(o);
    host::destroy(o);
    if (recorder.strayed) faults.add("an instance sends out of another instance's outlets");
}

// ---- help texts ---------------------------------------------------------------------

void check_help(host::ClassDef& cls, Faults& faults) {
    std::string error;
    Object* o = make(cls, {}, error);
    if (!o) return;
    for (long message : {ASSIST_INLET, ASSIST_OUTLET})
        for (long index = -1; index <= 16; ++index) {
            std::snprintf(current, sizeof current, "%s: help text %ld/%ld", cls.name.c_str(), message, index);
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
    std::vector<Scenario> all;
    Scenario defaults{"defaults", {}};
    repeat_bang(defaults.lines, 3000);
    all.push_back(defaults);

    Scenario lists{"lists", {}};
    Scenario values{"values", {"om 1"}};
    int k = 0;
    for (const host::Handler& h : cls.handlers) {
        if (h.kind != host::Binding::message) continue;
        const std::string& sel = h.selector->name;
        ++k;
        if (h.code == LIST) {
            std::string line = sel;
            for (int p = 0; p < 16; ++p) line += " " + std::to_string(0.0625 * ((p * 5 + k) % 16) + 0.03125);
            lists.lines.push_back(line);
            repeat_bang(lists.lines, 500);
        } else if (h.code != ASSIST && sel != "om") {
            const bool int_code = h.code == INT || h.code == OPT_INT;
            values.lines.push_back(sel + " " + (int_code ? std::to_string(k % 5 + 1) : std::to_string(0.1 * k)));
            repeat_bang(values.lines, 200);
        }
    }
    if (cls.int_) values.lines.insert(values.lines.end(), {"3", "bang", "bang"});
    if (cls.float_) values.lines.insert(values.lines.end(), {"0.015", "bang", "bang"});
    all.push_back(lists);
    all.push_back(values);

    Scenario random{"random", {}};
    lines::Random r{0x5eed};
    for (int n = 0; n < 3000; ++n) random.lines.push_back(lines::line(cls, r));
    all.push_back(random);
    return all;
}

std::vector<Value> play(host::ClassDef& cls, const Scenario& s, Object* o = nullptr) {
    std::vector<Value> trace;
    std::string error;
    Object* own = o ? nullptr : make(cls, {}, error);
    for (const std::string& line : s.lines) send_line(o ? o : own, line, &trace);
    recorder.trace = nullptr;
    if (own) host::destroy(own);
    return trace;
}

std::uint64_t hash(const std::vector<Value>& trace) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](std::uint64_t v) {
        for (int b = 0; b < 8; ++b) h = (h ^ ((v >> (8 * b)) & 0xFF)) * 0x100000001b3ull;
    };
    for (const Value& v : trace) {
        mix(static_cast<std::uint64_t>(v.outlet) * 2 + v.is_int);
        mix(v.bits);
    }
    return h;
}

void check_repeatable(host::ClassDef& cls, Faults& faults) {
    for (const Scenario& s : scenarios(cls))
        if (play(cls, s) != play(cls, s)) faults.add("the " + s.name + " scenario gives two different traces");
}

// An instance made before another is abused and one made after must answer alike.
void check_isolation(host::ClassDef& cls, Faults& faults) {
    std::string error;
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
    recorder.strayed = false;
    slow.clear();
    std::snprintf(current, sizeof current, "%s: loading", name.c_str());
    host::ClassDef* cls = host::load_class(name, path, error);
    if (!cls) {
        faults.add(error);
    } else {
        check_registration(*cls, faults);
        Object* o = make(*cls, {}, error);
        if (!o) {
            faults.add("cannot be created without arguments: " + error);
        } else {
            host::destroy(o);
            check_lifecycle(*cls, faults);
            check_input(*cls, faults);
            check_help(*cls, faults);
            check_repeatable(*cls, faults);
            check_isolation(*cls, faults);
        }
        if (!slow.empty()) faults.add("holds the host for more than a second on " + slow);
    }
    std::string line = name + (faults.list.empty() ? "  ok" : "  FAILED: ");
    for (std::size_t k = 0; k < faults.list.size(); ++k) line += (k ? "; " : "") + faults.list[k];
    cli::out::print("%s\n", line.c_str());
    cli::out::flush();
    return faults.list.empty();
}

bool trace_class(const std::string& name, const host::SearchPath& path) {
    std::string error;
    host::ClassDef* cls = host::load_class(name, path, error);
    if (!cls) {
        cli::out::print("%s  FAILED: %s\n", name.c_str(), error.c_str());
        return false;
    }
    for (const Scenario& s : scenarios(*cls)) {
        const std::vector<Value> trace = play(*cls, s);
        cli::out::print("%s %s %zu %016llx\n", name.c_str(), s.name.c_str(), trace.size(),
                    static_cast<unsigned long long>(hash(trace)));
    }
    return true;
}

}  // namespace

int run(const std::vector<std::string>& classes, const host::SearchPath& path, bool trace) {
    const std::vector<std::string> names = classes.empty() ? host::list_classes(path) : classes;
    if (names.empty()) {
        std::fprintf(stderr, "vt check: no plug-ins on the path\n");
        return 2;
    }
    host::set_console_sink(quiet, nullptr);
    host::set_output_sink({nullptr, record_float, record_int});
    signal(SIGALRM, on_alarm);
    bool all = true;
    for (const std::string& name : names) {
        alarm(300);
        all = (trace ? trace_class(name, path) : check_class(name, path)) && all;
        if (!cli::out::flush()) break;
    }
    alarm(0);
    host::set_console_sink(nullptr, nullptr);
    return cli::out::finish(all ? 0 : 1);
}

}  // namespace vt::check
