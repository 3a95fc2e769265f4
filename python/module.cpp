// The Python module vt._vt: the classes on the plug-in path driven through
// our host, their orbits as numpy arrays, and the pictures, histograms and
// exponents of explore/ with the values the command line computes.
#include <dlfcn.h>
#include <sys/mman.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <sstream>

#include "classdata/classdata.h"
#include "explore/basins.h"
#include "explore/lyapunov.h"
#include "explore/orbit.h"
#include "explore/plot.h"
#include "explore/scan.h"
#include "explore/search.h"
#include "explore/section.h"
#include "explore/spectrum.h"
#include "explore/work.h"
#include "host/embed.h"
#include "audio/render.h"

namespace py = pybind11;
using namespace pybind11::literals;
namespace fs = std::filesystem;
using namespace vt;

namespace {

// What cannot be had: LookupError for a class that is not on the path,
// ValueError for the rest, with the line the command line prints.
struct Refused {
    // The line shown to the Python caller; the translator in PYBIND11_MODULE hands it over
    // unchanged as the exception's text.
    std::string what;
    bool lookup = false;
};
// rfind from position 0 can match at index 0 and nowhere else, so this is a starts-with test: "no
// class foo" sets lookup, "foo: no class bar" does not. The wording of the loader's message thus
// decides the Python exception type, and changing that prefix would turn LookupError into
// ValueError.
[[noreturn]] void refuse(const std::string& error) { throw Refused{error, error.rfind("no class ", 0) == 0}; }

// Classes are loaded while no instance runs; instances run side by side on
// any thread, the GIL released.
std::shared_mutex host_lock;

// dladdr maps the address of this very function back to the shared object that contains it, which
// is the extension module wherever Python found it. The current directory stands in when the
// lookup fails or gives no file name.
std::string module_dir() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&module_dir), &info) || !info.dli_fname) return ".";
    return fs::path(info.dli_fname).parent_path().string();
}

// VT_PATH's directories, then the plug-ins installed beside this module
// (lib/vt/plugins of its prefix), or build/plugins in the build tree.
host::SearchPath search_path() {
    host::SearchPath path;
    // The environment is read again on each call, so a VT_PATH changed through os.environ counts
    // from the next search on.
    if (const char* env = std::getenv("VT_PATH")) {
        std::istringstream dirs(env);
        // Empty pieces are dropped: "a::b:" gives a and b.
        for (std::string dir; std::getline(dirs, dir, ':');)
            if (!dir.empty()) path.push_back(dir);
    }
    const fs::path here = module_dir();
    std::error_code ec;
    // Both candidates are relative to the module's directory, and the first that is an existing
    // directory ends the search. The error_code overloads keep a missing or unreadable path from
    // throwing; it is passed over like a directory that does not exist.
    for (const char* rel : {VT_PY_TO_PLUGINS, "../../plugins"}) {
        const fs::path dir = fs::weakly_canonical(here / rel, ec);
        if (!ec && fs::is_directory(dir, ec)) {
            path.push_back(dir.string());
            return path;
        }
    }
    // Neither candidate exists. The first is added all the same, so the list has at least one
    // entry and plugin_path() shows where plug-ins were expected.
    path.push_back(fs::weakly_canonical(here / VT_PY_TO_PLUGINS, ec).string());
    return path;
}

// A class with its class data, loaded once; the banner stays off the console.
struct Loaded {
    // A plain pointer that nothing in this module frees, so copies of Loaded may share it. Null
    // means that loading failed; load() and make() refuse in that case, so their callers can use
    // it without a test.
    host::ClassDef* cls;
    classdata::Facts facts;
};
// Reads the class data first and loads the class only if that succeeds. Either failure leaves cls
// null with the reason in error, so one test after the block covers both.
Loaded load(const std::string& name) {
    // Exclusive, so this waits for the functions that hold host_lock shared while instances run.
    // The GIL stays held during the wait, which means that a shared holder must give up host_lock
    // before it asks for the GIL again, or the two threads would wait for each other.
    std::unique_lock lock(host_lock);
    Loaded l{nullptr, {}};
    std::string error;
    {
        host::QuietConsole quiet;
        if (classdata::read_facts(name, search_path(), l.facts, error))
            l.cls = host::load_class(name, search_path(), error);
    }
    if (!l.cls) refuse(error);
    return l;
}

// ---- atoms from Python values -------------------------------------------------------

// A Python value as the text of one atom: an int as an int, a float as a
// float (1.0 as "1.", which the host reads as a float), a str as typed in
// vt run.
std::string atom_of(const py::handle& v, bool line = false) {
    // True and False become the atoms 1 and 0. A Python bool is an int too and would also pass the
    // next test.
    if (py::isinstance<py::bool_>(v)) return py::cast<bool>(v) ? "1" : "0";
    if (py::isinstance<py::int_>(v)) {
        const long long n = py::cast<long long>(v);
        // 2147483647 passes and 2147483648 is refused, rather than wrapping round to a negative
        // number.
        if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
            refuse(py::str(v).cast<std::string>() + " is not a 32-bit int");
        return std::to_string(n);
    }
    if (py::isinstance<py::float_>(v)) {
        std::string s = explore::number_text(py::cast<double>(v));
        // 3.0 comes back from number_text as "3" and gets its point here: "3.". A text with a
        // point or an exponent already reads as a float, and the n in the list leaves "inf" and
        // "nan" as they are.
        if (s.find_first_of(".eEn") == std::string::npos) s += ".";
        return s;
    }
    if (py::isinstance<py::str>(v)) {
        std::string s = py::cast<std::string>(v);
        // An atom may hold no white space, semicolon or comma, since the atoms are later joined
        // into one text with spaces and such a str would fall apart into several. With line set
        // only line breaks are refused, so "a 28" passes as a whole message. The empty str is
        // refused both ways.
        if (s.empty() || s.find_first_of(line ? "\n\r" : " \t\n\r;,") != std::string::npos)
            refuse("\"" + s + "\" is not one atom");
        return s;
    }
    refuse("an atom is an int, a float or a str, not " + py::str(py::type::of(v)).cast<std::string>());
}

// The first value that is not an atom throws, so the caller gets a full list or none.
std::vector<std::string> args_of(const py::sequence& args) {
    std::vector<std::string> out;
    for (const py::handle& a : args) out.push_back(atom_of(a));
    return out;
}

// Messages as typed in vt run: a str each.
std::vector<std::string> messages_of(const py::object& messages) {
    // A bare str has to be caught first: pybind11's conversion to a vector refuses a str, so
    // messages="a 28" would otherwise fail instead of counting as one message.
    if (py::isinstance<py::str>(messages)) return {py::cast<std::string>(messages)};
    return py::cast<std::vector<std::string>>(messages);
}

// Everything an instance of a command is made from.
struct Made {
    // The class and its data, as load() would give them; prepare() fills them in here.
    Loaded loaded;
    // The creation arguments and messages that prepare() worked out from args, preset and
    // messages. Functions below run on these and not on the Python values they were given.
    explore::Setup setup;
};
// The common start of the functions that run a command: turns the Python values into text, then
// lets explore::prepare load the class and build the setup in one go. A failure of any part throws
// Refused, so what is returned has a class.
Made make(const std::string& name, const py::sequence& args, const py::object& messages,
          const std::optional<std::string>& preset) {
    Made m{{nullptr, {}}, {}};
    // Converted before the lock is taken, so a bad atom or message is refused without waiting for
    // running instances.
    const std::vector<std::string> atoms = args_of(args), lines = messages_of(messages);
    std::string error;
    {
        // Exclusive as in load(), because prepare() may load the class.
        std::unique_lock lock(host_lock);
        host::QuietConsole quiet;
        m.loaded.cls = explore::prepare(name, atoms, preset.value_or(""), lines, search_path(),
                                        m.loaded.facts, m.setup, error);
    }
    if (!m.loaded.cls) refuse(error);
    return m;
}

