// Orbits as numpy arrays: vt.orbit (one), vt.orbits (one per value of some
// parameters or per start, into one 3-D array) and vt.bifurcation (one
// outlet of those, after a transient). Classes with a block path step
// through it, many instances side by side (embed::blocks_of); the others
// bang once a row. Each orbit is its own instance's, so that the arrays are
// the same bytes for any number of threads.
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>

#include "explore/orbit.h"
#include "host/limits.h"
#include "vtpy.h"

namespace vtpy {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// ---- memory for rows ------------------------------------------------------------------------

// An orbit's rows: numpy's own memory while small, so that an array is as
// big as its rows; from 8 MiB on, a mapping in huge pages, and the mapping
// of the last large array freed is kept for the next of about its size,
// which then skips the kernel's zeroing of new pages.
constexpr std::size_t huge_from = 8u << 20;

struct Mapping {
    void* data = nullptr;
    std::size_t bytes = 0;
};
std::mutex spare_lock;
Mapping spare;

void release_mapping(void* p) {
    auto* m = static_cast<Mapping*>(p);
    Mapping old;
    {
        std::lock_guard lock(spare_lock);
        old = spare;
        spare = *m;
    }
    if (old.data) munmap(old.data, old.bytes);
    delete m;
}

py::array_t<double> rows_array(std::vector<py::ssize_t> shape) {
    std::size_t count = 1;
    for (py::ssize_t s : shape) count *= static_cast<std::size_t>(s);
    if (count > (std::numeric_limits<std::size_t>::max() >> 4)) throw std::bad_alloc();
    const std::size_t bytes = count * sizeof(double);
    if (bytes < huge_from) return py::array_t<double>(shape);
    constexpr std::size_t huge = 2u << 20;
    const std::size_t need = (bytes + huge - 1) / huge * huge;
    auto m = std::make_unique<Mapping>();
    {
        std::lock_guard lock(spare_lock);
        if (spare.data && spare.bytes >= need && spare.bytes <= 2 * need) *m = std::exchange(spare, {});
    }
    if (!m->data) {
        void* p = mmap(nullptr, need, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        madvise(p, need, MADV_HUGEPAGE);
        *m = {p, need};
    }
    double* data = static_cast<double*>(m->data);
    py::capsule owner(m.release(), release_mapping);
    return py::array_t<double>(shape, data, owner);
}

// ---- one orbit's setting ---------------------------------------------------------------------

// What sets one orbit apart: value messages as full doubles, sent after the
// setup's messages.
using Values = std::vector<std::pair<Symbol*, double>>;

// Where orbit k's outlet j's value of kept row r goes: base(k, j) + r * stride.
struct Layout {
    std::function<double*(long long orbit, int outlet)> base;
    long stride;
};

struct Batch {
    const Cls* cls;
    explore::Setup setup;
    std::vector<Atom> atoms;
    std::vector<Values> settings;  // one per orbit (empty: the setup alone)
    long long orbits = 1, rows = 0, transient = 0, every = 1;
    int outlets = 0;
};

// Makes the instance of orbit k, its setup and setting sent (what they
// send goes nowhere).
Object* make_orbit(const Batch& b, long long k, std::string& error) {
    Object* o = host::create(*b.cls->def, b.atoms, {}, error);
    if (!o) return nullptr;
    for (const std::string& line : b.setup.messages) {
        host::Message msg;
        if (!host::parse_line(line, msg, error) || !host::deliver(o, msg, error)) {
            host::destroy(o);
            return nullptr;
        }
    }
    if (!b.settings.empty())
        for (const auto& [selector, v] : b.settings[static_cast<std::size_t>(k)])
            if (!host::send_value(o, selector, v, error)) {
                host::destroy(o);
                return nullptr;
            }
    return o;
}

// Orbits first to last - 1 into the layout, on the calling thread.
bool run_batch(const Batch& b, const Layout& into, long long first, long long last, std::string& error) {
    const int m = b.outlets;
    std::vector<Object*> objects;
    struct Free {
        std::vector<Object*>& o;
        ~Free() {
            for (Object* x : o) host::destroy(x);
        }
    } free_them{objects};
    for (long long k = first; k < last; ++k) {
        Object* o = make_orbit(b, k, error);
        if (!o) return false;
        objects.push_back(o);
    }
    const int count = static_cast<int>(objects.size());
    const std::size_t width = static_cast<std::size_t>(m);
    std::vector<double> scratch(width * static_cast<std::size_t>(count) + 1);
    Blocks blocks = b.cls->def->blocks;
    if (blocks) {
        // Pointers: per orbit, one per outlet, into the rows or the scratch.
        std::vector<double*> kept(width * static_cast<std::size_t>(count)), waste(kept.size());
        std::vector<double* const*> kept_of(static_cast<std::size_t>(count)), waste_of(kept_of.size());
        for (int k = 0; k < count; ++k) {
            for (std::size_t j = 0; j < width; ++j) {
                kept[k * width + j] = into.base(first + k, static_cast<int>(j));
                waste[k * width + j] = &scratch[k * width + j];
            }
            kept_of[static_cast<std::size_t>(k)] = &kept[k * width];
            waste_of[static_cast<std::size_t>(k)] = &waste[k * width];
        }
        auto idle = [&](long long n) {
            for (long long done = 0; done < n;) {
                const long step = static_cast<long>(std::min<long long>(n - done, 1 << 16));
                blocks(objects.data(), count, step, waste_of.data(), 0);
                done += step;
                explore::poll_stop();
            }
        };
        idle(b.transient);
        if (b.every == 1) {
            for (long long done = 0; done < b.rows;) {
                const long step = static_cast<long>(std::min<long long>(b.rows - done, 1 << 16));
                blocks(objects.data(), count, step, kept_of.data(), into.stride);
                for (double*& p : kept) p += step * into.stride;
                done += step;
                explore::poll_stop();
            }
        } else {
            for (long long r = 0; r < b.rows; ++r) {
                blocks(objects.data(), count, 1, kept_of.data(), 0);
                for (double*& p : kept) p += into.stride;
                // The last kept row is not followed by bangs past the orbit's n.
                if (r + 1 < b.rows) idle(b.every - 1);
            }
        }
        return true;
    }
    // Bang by bang: each outlet that sends writes its row's place.
    struct Row {
        double* const* at;
        static void on_float(void* c, Object*, int outlet, double v) { *static_cast<Row*>(c)->at[outlet] = v; }
        static void on_int(void* c, Object*, int outlet, std::int32_t v) { *static_cast<Row*>(c)->at[outlet] = v; }
    };
    std::vector<double*> places(width), wasted(width);
    for (std::size_t j = 0; j < width; ++j) wasted[j] = &scratch[j];
    for (int k = 0; k < count; ++k) {
        Row row{wasted.data()};
        host::set_sink(objects[static_cast<std::size_t>(k)], {&row, Row::on_float, Row::on_int});
        Object* o = objects[static_cast<std::size_t>(k)];
        for (long long t = 0; t < b.transient; ++t) {
            if (!host::send_bang(o, error)) return false;
            if ((t & 0xffff) == 0xffff) explore::poll_stop();
        }
        for (long long r = 0; r < b.rows; ++r) {
            for (std::size_t j = 0; j < width; ++j) {
                places[j] = into.base(first + k, static_cast<int>(j)) + r * into.stride;
                *places[j] = nan;
            }
            row.at = places.data();
            if (!host::send_bang(o, error)) return false;
            row.at = wasted.data();
            for (long long s = 1; s < b.every && r + 1 < b.rows; ++s)
                if (!host::send_bang(o, error)) return false;
            if ((r & 0xffff) == 0xffff) explore::poll_stop();
        }
    }
    return true;
}

// The batch on threads: pieces of orbits, the same for any thread count.
void run_all(const Batch& b, const Layout& into, int threads) {
    std::string error;
    bool ok = true;
    Work work;
    work([&] {
        // Pieces of about 200000 bangs, whole groups of four orbits: short
        // work stays on few threads, which cost more to start than it takes.
        const long long bangs = std::max<long long>(1, b.transient + b.rows * b.every);
        const long long per_piece = std::max<long long>(16, (200000 / bangs + 3) / 4 * 4);
        const long long pieces = (b.orbits + per_piece - 1) / per_piece;
        if (pieces <= 1) {
            ok = run_batch(b, into, 0, b.orbits, error);
            return;
        }
        std::vector<std::string> errors(static_cast<std::size_t>(pieces));
        explore::run_pieces(static_cast<int>(pieces), threads, 0, "vt.orbits", [&](int p, int, explore::Tally&) {
            const long long first = p * per_piece, last = std::min(b.orbits, first + per_piece);
            run_batch(b, into, first, last, errors[static_cast<std::size_t>(p)]);
        });
        ok = explore::none_failed(errors, error);
    });
    if (!ok) refuse(error);
}

// A BlowUp warning for the first orbit whose values are not all finite:
// the classes with a block path send every outlet on every bang.
void warn_if_blown(const Cls& c, const double* v, long long orbits, long long per_orbit, long long width, bool many) {
    if (!c.def->blocks) return;
    for (long long k = 0; k < orbits; ++k)
        for (long long i = 0; i < per_orbit; ++i)
            if (!std::isfinite(v[k * per_orbit + i])) {
                warn_blow_up(c.name + ": the orbit" + (many ? " " + std::to_string(k) : std::string()) +
                             " blows up (NaN or infinite) at row " + std::to_string(i / width));
                return;
            }
}

Batch batch_of(const Cls& c, const py::object& args, const py::object& messages,
               const std::optional<std::string>& preset, const py::object& n,
               const py::object& transient, const py::object& every, const char* n_name) {
    Batch b;
    b.cls = &c;
    b.setup = setup_of(c, args, messages, preset);
    std::string error;
    if (!explore::parse_args(b.setup.args, b.atoms, error)) refuse(c.name + ": " + error);
    const long long count = count_of(n, n_name, 0, limits::bangs);
    b.transient = count_of(transient, "transient", 0, limits::bangs);
    b.every = count_of(every, "every", 1, limits::bangs);
    b.rows = count == 0 ? 0 : (count - 1) / b.every + 1;
    return b;
}

// The outlets, from an instance made of the creation arguments alone (the
// messages are refused, if at all, by the first orbit's instance).
int outlets_of(Batch& b) {
    std::string error;
    Object* o = host::create(*b.cls->def, b.atoms, {}, error);
    if (!o) refuse(error);
    b.outlets = host::outlet_count(o);
    host::destroy(o);
    if (!b.cls->def->bang) refuse(b.cls->name + " takes no bang: it has no orbit");
    return b.outlets;
}

py::object orbit(const py::object& name, const py::object& n, const py::object& args, const py::object& messages,
                 const std::optional<std::string>& preset, const py::object& transient, const py::object& every,
                 const py::object& exact, bool columns) {
    const Cls& c = cls_of(name);
    Batch b = batch_of(c, args, messages, preset, n, transient, every, "n");
    const std::vector<explore::Drive> drives = drives_of(c, exact);
    if (!drives.empty()) {
        b.settings.emplace_back();
        for (const explore::Drive& d : drives) b.settings[0].emplace_back(host::intern(d.selector), d.value);
    }
    const int m = outlets_of(b);
    py::array_t<double> out = rows_array({static_cast<py::ssize_t>(b.rows), m});
    double* data = out.mutable_data();
    const Layout into{[&](long long, int j) { return data + j; }, m};
    run_all(b, into, 1);
    warn_if_blown(c, data, 1, b.rows * m, m, false);
    if (!columns) return out;
    py::list names;
    for (int j = 0; j < m; ++j) names.append(explore::outlet_name(c.facts, j));
    return py::make_tuple(out, py::tuple(names));
}

// values: {"sel": 1-D} or {("a", "b"): 2-D} arrays, one row of values per orbit.
void add_values(const Cls& c, const py::object& values, std::vector<Values>& settings, long long& orbits) {
    if (values.is_none()) return;
    if (!py::isinstance<py::dict>(values))
        refuse_type("values needs a dict: {\"MSG\": values} or {(\"MSG1\", \"MSG2\"): rows of values}, not " +
                    type_name(values));
    for (const auto& [key, array] : py::reinterpret_borrow<py::dict>(values)) {
        std::vector<std::string> selectors;
        const bool several = py::isinstance<py::tuple>(key);
        if (several)
            for (const py::handle& s : key) selectors.push_back(line_of(s, "values"));
        else
            selectors.push_back(line_of(key, "values"));
        std::vector<Symbol*> symbols;
        for (const std::string& s : selectors) {
            std::string error;
            if (!host::takes_float(*c.def, s, error)) refuse(error);
            symbols.push_back(host::intern(s));
        }
        auto a = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(array);
        if (!a) refuse_type("values: the values of " + py::str(key).cast<std::string>() + " need an array of numbers");
        const long long want_dims = several ? 2 : 1;
        if (a.ndim() != want_dims || (several && a.shape(1) != static_cast<py::ssize_t>(selectors.size())))
            refuse("values: " + py::str(key).cast<std::string>() + " needs " +
                   (several ? "a 2-D array with a column per message" : std::string("a 1-D array")));
        const long long rows = a.shape(0);
        if (orbits >= 0 && rows != orbits)
            refuse("values: " + py::str(key).cast<std::string>() + " has " + std::to_string(rows) + " rows, " +
                   "the others " + std::to_string(orbits));
        orbits = rows;
        settings.resize(static_cast<std::size_t>(rows));
        const double* v = a.data();
        for (long long k = 0; k < rows; ++k)
            for (std::size_t s = 0; s < symbols.size(); ++s)
                settings[static_cast<std::size_t>(k)].emplace_back(symbols[s], v[k * symbols.size() + s]);
    }
}

// starts: rows of the state, a column per coordinate of the class data's
// state, each set by its value message as a full double.
void add_starts(const Cls& c, const py::object& starts, std::vector<Values>& settings, long long& orbits) {
    if (starts.is_none()) return;
    std::vector<Symbol*> symbols;
    for (const classdata::Coordinate& s : c.facts.state) {
        if (s.selector.empty())
            refuse(c.name + ": starts= needs a value message for each coordinate of the state, and the one at outlet " +
                   std::to_string(s.outlet) + " is set only through set");
        symbols.push_back(host::intern(s.selector));
    }
    if (symbols.empty()) refuse(c.name + " has no state for starts= to set (" + c.facts.stateless + ")");
    auto a = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(starts);
    if (!a) refuse_type("starts needs an array of numbers");
    const std::size_t dims = symbols.size();
    const bool flat = a.ndim() == 1 && dims == 1;
    if (!flat && (a.ndim() != 2 || a.shape(1) != static_cast<py::ssize_t>(dims)))
        refuse("starts needs rows of " + std::to_string(dims) + " values (the state of " + c.name + ")");
    const long long rows = a.shape(0);
    if (orbits >= 0 && rows != orbits)
        refuse("starts has " + std::to_string(rows) + " rows, values " + std::to_string(orbits));
    orbits = rows;
    settings.resize(static_cast<std::size_t>(rows));
    const double* v = a.data();
    for (long long k = 0; k < rows; ++k)
        for (std::size_t s = 0; s < dims; ++s)
            settings[static_cast<std::size_t>(k)].emplace_back(symbols[s], v[k * dims + s]);
}

Batch orbits_batch(const Cls& c, const py::object& n, const py::object& values, const py::object& starts,
                   const py::object& args, const py::object& messages, const std::optional<std::string>& preset,
                   const py::object& transient, const py::object& every, const char* n_name) {
    Batch b = batch_of(c, args, messages, preset, n, transient, every, n_name);
    long long orbits = -1;
    add_values(c, values, b.settings, orbits);
    add_starts(c, starts, b.settings, orbits);
    if (orbits < 0) refuse("orbits needs values= or starts=: one orbit per row of them");
    b.orbits = orbits;
    return b;
}

py::array_t<double> orbits(const py::object& name, const py::object& n, const py::object& values,
                           const py::object& starts, const py::object& args, const py::object& messages,
                           const std::optional<std::string>& preset, const py::object& transient,
                           const py::object& every, const std::optional<py::object>& threads) {
    const Cls& c = cls_of(name);
    const int t = threads_of(threads);
    Batch b = orbits_batch(c, n, values, starts, args, messages, preset, transient, every, "n");
    const int m = outlets_of(b);
    py::array_t<double> out = rows_array({static_cast<py::ssize_t>(b.orbits), static_cast<py::ssize_t>(b.rows), m});
    double* data = out.mutable_data();
    const long long per = b.rows * m;
    run_all(b, {[&](long long k, int j) { return data + k * per + j; }, m}, t);
    warn_if_blown(c, data, b.orbits, per, m, true);
    return out;
}

py::array_t<double> bifurcation(const py::object& name, const py::object& msg, const py::object& values,
                                const py::object& transient, const py::object& keep, const py::object& outlet,
                                const py::object& args, const py::object& messages,
                                const std::optional<std::string>& preset, const std::optional<py::object>& threads) {
    const Cls& c = cls_of(name);
    const int t = threads_of(threads);
    py::dict by;
    by[py::str(line_of(msg, "msg"))] = values;
    Batch b = orbits_batch(c, keep, by, py::none(), args, messages, preset, transient, py::int_(1), "keep");
    const int m = outlets_of(b);
    const int o = static_cast<int>(count_of(outlet, "outlet", 0, std::max(m - 1, 0)));
    py::array_t<double> out = rows_array({static_cast<py::ssize_t>(b.orbits), static_cast<py::ssize_t>(b.rows)});
    double* data = out.mutable_data();
    // The other outlets' values go to scratch rows of their own, written and dropped.
    std::vector<double> other(static_cast<std::size_t>(b.rows) * m + 1);
    const long long rows = b.rows;
    run_all(b,
            {[&](long long k, int j) { return j == o ? data + k * rows : other.data() + static_cast<long long>(j) * rows; },
             1},
            t);
    warn_if_blown(c, data, b.orbits, rows, 1, true);
    return out;
}

}  // namespace

void add_orbits(py::module_& m) {
    m.def("orbit", &orbit, "name"_a, "n"_a, "args"_a = py::tuple(), "messages"_a = py::tuple(),
          "preset"_a = py::none(), "transient"_a = 0, "every"_a = 1, "exact"_a = py::tuple(), "columns"_a = false,
          "The orbit as a (rows, outlets) float64 array, the values of vt orbit: bang 0, every, 2 every, ... of n "
          "after the transient; NaN where an outlet sent nothing on that bang. exact: value messages sent as full "
          "doubles after the messages. columns=True: (array, the outlets' names).");
    m.def("orbits", &orbits, "name"_a, "n"_a, py::kw_only(), "values"_a = py::none(), "starts"_a = py::none(),
          "args"_a = py::tuple(), "messages"_a = py::tuple(), "preset"_a = py::none(), "transient"_a = 0,
          "every"_a = 1, "threads"_a = py::none(),
          "One orbit per row of values= ({\"MSG\": 1-D array}, or {(\"MSG1\", \"MSG2\"): 2-D array}, sent as full "
          "doubles) and/or of starts= (rows of the state, as vt.info(name)['state'] orders it), each vt.orbit's "
          "rows: an (orbits, rows, outlets) float64 array, the same for any number of threads.");
    m.def("bifurcation", &bifurcation, "name"_a, "msg"_a, "values"_a, py::kw_only(), "transient"_a = 1000,
          "keep"_a = 500, "outlet"_a = 0, "args"_a = py::tuple(), "messages"_a = py::tuple(), "preset"_a = py::none(),
          "threads"_a = py::none(),
          "The points of a bifurcation diagram: for each of values (sent to msg as full doubles), the outlet's "
          "values of keep bangs after the transient, as a (len(values), keep) float64 array.");
}

}  // namespace vtpy