// An array that owns its vector: no copy.
template <class T>
py::array_t<T> owned(std::vector<T>&& values, std::vector<py::ssize_t> shape) {
    // The vector moves to the heap and keeps its buffer. The capsule becomes the array's base
    // object, so the buffer lives as long as the array or a view of it and is deleted with the
    // last of them. Without a base object pybind11 would copy the data.
    auto* v = new std::vector<T>(std::move(values));
    py::capsule owner(v, [](void* p) { delete static_cast<std::vector<T>*>(p); });
    return py::array_t<T>(shape, v->data(), owner);
}

// None takes the number of hardware threads; a given number below 1 is refused rather than
// replaced. Callers run this before they release the GIL and start work.
int threads_of(const std::optional<int>& threads) {
    if (threads && *threads < 1) refuse("threads needs 1 or more");
    return threads ? *threads : explore::hardware_threads();
}

// ---- classes and their data ---------------------------------------------------------

py::list classes() {
    py::list out;
    for (const std::string& c : host::list_classes(search_path())) out.append(c);
    return out;
}

// The switch has no default, so a compiler can warn when a new kind is added and not named here.
// The "?" is for a value outside the four.
const char* kind_name(classdata::Entry::Kind k) {
    switch (k) {
    case classdata::Entry::bang: return "bang";
    case classdata::Entry::int_: return "int";
    case classdata::Entry::float_: return "float";
    case classdata::Entry::message: return "message";
    }
    return "?";
}

// Copies the facts field by field into plain dicts, lists and strings, so the result keeps no tie
// to the class data. Parts that a class need not give (time_step and picture) are None when
// absent, so their keys are present for any class.
py::dict info(const std::string& name) {
    const Loaded l = load(name);
    const classdata::Facts& f = l.facts;
    py::dict d;
    d["name"] = f.name;
    d["file"] = l.cls->file;
    d["title"] = f.title;
    d["about"] = f.about;
    d["equations"] = f.equations;
    py::list arguments;
    for (const classdata::Argument& a : f.arguments)
        arguments.append(py::dict("name"_a = a.name, "about"_a = a.about));
    d["arguments"] = arguments;
    d["example_args"] = f.args;
    py::list messages;
    for (const classdata::Entry& e : f.entries)
        messages.append(py::dict("kind"_a = kind_name(e.kind), "selector"_a = e.selector,
                                 "form"_a = classdata::argument_form(f, e), "example"_a = e.example,
                                 "about"_a = e.about));
    d["messages"] = messages;
    py::list outlets;
    for (const classdata::OutletFact& o : f.outlets)
        outlets.append(py::dict("label"_a = o.label, "int"_a = o.is_int));
    d["outlets"] = outlets;
    py::list presets;
    for (const classdata::Preset& p : f.presets)
        presets.append(py::dict("name"_a = p.name, "about"_a = p.about, "messages"_a = p.messages));
    d["presets"] = presets;
    py::list state;
    for (const classdata::Coordinate& c : f.state)
        state.append(py::dict("outlet"_a = c.outlet, "selector"_a = c.selector, "position"_a = c.position));
    d["state"] = state;
    // Both branches of ?: need one type, hence the py::object around the str; the same wrapping
    // recurs wherever a value may be None.
    d["time_step"] = f.time.given ? py::object(py::str(f.time.selector)) : py::none();
    if (f.picture.given)
        d["picture"] =
            py::dict("x"_a = f.picture.x, "y"_a = f.picture.y,
                     "range"_a = py::make_tuple(f.picture.x0, f.picture.x1, f.picture.y0, f.picture.y1));
    else
        d["picture"] = py::none();
    d["see_also"] = f.see;
    d["generic"] = f.generic;
    return d;
}

// ---- instances and orbits -----------------------------------------------------------

// The class as the embedding API holds it (loaded already, so no search).
Class* embedded(const std::string& name) {
    // The callers run load() or make() first, and that call did the loading under host_lock. This
    // one takes no lock, so keep that order when adding a caller.
    std::string error;
    Class* c = embed::load_class(name, search_path(), error);
    if (!c) refuse(error);
    return c;
}

// Creation arguments as one text, as vt run reads them after the class.
std::string joined(const std::vector<std::string>& args) {
    std::string text;
    // {"10", "28."} becomes "10 28.", and no arguments give an empty text. Splitting it again
    // gives the same atoms, since atom_of() let no separator through.
    for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
    return text;
}

// One instance held by Python: what each call makes it send, in order.
class PyInstance {
public:
    // loaded_ is declared before the other members, so load(name) runs first and the class is
    // there when the body calls embedded(). If creation fails the constructor throws; the
    // destructor then does not run, and there is no instance to destroy.
    PyInstance(const std::string& name, const py::args& args) : loaded_(load(name)), name_(name) {
        std::string error;
        std::vector<std::string> atoms;
        for (const py::handle& a : args) atoms.push_back(atom_of(a));
        // The host gets this as the context of its callbacks, so the object must stay at one
        // address for its whole life. Anything sent during creation lands in sent_ and is dropped
        // by the next deliver().
        object_ = embed::create(embedded(name), joined(atoms), {this, on_float, on_int}, error);
        if (!object_) refuse(error);
    }
    ~PyInstance() { embed::destroy(object_); }
    // A copy would leave the host calling back into the first object, and both destructors would
    // destroy the same instance.
    PyInstance(const PyInstance&) = delete;
    PyInstance& operator=(const PyInstance&) = delete;

    // A message as a box sends it: a selector (or a number) and its atoms.
    py::list send(const py::object& selector, const py::args& atoms) {
        // The selector may carry a whole message, so send("a 28.") and send("a", 28.0) both give
        // the line "a 28.". The atoms after it are held to the stricter rule of one atom each.
        std::string line = atom_of(selector, true);
        for (const py::handle& a : atoms) line += " " + atom_of(a);
        return deliver([&](std::string& error) { return embed::send(object_, line, error); });
    }
    py::list bang() {
        return deliver([&](std::string& error) { return embed::bang(object_, error); });
    }
    const std::string& name() const { return name_; }
    const std::string& path() const { return loaded_.cls->file; }
    int outlets() const { return embed::outlet_count(object_); }

private:
    // Runs one call into the host and collects what it sends. The callbacks append to sent_ while
    // f runs, so clearing comes first and reading after. The GIL is held throughout, which keeps
    // two Python threads from mixing their values in sent_. A failed call throws, and what it had
    // sent by then is not returned.
    template <class F>
    py::list deliver(F&& f) {
        sent_.clear();
        std::string error;
        if (!f(error)) refuse(error);
        py::list out;
        // sent_ keeps each value as a double. A 32-bit int fits a double exactly, so casting back
        // for an int outlet loses nothing, and Python gets an int or a float by the type of the
        // outlet.
        for (const auto& [outlet, v] : sent_)
            out.append(py::make_tuple(outlet, embed::outlet_is_int(object_, outlet)
                                                  ? py::object(py::int_(static_cast<std::int32_t>(v)))
                                                  : py::object(py::float_(v))));
        return out;
    }
    static void on_float(void* c, Object*, int outlet, double v) {
        static_cast<PyInstance*>(c)->sent_.emplace_back(outlet, v);
    }
    static void on_int(void* c, Object*, int outlet, std::int32_t v) {
        static_cast<PyInstance*>(c)->sent_.emplace_back(outlet, v);
    }
    // Kept for path(), and declared first for the order of construction.
    Loaded loaded_;
    std::string name_;
    Object* object_ = nullptr;
    // (outlet, value) pairs of the latest call, in the order the callbacks came.
    std::vector<std::pair<int, double>> sent_;
};

// Where an orbit's instance writes: the row of this bang, outlet by outlet.
struct Row {
    // Must point at room for one double per outlet before a message or bang is sent. The callbacks
    // index it by outlet without a check, and a second value from the same outlet in one bang
    // overwrites the first.
    double* at;
    static void on_float(void* c, Object*, int outlet, double v) { static_cast<Row*>(c)->at[outlet] = v; }
    static void on_int(void* c, Object*, int outlet, std::int32_t v) { static_cast<Row*>(c)->at[outlet] = v; }
};

// Memory for an orbit's rows, every double of which the orbit writes:
// mapped in huge pages where the system gives them, so that first touching
// it costs little beside the bangs, and the mapping of the last array freed
// kept for the next orbit of about its size, which then skips the kernel's
// zeroing of new pages.
struct Mapping {
    // Start of a region obtained from mmap, or null for no mapping.
    double* data = nullptr;
    std::size_t bytes = 0;
};
// Guards spare: arrays are freed and orbits started on different threads.
std::mutex spare_lock;
// At most one mapping is kept, so the memory held back is bounded by the last array freed.
Mapping spare;

// The storage behind one orbit's array. It has no destructor: release() passes the mapping on to
// spare, and deleting the struct alone would leak it.
struct Rows {
    double* data = nullptr;
    std::size_t bytes = 0;
    explicit Rows(std::size_t count) {
        constexpr std::size_t huge = 2u << 20;
        // Rounds up to whole 2 MiB pages. A million rows of 3 outlets need 24,000,000 bytes, which
        // becomes 12 pages or 25,165,824 bytes. The max with 1 matters for an orbit of no rows:
        // mmap refuses a length of 0, so that orbit gets one page.
        const std::size_t need = (std::max<std::size_t>(count * sizeof(double), 1) + huge - 1) / huge * huge;
        {
            std::lock_guard lock(spare_lock);
            // Reused if it is large enough but at most twice the need: for 4 MiB a spare of 4 to 8
            // MiB will do. The upper bound keeps a small array from tying up a huge mapping. The
            // memory still holds the old orbit's values, so each double that Python will see has
            // to be written again.
            if (spare.data && spare.bytes >= need && spare.bytes <= 2 * need) {
                data = spare.data;
                bytes = spare.bytes;
                // Ownership moves to this object. Were spare left set, a second orbit could take
                // the same memory.
                spare = {};
                return;
            }
        }
        void* p = mmap(nullptr, need, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // pybind11 turns std::bad_alloc into Python's MemoryError.
        if (p == MAP_FAILED) throw std::bad_alloc();
        // A hint whose result does not matter: where it is not honoured the mapping works with
        // ordinary pages.
        madvise(p, need, MADV_HUGEPAGE);
        data = static_cast<double*>(p);
        bytes = need;
    }
    // The capsule's destructor, run when the last array or view on the rows is gone. The mapping
    // just freed becomes the spare and the one before it is unmapped.
    static void release(void* rows) {
        Rows* r = static_cast<Rows*>(rows);
        Mapping old;
        {
            std::lock_guard lock(spare_lock);
            old = spare;
            spare = {r->data, r->bytes};
        }
        // Done outside the lock, since unmapping a large region takes time and would hold up an
        // orbit that is starting.
        if (old.data) munmap(old.data, old.bytes);
        delete r;
    }
};

// Bangs n times and writes bang 0, every, 2 every, ... as rows from `next`
// on; K outlets (0: `outlets`, known only at run time).
template <std::size_t K>
void kept_rows(Object* o, Row& row, double* next, std::size_t outlets, long long n, long long every,
               double* scratch) {
    // With K from 1 to 3 the width is a compile-time constant, so the loop that fills in NaN can
    // be unrolled. K = 0 is the general case.
    const std::size_t width = K ? K : outlets;
    std::string error;
    // k is the index of the bang that is kept. With n = 10 and every = 4 it takes the values 0, 4
    // and 8, which gives the 3 rows that orbit() allocated. If the count in orbit() and this loop
    // stop agreeing, rows are left unwritten or written past the end.
    for (long long k = 0; k < n; k += every) {
        // An outlet that sends nothing on this bang leaves its NaN.
        for (std::size_t j = 0; j < width; ++j) next[j] = std::numeric_limits<double>::quiet_NaN();
        row.at = next;
        embed::bang(o, error);
        next += width;
        if (every > 1) {
            // The bangs in between need somewhere to write, or they would overwrite the row just
            // kept. In the example the last round, k = 8, runs bang 9 alone, as k + s < n stops it
            // there: 10 bangs in all.
            row.at = scratch;
            for (long long s = 1; s < every && k + s < n; ++s) embed::bang(o, error);
        }
    }
}

// Prepares the class, creates one instance whose sink is a Row, and steers the output by moving
// row.at: to scratch for the setup's messages and the transient, then along the rows in
// kept_rows(). Values go straight from the instance into the memory of the array.
py::array_t<double> orbit(const std::string& name, long long n, const py::sequence& args,
                          const py::object& messages, const std::optional<std::string>& preset,
                          long long transient, long long every) {
    if (n < 0 || transient < 0 || every < 1)
        refuse("orbit: n and transient need counts of 0 or more, every 1 or more");
    const Made m = make(name, args, messages, preset);
    Class* cls = embedded(name);
    // Tested before an instance exists, so the bangs below need no check of their own for a class
    // without one.
    if (!embed::takes_bang(cls)) refuse(name + " takes no bang: it has no orbit");
    std::string error;
    Row row{nullptr};
    Object* o = embed::create(cls, joined(m.setup.args), {&row, Row::on_float, Row::on_int}, error);
    if (!o) refuse(error);
    const std::size_t outlets = static_cast<std::size_t>(embed::outlet_count(o));
    // n = 0 is a case of its own because integer division truncates towards zero: with every = 4,
    // (0 - 1) / 4 + 1 would give 1 row, which no bang would fill.
    const std::size_t rows = n == 0 ? 0 : static_cast<std::size_t>((n - 1) / every + 1);
    auto* values = new Rows(rows * outlets);
    // Made while the GIL is held, as creating a Python object needs it. From here on the capsule
    // owns the rows, also when the orbit is refused below.
    py::capsule owner(values, Rows::release);
    bool ok = true;
    {
        // The order of these two matters. Locals are destroyed in reverse, so host_lock is given
        // up before the GIL is taken back. The other way round, this thread could wait for the GIL
        // while load(), holding the GIL, waits for host_lock.
        py::gil_scoped_release release;
        std::shared_lock lock(host_lock);
        // The setup's and the transient's values, and those of the bangs between kept rows.
        std::vector<double> scratch(outlets);
        row.at = scratch.data();
        // Sent in order, up to the first that fails. A failure skips the transient and the rows,
        // but the instance is still destroyed, and the refusal follows after the block.
        for (std::size_t k = 0; ok && k < m.setup.messages.size(); ++k)
            ok = embed::send(o, m.setup.messages[k], error);
        for (long long k = 0; ok && k < transient; ++k) embed::bang(o, error);
        if (ok) {
            // One to three outlets have a loop compiled for their width; any other number takes
            // the general one.
            switch (outlets) {
            case 1: kept_rows<1>(o, row, values->data, outlets, n, every, scratch.data()); break;
            case 2: kept_rows<2>(o, row, values->data, outlets, n, every, scratch.data()); break;
            case 3: kept_rows<3>(o, row, values->data, outlets, n, every, scratch.data()); break;
            default: kept_rows<0>(o, row, values->data, outlets, n, every, scratch.data()); break;
            }
        }
        embed::destroy(o);
    }
    if (!ok) refuse(error);
    return py::array_t<double>({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(outlets)},
                               values->data, owner);
}

// ---- sound --------------------------------------------------------------------------

// The samples vt render writes: (samples, outlets) float32, or the outlets given.
py::array_t<float> render(const std::string& name, const std::optional<double>& seconds,
                          const std::optional<long long>& samples, int samplerate,
                          const std::optional<double>& freq, const std::string& interp,
                          const py::object& messages, const py::sequence& args, const py::object& at,
                          const std::optional<std::vector<int>>& outlets) {
    // The messages are left out of the setup on purpose: they go into s.messages below, and giving
    // them here too would apply them twice.
    const Made m = make(name, args, py::tuple(), std::nullopt);
    audio::Script s;
    s.cls = m.loaded.cls;
    std::string error;
    // Turns the prepared text of the arguments into the atoms that the script holds.
    if (!explore::parse_args(m.setup.args, s.atoms, error)) refuse(name + ": " + error);
    if (samplerate < 1 || samplerate > 1000000)
        refuse("samplerate: not a whole number of Hz from 1 to 1000000");
    s.samplerate = samplerate;
    // The frequency is a Pd float: past the float range, an infinity.
    const double f = freq ? *freq : samplerate / 2.0;
    s.freq = std::fabs(f) > FLT_MAX && std::isfinite(f) ? std::copysign(INFINITY, static_cast<float>(f))
                                                        : static_cast<float>(f);
    if (!audio::interp_of(interp, s.interp)) refuse("interp: none, linear or cubic");
    if (seconds && samples) refuse("seconds and samples exclude each other");
    if (samples) {
        if (*samples < 0) refuse("samples: not a count");
        s.samples = *samples;
    } else {
        const double sec = seconds ? *seconds : 10;
        // Written as a negation so that NaN is refused too: NaN < 0 would be false and let it
        // pass.
        if (!(sec >= 0) || sec > 86400) refuse("seconds: not a duration from 0 to 86400");
        // Rounded to the nearest whole sample: 0.5 seconds at 44100 Hz are 22050 samples.
        s.samples = std::llround(sec * samplerate);
    }
    for (std::string& text : messages_of(messages)) s.messages.push_back(std::move(text));
    // at: {sample: message} or (sample, message) pairs, delivered before that sample.
    py::iterable items = py::isinstance<py::dict>(at) ? py::iterable(at.attr("items")()) : py::iterable(at);
    for (const py::handle& item : items) {
        auto [sample, text] = py::cast<std::pair<long long, std::string>>(item);
        if (sample < 0) refuse("at: a sample of 0 or more");
        s.timed.push_back({sample, text});
    }
    // Stable, so messages for the same sample keep the order in which the caller gave them.
    std::stable_sort(s.timed.begin(), s.timed.end(),
                     [](const audio::Timed& a, const audio::Timed& b) { return a.sample < b.sample; });
    // The rehearsal checks the script before any memory for samples is taken. It reports the
    // number of outlets in count, and in failed the index of a timed message that did not work, or
    // -1 if the fault lies elsewhere. The index refers to s.timed as sorted above.
    int count = 0, failed = -1;
    bool ok;
    {
        std::shared_lock lock(host_lock);
        ok = audio::rehearse(s, count, failed, error);
    }
    if (!ok) {
        if (failed >= 0)
            error =
                "at " + std::to_string(s.timed[failed].sample) + " " + s.timed[failed].text + ": " + error;
        refuse(error);
    }
    if (count == 0) refuse(name + " has no outlets to render");
    if (outlets) {
        // This check has to follow the rehearsal, which is what tells the number of outlets. The
        // order given is kept and becomes the order of the channels.
        for (int j : *outlets)
            if (j < 0 || j >= count)
                refuse("outlets: " + name + " has outlets 0 to " + std::to_string(count - 1));
        if (outlets->empty()) refuse("outlets: name at least one outlet");
        s.outlets = *outlets;
    } else {
        for (int j = 0; j < count; ++j) s.outlets.push_back(j);
    }
    const std::size_t channels = s.outlets.size();
    // The full length is allocated at once: 10 seconds at 48000 Hz with 2 channels are 960,000
    // floats.
    std::vector<float> frames(static_cast<std::size_t>(s.samples) * channels);
    {
        py::gil_scoped_release release;
        std::shared_lock lock(host_lock);
        float* next = frames.data();
        // Blocks of n frames, one float per channel in each frame, are appended behind one
        // another. The buffer has room for s.samples frames, so the blocks must not add up to
        // more. The callback runs without the GIL and touches no Python object.
        ok = audio::render(
            s,
            [&](float* block, int n) {
                next = std::copy(block, block + static_cast<std::size_t>(n) * channels, next);
                return true;
            },
            error);
    }
    if (!ok) refuse(error);
    return owned(std::move(frames),
                 {static_cast<py::ssize_t>(s.samples), static_cast<py::ssize_t>(channels)});
}

// ---- density ------------------------------------------------------------------------

py::tuple density(const std::string& name, long long points, long long transient, std::pair<int, int> size,
                  const std::optional<std::pair<int, int>>& axes,
                  const std::optional<std::vector<double>>& range, int orbits,
                  const std::optional<int>& threads, const py::sequence& args, const py::object& messages,
                  const std::optional<std::string>& preset) {
    // preset, args and messages are settled here; what follows copies the picture's parameters
    // into the task.
    const Made m = make(name, args, messages, preset);
    explore::PlotTask task;
    task.setup = m.setup;
    task.mode = explore::PlotTask::Mode::density;
    task.points = points;
    task.transient = transient;
    task.width = size.first;
    task.height = size.second;
    if (axes) task.axes = {axes->first, axes->second};
    if (range) {
        if (range->size() != 4) refuse("range needs (x0, x1, y0, y1)");
        // Marks the four numbers as given, since 0 is a legal bound and cannot stand for an absent
        // one.
        task.range_given = true;
        task.x0 = (*range)[0];
        task.x1 = (*range)[1];
        task.y0 = (*range)[2];
        task.y1 = (*range)[3];
    }
    task.orbits = orbits;
    task.threads = threads_of(threads);
    task.bare = true;
    // Asks for the histogram itself, which is read from report.counts at the end.
    task.keep_counts = true;
    explore::PlotReport report;
    std::string error;
    {
        py::gil_scoped_release release;
        std::shared_lock lock(host_lock);
        // From here on the error text alone tells success from failure: a failure without a text
        // becomes "?", and a success clears whatever text was left.
        if (!explore::plot(*m.loaded.cls, m.loaded.facts, task, report, error))
            error = error.empty() ? "?" : error;
        else
            error.clear();
    }
    if (!error.empty()) refuse(error);
    // Rows come first in the shape, so counts[row, column] addresses a bin.
    auto counts = owned(std::move(report.counts), {report.bins_y, report.bins_x});
    // The range is taken from the report and not from the task, because without a range argument
    // the task holds none.
    return py::make_tuple(counts, py::make_tuple(report.x0, report.x1, report.y0, report.y1));
}

// ---- exponents ----------------------------------------------------------------------

// The class, ready for the exponent: its data names a state to set.
explore::Options options_of(const Loaded& l, long long steps, long long transient, const py::object& exact) {
    // An empty text means that the exponent can be computed for this class; otherwise it is the
    // reason why not, passed on as it stands.
    const std::string why = explore::unsupported(l.facts);
    if (!why.empty()) refuse(why);
    if (steps < 1) refuse("steps needs at least 1");
    if (transient < 0) refuse("transient cannot be negative");
    explore::Options o;
    o.steps = static_cast<long>(steps);
    o.transient = static_cast<long>(transient);
    // exact: {"c": 2.6666666666666665} or [("c", 2.66...)], sent as full doubles.
    py::iterable items =
        py::isinstance<py::dict>(exact) ? py::iterable(exact.attr("items")()) : py::iterable(exact);
    // Each selector is checked against the class before anything runs, so a misspelt name is
    // refused at once and not after a long transient.
    for (const py::handle& item : items) {
        auto [selector, value] = py::cast<std::pair<std::string, double>>(item);
        std::string error;
        if (!explore::takes_float(*l.cls, selector, error)) refuse(error);
        o.fixed.push_back({selector, value});
    }
    return o;
}

// JSON has no infinity or NaN, so such a number becomes None and the dict can be written out as it
// is.
py::object json_number(double v) { return std::isfinite(v) ? py::object(py::float_(v)) : py::none(); }

py::dict lyapunov(const std::string& name, long long steps, long long transient, const py::sequence& args,
                  const py::object& messages, const py::object& exact) {
    const Made m = make(name, args, messages, std::nullopt);
    const explore::Options o = options_of(m.loaded, steps, transient, exact);
    explore::Result r;
    std::string error;
    bool ok;
    {
        py::gil_scoped_release release;
        std::shared_lock lock(host_lock);
        ok = explore::lyapunov(*m.loaded.cls, m.loaded.facts, m.setup, o, r, error);
    }
    if (!ok) refuse(error);
    // On a blowup or collapse, steps and at both give the step where the run ended, and per_time
    // is None. On success steps is the full count and at is None.
    const bool fine = r.kind == explore::Result::ok;
    const char* outcome = fine ? "ok" : r.kind == explore::Result::blowup ? "blowup" : "collapse";
    return py::dict("class"_a = name, "exponent"_a = json_number(r.exponent),
                    "per_time"_a = fine ? json_number(r.per_time()) : py::none(),
                    "error"_a = json_number(r.error), "steps"_a = fine ? r.steps : r.step,
                    "outcome"_a = outcome,
                    "at"_a = fine ? py::object(py::none()) : py::object(py::int_(r.step)));
}

// Packs the outcome and the exponent into one double for the arrays: NaN for a blowup, minus
// infinity for a collapse. sweep_png() reads the outcome back from these two values, so the two
// functions must change together.
double outcome_of(const explore::Result& r) {
    if (r.kind == explore::Result::blowup) return std::numeric_limits<double>::quiet_NaN();
    if (r.kind == explore::Result::collapse) return -std::numeric_limits<double>::infinity();
    return r.exponent;
}

// Checks a sweep and fills in its four main fields. The part to compute keeps the task's defaults,
// which sweep() replaces if part is given.
explore::SweepTask sweep_task(const Loaded& l, const std::string& msg, double lo, double hi, int points) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) refuse("sweep needs finite values for lo and hi");
    if (points < 1) refuse("points needs at least 1");
    std::string error;
    if (!explore::takes_float(*l.cls, msg, error)) refuse(error);
    return {msg, lo, hi, points};
}

// Rows of (value, exponent, error), as vt lyapunov --sweep prints them.
py::array_t<double> sweep(const std::string& name, const std::string& msg, double lo, double hi, int points,
                          long long steps, long long transient, const py::sequence& args,
                          const py::object& messages, const py::object& exact,
                          const std::optional<std::pair<int, int>>& part, const std::optional<int>& threads) {
    const Made m = make(name, args, messages, std::nullopt);
    const explore::Options o = options_of(m.loaded, steps, transient, exact);
    explore::SweepTask task = sweep_task(m.loaded, msg, lo, hi, points);
    if (part) {
        // first may equal last, and last may equal points.
        if (part->first < 0 || part->first > part->second || part->second > points)
            refuse("part needs (first, last) with 0 <= first <= last <= points");
        task.first = part->first;
        task.last = part->second;
    }
    const int t = threads_of(threads);
    std::vector<explore::SweepPoint> out;
    std::string error;
    bool ok;
    {
        py::gil_scoped_release release;
        std::shared_lock lock(host_lock);
        ok = explore::sweep(*m.loaded.cls, m.loaded.facts, m.setup, o, task, t, out, error);
    }
    if (!ok) refuse(error);
    // Built flat, three doubles per point, which is the row order that the (points, 3) shape below
    // expects.
    std::vector<double> rows;
    for (const explore::SweepPoint& p : out) {
        rows.push_back(p.value);
        rows.push_back(outcome_of(p.result));
        rows.push_back(p.result.error);
    }
    return owned(std::move(rows), {static_cast<py::ssize_t>(out.size()), 3});
}

// Message A runs along x and message B along y. The checks go from the numbers to the selectors,
// so cheap mistakes are reported before the class is asked about anything.
explore::PlaneTask plane_task(const Loaded& l, const std::string& a_msg, std::pair<double, double> a,
                              const std::string& b_msg, std::pair<double, double> b,
                              const std::string& sequence, std::pair<int, int> size) {
    explore::PlaneTask task;
    task.x_selector = a_msg;
    task.y_selector = b_msg;
    task.x0 = a.first;
    task.x1 = a.second;
    task.y0 = b.first;
    task.y1 = b.second;
    if (!std::isfinite(task.x0) || !std::isfinite(task.x1) || !std::isfinite(task.y0) ||
        !std::isfinite(task.y1))
        refuse("plane: the ranges need finite numbers");
    // The comparison is strict, so a range without width is refused as well as one that runs
    // backwards.
    if (!(task.x0 < task.x1) || !(task.y0 < task.y1)) refuse("plane: each FROM must lie below its TO");
    task.width = size.first;
    task.height = size.second;
    if (task.width < 1 || task.height < 1 || task.width > 20000 || task.height > 20000)
        refuse("size needs (W, H), each from 1 to 20000");
    // An empty sequence passes, as there is no letter to object to.
    for (char c : sequence)
        if (c != 'A' && c != 'B') refuse("sequence takes the letters A and B only, e.g. AB or AABAB");
    task.sequence = sequence;
    std::string error;
    // B is not asked about once A has failed, so error holds the reason for the first selector
    // that is wrong.
    if (!explore::takes_float(*l.cls, a_msg, error) || !explore::takes_float(*l.cls, b_msg, error))
        refuse(error);
    return task;
}

// H rows of W exponents (the rows of one shard with shard=(I, N)).
py::array_t<double> plane(const std::string& name, const std::string& a_msg, std::pair<double, double> a,
                          const std::string& b_msg, std::pair<double, double> b, const std::string& sequence,
                          std::pair<int, int> size, long long steps, long long transient,
                          const py::sequence& args, const py::object& messages, const py::object& exact,
                          const std::optional<std::pair<int, int>>& shard,
                          const std::optional<int>& threads) {
    const Made m = make(name, args, messages, std::nullopt);
    const explore::Options o = options_of(m.loaded, steps, transient, exact);
    const explore::PlaneTask task = plane_task(m.loaded, a_msg, a, b_msg, b, sequence, size);
    // Without a shard the plane is computed as shard 0 of 1.
    int index = 0, count = 1;
    if (shard) {
        index = shard->first;
        count = shard->second;
        if (count < 1 || index < 0 || index >= count) refuse("shard needs (I, N) with I from 0 to N - 1");
        // Refused, since some shards would have no row to compute.
        if (count > task.height) refuse("shard: more shards than rows");
    }
    const int t = threads_of(threads);
    std::vector<double> out;
    std::string error;
    bool ok;
    {
        py::gil_scoped_release release;
        std::shared_lock lock(host_lock);
        ok = explore::plane(*m.loaded.cls, m.loaded.facts, m.setup, o, task, index, count, t, out, error);
    }
    if (!ok) refuse(error);
    int first, last;
    // Works out again which rows belong to this shard, to give the array its height. last is
    // exclusive, so the shard has last - first rows, and out must hold that many times the width.
    explore::shard_rows(task.height, index, count, first, last);
    return owned(std::move(out), {last - first, task.width});
}

// The Python side of explore::shard_rows, with the same check as plane(). The call below needs its
// explore:: prefix: this function hides that name here.
py::tuple shard_rows(int height, int index, int count) {
    if (count < 1 || index < 0 || index >= count || height < 0)
        refuse("shard needs (I, N) with I from 0 to N - 1");
    int first, last;
    explore::shard_rows(height, index, count, first, last);
    return py::make_tuple(first, last);
}

// ---- pictures as PNG bytes ----------------------------------------------------------

// The bytes a writer puts in a file, through a file of a scratch directory.
template <class Write>
py::bytes png_of(Write&& write) {
    // A writable array and not a const pointer, since mkdtemp replaces the X's in place. Each call
    // gets a directory of its own, so threads that draw at the same time do not share a file.
    char dir[] = "/tmp/vt-python-XXXXXX";
    if (!mkdtemp(dir)) refuse(std::string("cannot make a scratch directory: ") + std::strerror(errno));
    const std::string file = std::string(dir) + "/picture.png";
    std::string error;
    const bool ok = write(file, error);
    std::string bytes;
    if (ok) {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::error_code ec;
    // Removed before the refusal below, so a writer that fails leaves nothing behind. With the
    // error_code a failed removal does not hide the picture or the first error.
    fs::remove_all(dir, ec);
    if (!ok) refuse(error);
    return py::bytes(bytes);
}

// With the plane's class and messages, the picture inside its axes that vt
// lyapunov --plane draws; without them, the plane alone.
py::bytes plane_png(py::array_t<double, py::array::c_style | py::array::forcecast> values,
                    const std::string& name, const std::string& a_msg, std::pair<double, double> a,
                    const std::string& b_msg, std::pair<double, double> b, const std::string& sequence) {
    if (values.ndim() != 2 || values.shape(0) < 1 || values.shape(1) < 1)
        refuse("plane_png needs H rows of W exponents");
    const std::vector<double> v(values.data(), values.data() + values.size());
    const int w = static_cast<int>(values.shape(1)), h = static_cast<int>(values.shape(0));
    // Comparing name with each of the other two is enough: if both are empty or filled as name is,
    // they agree with each other as well.
    if (name.empty() != a_msg.empty() || name.empty() != b_msg.empty())
        refuse("plane_png needs name, a_msg and b_msg together, or none of them");
    // Filled by position, so the order must follow the fields of PlaneTask: selectors, ranges,
    // size, sequence.
    const explore::PlaneTask task{a_msg, b_msg, a.first, a.second, b.first, b.second, w, h, sequence};
    return png_of([&](const std::string& file, std::string& error) {
        return name.empty() ? explore::write_plane(file, w, h, v, error)
                            : explore::write_plane(file, task, name, v, error);
    });
}

py::bytes sweep_png(const std::string& name, const std::string& msg, double lo, double hi,
                    py::array_t<double, py::array::c_style | py::array::forcecast> rows) {
    if (rows.ndim() != 2 || rows.shape(1) != 3) refuse("sweep_png needs rows of (value, exponent, error)");
    // The number of points is the number of rows given.
    explore::SweepTask task{msg, lo, hi, static_cast<int>(rows.shape(0))};
    std::vector<explore::SweepPoint> points;
    for (py::ssize_t k = 0; k < rows.shape(0); ++k) {
        explore::SweepPoint p;
        p.value = rows.at(k, 0);
        const double e = rows.at(k, 1);
        // The reverse of outcome_of(): NaN is a blowup and minus infinity a collapse. Plus
        // infinity counts as an ordinary exponent.
        p.result.kind = std::isnan(e)            ? explore::Result::blowup
                        : std::isinf(e) && e < 0 ? explore::Result::collapse
                                                 : explore::Result::ok;
        p.result.exponent = e;
        p.result.error = rows.at(k, 2);
        points.push_back(p);
    }
    const std::string title = name + ": the largest Lyapunov exponent over " + msg;
    return png_of([&](const std::string& file, std::string& error) {
        return explore::write_sweep(file, title, task, points, error);
    });
}

// ---- search -------------------------------------------------------------------------

py::list search(const std::string& name, const py::object& vary, double lo, double hi, int count, int first,
                std::uint64_t seed, long long transient, long long steps, const py::sequence& args,
                const py::object& messages, bool render) {
    // Comparing with NaN is false, so !(lo < hi) refuses NaN as well as a range that is empty or
    // runs backwards. The two tests after it refuse infinities.
    if (!(lo < hi) || !std::isfinite(lo) || !std::isfinite(hi))
        refuse("search: range needs (lo, hi), lo below hi");
    if (count < 0 || first < 0 || steps < 1 || transient < 0)
        refuse("search: count and first need 0 or more, steps at least 1, transient at least 0");
    const Made m = make(name, args, messages, std::nullopt);
    explore::SearchTask task;
    // Names may come as one str or several, each split at its commas: "a,b", ["a", "b"] and
    // ["a,b"] all give a and b.
    for (const std::string& v : messages_of(vary)) {
        std::istringstream parts(v);
        for (std::string part; std::getline(parts, part, ',');) task.vary.push_back(part);
    }
    task.lo = lo;
    task.hi = hi;
    task.count = count;
    task.first = first;
    task.seed = seed;
    task.transient = static_cast<long>(transient);
    task.steps = static_cast<long>(steps);
    std::vector<explore::Find> finds;
    std::string error;
    bool ok;
    {
        py::gil_scoped_release release;
        std::shared_lock lock(host_lock);
        ok = explore::search(*m.loaded.cls, m.loaded.facts, m.setup, task, finds, error);
    }
    if (!ok) refuse(error);
    py::list out;
    for (std::size_t k = 0; k < finds.size(); ++k) {
        const explore::Find& f = finds[k];
        // Numbers count from 1 over the seed's whole sequence: with first = 20 the first find is
        // number 21. A run split by first and count thus numbers its settings like one long run.
        py::dict d("number"_a = first + static_cast<int>(k) + 1, "kind"_a = explore::kind_name(f.kind),
                   "messages"_a = f.messages);
        // The keys are the same for each find, and None marks what its kind lacks: a period is for
        // periodic orbits and a step for unbounded ones, which in turn have no exponent. per_time
        // is also None where it is NaN.
        d["period"] = f.kind == explore::Find::periodic ? py::object(py::int_(f.period)) : py::none();
        d["step"] = f.kind == explore::Find::unbounded ? py::object(py::int_(f.step)) : py::none();
        d["exponent"] = f.kind == explore::Find::unbounded ? py::object(py::none()) : py::float_(f.exponent);
        d["per_time"] = std::isnan(f.per_time) || f.kind == explore::Find::unbounded ? py::object(py::none())
                                                                                     : py::float_(f.per_time);
        if (render && f.kind == explore::Find::chaotic) {
            // A copy of the setup for each picture. The messages found are appended after the
            // setup's own, so they are sent last and m.setup stays clean for the next find.
            explore::Setup s = m.setup;
            s.messages.insert(s.messages.end(), f.messages.begin(), f.messages.end());
            d["png"] = png_of([&](const std::string& file, std::string& e) {
                // Released inside the writer and not around png_of(), which needs the GIL to make
                // its bytes object. As elsewhere, the lock declared second is given up first.
                py::gil_scoped_release release;
                std::shared_lock lock(host_lock);
                return explore::render_orbit(*m.loaded.cls, m.loaded.facts, s, static_cast<long>(transient),
                                             200000, file, e);
            });
        }
        out.append(d);
    }
    return out;
}

// ---- the benchmark's floor ----------------------------------------------------------

std::uint64_t counted;
void count_float(void*, Object*, int, double) { ++counted; }
void count_int(void*, Object*, int, std::int32_t) { ++counted; }

// Seconds for n bangs of one instance through the host into a sink that only
// counts: what vt.orbit's rows are measured against.
double bang_seconds(const std::string& name, long long n) {
    // Called for its effect: it loads the class for embedded() below and refuses an unknown name.
    // The result is not needed.
    load(name);
    std::string error;
    Object* o = embed::create(embedded(name), "", {nullptr, count_float, count_int}, error);
    if (!o) refuse(error);
    // Stays released up to the return, as nothing after this line touches a Python object.
    py::gil_scoped_release release;
    // The clock starts after creation and is read before the instance is destroyed, so the bangs
    // alone are timed.
    const auto start = std::chrono::steady_clock::now();
    for (long long k = 0; k < n; ++k) embed::bang(o, error);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    embed::destroy(o);
    return s;
}

}  // namespace

// ---- spectra, sections and basins ---------------------------------------------------

// exact: {"c": 2.6666666666666665} or [("c", 2.66...)], values the setup sends as full doubles.
std::vector<explore::Drive> drives_of(const Loaded& l, const py::object& exact) {
    // Reads exact as options_of() does, but for the functions that pass these values in the setup
    // (m.setup.exact) rather than in the exponent's options.
    std::vector<explore::Drive> out;
    py::iterable items =
        py::isinstance<py::dict>(exact) ? py::iterable(exact.attr("items")()) : py::iterable(exact);
    for (const py::handle& item : items) {
        auto [selector, value] = py::cast<std::pair<std::string, double>>(item);
        std::string error;
        if (!explore::takes_float(*l.cls, selector, error)) refuse(error);
        out.push_back({selector, value});
    }
    return out;
}

py::array_t<double> array_of(std::vector<double> v) {
    // Read before the move, which leaves v without its values.
    const py::ssize_t n = static_cast<py::ssize_t>(v.size());
    return owned(std::move(v), {n});
}

// The fields of vt lyapunov --spectrum --json, the lists as arrays.
py::dict spectrum(const std::string& name, long long steps, long long transient, long long every,
                  const py::sequence& args, const py::object& messages, const py::object& exact,
                  const std::optional<std::string>& preset) {
    Made m = make(name, args, messages, preset);
    m.setup.exact = drives_of(m.loaded, exact);
    if (steps < 1 || transient < 0 || every < 1) refuse("spectrum: steps and every need 1 or more, transient 0 or more");
    explore::SpectrumOptions o;
    o.steps = static_cast<long>(steps);
    o.transient = static_cast<long>(transient);
    // Capped at 1000000 so that it fits an int. The dict returns the capped value under "every",
    // so the caller sees what was used.
    o.every = static_cast<int>(std::min<long long>(every, 1000000));
    explore::Spectrum s;
    std::string error;
    bool ok;
    {
        py::gil_scoped_release release;
        std::shared_lock lock(host_lock);
        ok = explore::spectrum(*m.loaded.cls, m.loaded.facts, m.setup, o, s, error);
    }
    if (!ok) refuse(error);
    const bool fine = s.kind == explore::Spectrum::ok;
    // Dividing by the time step makes sense only when the run succeeded and the step is known,
    // finite and not 0. Otherwise both per_time entries are None.
    const bool per_time = fine && s.timed && s.dt != 0 && std::isfinite(s.dt);
    // Takes its vector by value, so s.exponents and s.errors are not changed. An exponent of 0.009
    // per step with dt = 0.01 becomes 0.9 per unit of time.
    auto scaled = [&](std::vector<double> v) {
        for (double& x : v) x /= s.dt;
        return array_of(std::move(v));
    };
    const char* outcome = fine ? "ok" : s.kind == explore::Spectrum::blowup ? "blowup" : "overflow";
    return py::dict("class"_a = name, "exponents"_a = fine ? py::object(array_of(s.exponents)) : py::none(),
                    "errors"_a = fine ? py::object(array_of(s.errors)) : py::none(),
                    "per_time"_a = per_time ? py::object(scaled(s.exponents)) : py::none(),
                    "per_time_errors"_a = per_time ? py::object(scaled(s.errors)) : py::none(),
                    "dimension"_a = fine ? json_number(s.dimension) : py::none(),
                    "dimension_error"_a = fine ? json_number(s.dimension_error) : py::none(),
                    "steps"_a = fine ? s.steps : s.step, "every"_a = o.every, "kinks"_a = s.kinked,
                    "outcome"_a = outcome, "at"_a = fine ? py::object(py::none()) : py::object(py::int_(s.step)));
}

// The crossings of vt orbit --section: rows of (step, outlet 0, outlet 1, ...).
py::array_t<double> section(const std::string& name, const std::string& plane, long long n,
                            const std::string& direction, const std::optional<long long>& steps,
                            long long transient, const py::sequence& args, const py::object& messages,
                            const py::object& exact, const std::optional<std::string>& preset) {
    Made m = make(name, args, messages, preset);
    m.setup.exact = drives_of(m.loaded, exact);
    if (n < 0 || transient < 0 || (steps && *steps < 1)) refuse("section: n and transient need 0 or more, steps 1 or more");
    std::string error;
    std::unique_ptr<explore::Instance> inst = explore::Instance::make(*m.loaded.cls, m.setup, error);
    if (!inst) refuse(error);
    explore::Plane p;
    // Comes after the instance is made, because reading the plane needs the number of outlets.
    if (!explore::read_plane(m.loaded.facts, inst->outlets(), plane, p, error)) refuse(error);
    if (!explore::read_direction(direction, p.direction)) refuse("direction: up, down or both, not " + direction);
    // The default allows 1000 bangs per crossing asked for: n = 1000 gives 1,000,000. A plane that
    // the orbit does not meet would otherwise keep the loop running for ever.
    const long long budget = steps ? *steps : std::max(1LL, n) * 1000;
    // One column for the step and one per outlet. A crossing's point must hold exactly that many
    // outlets, as out is a flat list and rows are counted by dividing its size by this width.
    const std::size_t width = static_cast<std::size_t>(inst->outlets()) + 1;
    std::vector<double> out;
    {
        py::gil_scoped_release release;
        std::shared_lock lock(host_lock);
        for (long long k = 0; k < transient; ++k) inst->bang();
        // Created after the transient, so the finder sees no value from it and cannot report a
        // crossing there.
        explore::SectionFinder finder(p, inst->outlets());
        std::vector<explore::Crossing> found;
        for (long long k = 0; k < budget && static_cast<long long>(out.size() / width) < n; ++k) {
            inst->bang();
            // False from the finder ends the search; the rows found so far are still returned.
            if (!finder.add(inst->values().data(), found)) break;
            // found is a list, so the limit is tested again for each crossing: the row count must
            // not go past n within one bang.
            for (const explore::Crossing& c : found)
                if (static_cast<long long>(out.size() / width) < n) {
                    out.push_back(c.step);
                    out.insert(out.end(), c.point.begin(), c.point.end());
                }
            // Emptied for the next bang, or the same crossings would be added again.
            found.clear();
        }
    }
    // Counted before out is moved away in the next statement.
    const py::ssize_t rows = static_cast<py::ssize_t>(out.size() / width);
    return owned(std::move(out), {rows, static_cast<py::ssize_t>(width)});
}

// vt plot --basins as arrays: each start's attractor (0 escapes, k from 1,
// -1 none) and steps, rows from the top, and each attractor's sample.
py::dict basins(const std::string& name, const std::string& x, std::pair<double, double> x_range,
                const std::string& y, std::pair<double, double> y_range, std::pair<int, int> size,
                long long transient, const std::optional<std::pair<int, int>>& rows,
                const std::optional<int>& threads, const py::sequence& args, const py::object& messages,
                const py::object& exact, const std::optional<std::string>& preset) {
    Made m = make(name, args, messages, preset);
    m.setup.exact = drives_of(m.loaded, exact);
    explore::BasinTask t;
    t.x = x, t.y = y;
    t.x0 = x_range.first, t.x1 = x_range.second, t.y0 = y_range.first, t.y1 = y_range.second;
    t.width = size.first, t.height = size.second;
    t.transient = transient;
    t.threads = threads_of(threads);
    // Without rows the task keeps its own defaults, which stand for the whole picture.
    if (rows) t.first_row = rows->first, t.last_row = rows->second;
    explore::Basins b;
    std::string error;
    bool ok;
    {
        py::gil_scoped_release release;
        std::shared_lock lock(host_lock);
        ok = explore::basins(*m.loaded.cls, m.loaded.facts, m.setup, t, b, error);
    }
    if (!ok) refuse(error);
    // The height comes from the task's end_row() and not from size, since with rows=(first, last)
    // fewer rows are computed.
    const py::ssize_t h = t.end_row() - t.first_row, w = t.width;
    py::list attractors;
    for (explore::Attractor& a : b.attractors) {
        // A sample is a flat list with b.dimension values per point: 300 values in 3 dimensions
        // are 100 points. The count is taken before the sample is moved into its array.
        const py::ssize_t points = static_cast<py::ssize_t>(a.sample.size()) / b.dimension;
        attractors.append(owned(std::move(a.sample), {points, static_cast<py::ssize_t>(b.dimension)}));
    }
    return py::dict("labels"_a = owned(std::move(b.label), {h, w}), "steps"_a = owned(std::move(b.steps), {h, w}),
                    "attractors"_a = attractors, "outlets"_a = py::make_tuple(b.x_outlet, b.y_outlet));
}

PYBIND11_MODULE(_vt, m) {
    m.doc() = "The vt classes driven through our host: orbits, histograms and exponents as numpy arrays.";
    m.attr("__version__") = VT_VERSION;
    // Only Refused is caught. Any other exception leaves the lambda again, and pybind11 passes it
    // to its remaining translators, which turn std::bad_alloc into MemoryError, for example.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const Refused& r) {
            PyErr_SetString(r.lookup ? PyExc_LookupError : PyExc_ValueError, r.what.c_str());
        }
    });
    m.def("classes", &classes, "The classes on the plug-in path (VT_PATH, then vt's own plug-ins), sorted.");
    m.def(
        "plugin_path", [] { return search_path(); }, "The directories searched for plug-ins, in order.");
    m.def("info", &info, "name"_a, "The class data of a class as a dict.");
    // Here and below, None for an optional parameter arrives as an empty std::optional. The
    // defaults are made once, when the module loads, and are shared by later calls; an empty tuple
    // suits that, as it cannot be changed.
    m.def("orbit", &orbit, "name"_a, "n"_a, "args"_a = py::tuple(), "messages"_a = py::tuple(),
          "preset"_a = py::none(), "transient"_a = 0, "every"_a = 1,
          "The orbit as a (rows, outlets) float64 array, the values of vt orbit; NaN where an outlet sent "
          "nothing on that bang.");
    // Python owns the object: when its last reference goes, ~PyInstance destroys the instance in
    // the host.
    py::class_<PyInstance>(m, "Instance", "One instance of a class, created with its creation atoms.")
        .def(py::init<const std::string&, py::args>(), "name"_a)
        .def(
            "send", &PyInstance::send, "selector"_a,
            "Sends a message (a selector, or a number, and its atoms): the values it sent as (outlet, value) "
            "pairs, in the order sent.")
        .def("bang", &PyInstance::bang, "Bangs once: the values sent as (outlet, value) pairs, in order.")
        .def_property_readonly("name", &PyInstance::name, "The class.")
        .def_property_readonly("path", &PyInstance::path, "The plug-in file.")
        .def_property_readonly("outlets", &PyInstance::outlets, "The number of outlets.")
        .def("__repr__", [](const PyInstance& i) { return "<vt.Instance " + i.name() + ">"; });
    m.def("render", &render, "name"_a, "seconds"_a = py::none(), "samples"_a = py::none(),
          "samplerate"_a = 48000, "freq"_a = py::none(), "interp"_a = "none", "messages"_a = py::tuple(),
          "args"_a = py::tuple(), "at"_a = py::tuple(), "outlets"_a = py::none(),
          "The samples vt render writes (before --normalize, --gain and the like): a (samples, channels) "
          "float32 array, one channel per outlet (or per outlets=[...]).");
    m.def("density", &density, "name"_a, "points"_a = 1000000, "transient"_a = 1000,
          "size"_a = std::pair<int, int>{1024, 1024}, "axes"_a = py::none(), "range"_a = py::none(),
          "orbits"_a = 1, "threads"_a = py::none(), "args"_a = py::tuple(), "messages"_a = py::tuple(),
          "preset"_a = py::none(),
          "The histogram of vt plot's density picture (--bare --size W x H): (counts, (x0, x1, y0, y1)), "
          "counts an (H, W) uint32 array, row 0 at the top.");
    m.def("lyapunov", &lyapunov, "name"_a, "steps"_a = 1000000, "transient"_a = 1000, "args"_a = py::tuple(),
          "messages"_a = py::tuple(), "exact"_a = py::tuple(),
          "The largest Lyapunov exponent: the fields of vt lyapunov --json.");
    m.def("sweep", &sweep, "name"_a, "msg"_a, "lo"_a, "hi"_a, "points"_a = 100, "steps"_a = 100000,
          "transient"_a = 1000, "args"_a = py::tuple(), "messages"_a = py::tuple(), "exact"_a = py::tuple(),
          "part"_a = py::none(), "threads"_a = py::none(),
          "The exponent over points values of a float message, lo and hi included: rows of (value, exponent, "
          "error) as vt lyapunov --sweep prints them; part=(first, last) computes those rows only.");
    m.def(
        "plane", &plane, "name"_a, "a_msg"_a, "a"_a, "b_msg"_a, "b"_a, "sequence"_a = "",
        "size"_a = std::pair<int, int>{400, 400}, "steps"_a = 2000, "transient"_a = 1000,
        "args"_a = py::tuple(), "messages"_a = py::tuple(), "exact"_a = py::tuple(), "shard"_a = py::none(),
        "threads"_a = py::none(),
        "The exponent over a plane of two float messages, as vt lyapunov --plane: H rows of W, row 0 at the "
        "top; shard=(I, N) computes the rows of shard I of N only.");
    m.def("shard_rows", &shard_rows, "height"_a, "index"_a, "count"_a,
          "The rows (first, last) of shard index of count.");
    // The empty defaults of name, a_msg and b_msg choose the bare picture; a, b and sequence have
    // no effect then.
    m.def("plane_png", &plane_png, "values"_a, "name"_a = "", "a_msg"_a = "",
          "a"_a = std::pair<double, double>{0, 1}, "b_msg"_a = "", "b"_a = std::pair<double, double>{0, 1},
          "sequence"_a = "",
          "The PNG bytes vt lyapunov --plane writes for these exponents, given the plane's class, messages, "
          "ranges and sequence as vt.plane takes them; without them, the plane alone, a pixel per exponent.");
    m.def("sweep_png", &sweep_png, "name"_a, "msg"_a, "lo"_a, "hi"_a, "rows"_a,
          "The PNG bytes vt lyapunov --sweep -o writes for these rows.");
    m.def("_bang_seconds", &bang_seconds, "name"_a, "n"_a,
          "Seconds for n bangs through the host into a counting sink (the benchmarks' floor).");
    m.def("number_text", &explore::number_text, "v"_a,
          "The shortest text that reads back as the same double.");
    m.def(
        "search", &search, "name"_a, "vary"_a, "lo"_a, "hi"_a, "count"_a = 20, "first"_a = 0, "seed"_a = 1,
        "transient"_a = 1000, "steps"_a = 20000, "args"_a = py::tuple(), "messages"_a = py::tuple(),
        "render"_a = false,
        "Random settings classified from their orbits, as vt search: settings first + 1 to first + count of "
        "the seed's sequence, a dict each (with the PNG bytes of vt search --render for chaotic ones).");
    m.def("spectrum", &spectrum, "name"_a, "steps"_a = 1000000, "transient"_a = 1000, "every"_a = 1,
          "args"_a = py::tuple(), "messages"_a = py::tuple(), "exact"_a = py::tuple(), "preset"_a = py::none(),
          "Every Lyapunov exponent from the tangent map: the fields of vt lyapunov --spectrum --json, the "
          "lists as float64 arrays.");
    m.def("section", &section, "name"_a, "plane"_a, "n"_a = 1000, "direction"_a = "up", "steps"_a = py::none(),
          "transient"_a = 0, "args"_a = py::tuple(), "messages"_a = py::tuple(), "exact"_a = py::tuple(),
          "preset"_a = py::none(),
          "The crossings of a plane ('z = 27') as vt orbit --section: an (n, 1 + outlets) float64 array of "
          "(step, outlet 0, ...), fewer rows where steps (default 1000 per crossing) run out.");
    m.def("basins", &basins, "name"_a, "x"_a, "x_range"_a, "y"_a, "y_range"_a,
          "size"_a = std::pair<int, int>{400, 400}, "transient"_a = 1000, "rows"_a = py::none(),
          "threads"_a = py::none(), "args"_a = py::tuple(), "messages"_a = py::tuple(), "exact"_a = py::tuple(),
          "preset"_a = py::none(),
          "The basins of vt plot --basins: a dict of labels and steps, (H, W) int32 arrays row 0 at the top "
          "(0 escapes, k the k-th attractor, -1 none), the attractors' samples and the outlets of x and y; "
          "rows=(first, last) computes those rows only.");
}
