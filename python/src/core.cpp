// Errors, the plug-in path, the classes cached per process, Python values
// as atoms and counts, the console, and long work watched for Ctrl-C.
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "host/limits.h"
#include "host/number.h"
#include "vtpy.h"

namespace fs = std::filesystem;

namespace vtpy {

void refuse(const std::string& error) {
    // rfind with position 0 tests only the start of the text, so "no class foo" becomes a lookup
    // refusal, while the same words further inside an error leave it a value refusal. The wording
    // of that prefix is therefore part of the contract with whoever builds the error.
    throw Refused{error, error.rfind("no class ", 0) == 0 ? Refused::lookup : Refused::value};
}
void refuse_type(const std::string& error) { throw Refused{error, Refused::type}; }

std::string type_name(const py::handle& v) { return py::str(py::type::of(v).attr("__name__")).cast<std::string>(); }

// ---- the plug-in path and the classes -------------------------------------------------

std::shared_mutex host_lock;

namespace {

std::string module_dir() {
    Dl_info info{};
    // dladdr maps the address of this very function back to the shared object that holds it, which
    // gives the extension's own directory wherever it is installed. The fallback "." makes later
    // relative paths resolve against the working directory.
    if (!dladdr(reinterpret_cast<void*>(&module_dir), &info) || !info.dli_fname) return ".";
    return fs::path(info.dli_fname).parent_path().string();
}

// Directories from env come first, in their order and with empty entries dropped, then exactly one
// plug-in directory found relative to the module. A env of "a::b" gives a, b and that directory.
// Null and the empty string give the same path.
host::SearchPath make_path(const char* env) {
    host::SearchPath path;
    if (env) {
        std::istringstream dirs(env);
        for (std::string dir; std::getline(dirs, dir, ':');)
            if (!dir.empty()) path.push_back(dir);
    }
    const fs::path here = module_dir();
    std::error_code ec;
    // The plug-ins bundled in the package, those of the prefix it is
    // installed in, or build/plugins beside build/python/vt.
    for (const char* rel : {"plugins", VT_PY_TO_PLUGINS, "../../plugins"}) {
        const fs::path dir = fs::weakly_canonical(here / rel, ec);
        // The presence of vt-logistic.so tells a real plug-in directory from another that merely
        // has the right name; the first candidate that passes ends the search. The error_code
        // overloads keep an unreadable candidate from throwing, so the loop just moves on.
        if (!ec && fs::is_directory(dir, ec) && fs::exists(dir / "vt-logistic.so", ec)) {
            path.push_back(dir.string());
            return path;
        }
    }
    // No candidate passed, so the prefix's directory is added unchecked. The path thus has at
    // least one entry.
    path.push_back(fs::weakly_canonical(here / VT_PY_TO_PLUGINS, ec).string());
    return path;
}

std::mutex path_lock;
std::string path_env;
std::unique_ptr<host::SearchPath> path_now;

// Classes by name, each made once and kept for the process.
std::mutex classes_lock;
std::map<std::string, std::unique_ptr<Cls>, std::less<>> loaded;

}  // namespace

const host::SearchPath& search_path() {
    std::lock_guard lock(path_lock);
    const char* env = std::getenv("VT_PATH");
    // The path is rebuilt only when VT_PATH differs from the value it was built from, so a change
    // made by Python between calls is picked up. Unset and empty compare equal here, which is
    // harmless because make_path treats them alike.
    if (!path_now || path_env != (env ? env : "")) {
        path_env = env ? env : "";
        // The old path stays alive: a caller may still hold it.
        static std::vector<std::unique_ptr<host::SearchPath>> old;
        if (path_now) old.push_back(std::move(path_now));
        path_now = std::make_unique<host::SearchPath>(make_path(env));
    }
    return *path_now;
}

// Looks the name up, loads it with classes_lock free, then publishes the result. Failures are not
// kept, so a refused name is tried again on the next call. A name already loaded is returned as it
// is, even if VT_PATH has changed since.
const Cls& load(const std::string& name) {
    {
        std::lock_guard lock(classes_lock);
        if (auto it = loaded.find(name); it != loaded.end()) return *it->second;
    }
    auto c = std::make_unique<Cls>();
    c->name = name;
    std::string error;
    {
        const host::SearchPath& path = search_path();
        // The GIL is dropped before waiting for host_lock, so other Python threads keep running
        // during a slow load. Destruction runs in reverse: host_lock is released before the GIL is
        // taken back, so this function never waits for the GIL while holding host_lock.
        py::gil_scoped_release release;
        std::unique_lock lock(host_lock);
        host::QuietConsole quiet;
        // Each step runs only if the one before it succeeded, so error still holds the text of the
        // first failure when it is tested below.
        if (classdata::read_facts(name, path, c->facts, error)) c->def = host::load_class(name, path, error);
        if (c->def) c->handle = embed::load_class(name, path, error);
    }
    if (!c->def || !c->handle) refuse(error);
    std::lock_guard lock(classes_lock);
    // Two threads may both have missed the lookup and loaded the same name. emplace keeps the
    // entry that came first and the later copy is discarded, so both callers get the same Cls and
    // references handed out earlier stay valid.
    auto [it, fresh] = loaded.emplace(name, std::move(c));
    return *it->second;
}

// ---- values from Python -------------------------------------------------------------

namespace {

// A str as UTF-8; refused with the rule of a message's text.
std::string text_of(const py::handle& v, const char* what) {
    Py_ssize_t size = 0;
    // The conversion fails for a str that has no UTF-8 form, such as one with a lone surrogate.
    // The size is taken along so that an embedded zero character stays in the string and reaches
    // the check below instead of cutting the text short.
    const char* data = PyUnicode_AsUTF8AndSize(v.ptr(), &size);
    if (!data) throw py::error_already_set();
    std::string s(data, static_cast<std::size_t>(size));
    if (const char* why = host::not_one_line(s))
        refuse(std::string(what) + " " + py::repr(v).cast<std::string>() + ": " + why);
    return s;
}

bool is_text(const py::handle& v) { return PyUnicode_Check(v.ptr()); }

// An int of any size: false when it is no int (a bool counts as one).
bool int_of(const py::handle& v, long long& out, bool& overflow) {
    if (!PyIndex_Check(v.ptr()) || PyFloat_Check(v.ptr())) return false;
    py::object i = py::reinterpret_steal<py::object>(PyNumber_Index(v.ptr()));
    if (!i) throw py::error_already_set();
    int over = 0;
    out = PyLong_AsLongLongAndOverflow(i.ptr(), &over);
    if (out == -1 && PyErr_Occurred()) throw py::error_already_set();
    overflow = over != 0;
    // For a number beyond 64 bits, out carries only the sign, 1 or -1. count_of relies on this to
    // choose between "too large" and "not a count".
    if (overflow) out = over;
    return true;
}

}  // namespace

std::string atom_of(const py::handle& v, bool selector) {
    // bool is a subclass of int in Python, so it must be caught before the int branch; otherwise
    // str() of it in a message, and its type, would be handled as an ordinary int's.
    if (PyBool_Check(v.ptr())) return v.ptr() == Py_True ? "1" : "0";
    long long n;
    bool overflow;
    if (PyLong_Check(v.ptr()) && int_of(v, n, overflow)) {
        if (overflow || n < INT32_MIN || n > INT32_MAX)
            refuse(py::str(v).cast<std::string>() + " is not a 32-bit int");
        return std::to_string(n);
    }
    if (PyFloat_Check(v.ptr())) {
        std::string s = host::number_text(PyFloat_AsDouble(v.ptr()));
        // A float must still read as a float once it is text: a bare "3" becomes "3.". Text with a
        // point or an exponent is left alone, and the n in the search set covers "nan" and "inf".
        if (s.find_first_of(".eEn") == std::string::npos) s += ".";
        return s;
    }
    if (is_text(v)) {
        std::string s = text_of(v, selector ? "message" : "atom");
        // An atom with a space, tab, semicolon or comma would split into several when the atoms
        // are joined into a line. With selector set these are allowed, because the first argument
        // of send() may be a whole line such as "lambda 3.7".
        if (s.empty() || (!selector && s.find_first_of(" \t;,") != std::string::npos))
            refuse("\"" + s + "\" is not one atom");
        return s;
    }
    // numpy's scalars and other numbers.
    if (PyIndex_Check(v.ptr())) return atom_of(py::reinterpret_steal<py::object>(PyNumber_Index(v.ptr())));
    if (PyNumber_Check(v.ptr()) && !PyComplex_Check(v.ptr()))
        return atom_of(py::reinterpret_steal<py::object>(PyNumber_Float(v.ptr())));
    refuse_type("an atom is an int, a float or a str, not " + type_name(v));
}

std::vector<std::string> args_of(const py::handle& args, const char* what) {
    // A str is itself a Python sequence, so without the first test "abc" would be taken as the
    // three atoms a, b and c.
    if (is_text(args) || !PySequence_Check(args.ptr()))
        refuse_type(std::string(what) + " needs a sequence of atoms (a tuple or a list), not " + type_name(args));
    std::vector<std::string> out;
    for (const py::handle& a : py::reinterpret_borrow<py::sequence>(args)) out.push_back(atom_of(a));
    return out;
}

std::string line_of(const py::handle& text, const char* what) {
    if (!is_text(text)) refuse_type(std::string(what) + " needs a str, not " + type_name(text));
    return text_of(text, what);
}

std::vector<std::string> messages_of(const py::handle& messages, const char* what) {
    // One str stands for a list of one message. It has to be tested before the sequence check,
    // which a str would pass character by character.
    if (is_text(messages)) return {line_of(messages, what)};
    if (!PySequence_Check(messages.ptr()))
        refuse_type(std::string(what) + " needs a str or a sequence of str, not " + type_name(messages));
    std::vector<std::string> out;
    for (const py::handle& m : py::reinterpret_borrow<py::sequence>(messages)) {
        if (!is_text(m)) refuse_type(std::string(what) + " needs a str or a sequence of str, not a " + type_name(m) + " in it");
        out.push_back(text_of(m, what));
    }
    return out;
}

// Returns v if it lies in lo..hi, both ends included. What is not an int is a type refusal, an int
// out of range a value refusal. Unlike atom_of, this refuses a bool, so steps=True is an error and
// not 1.
long long count_of(const py::handle& v, const char* what, long long lo, long long hi) {
    long long n;
    bool overflow;
    const std::string needs = std::string(what) + " needs a whole number from " + std::to_string(lo) + " to " +
                              std::to_string(hi);
    if (PyBool_Check(v.ptr()) || !int_of(v, n, overflow))
        refuse_type(std::string(what) + " " + py::repr(v).cast<std::string>() + ": not an int (" + needs + ")");
    const std::string shown = std::string(what) + " " + py::str(v).cast<std::string>();
    if (overflow ? n > 0 : n > hi) refuse(shown + ": too large (" + needs + ")");
    // A negative overflow arrives here with n = -1 and reads "not a count". With lo = 1, 0 is "too
    // small" and -5 is "not a count".
    if (overflow || n < lo) refuse(shown + ": " + (n < 0 ? "not a count" : "too small") + " (" + needs + ")");
    return n;
}

std::optional<long long> count_or(const std::optional<py::object>& v, const char* what, long long lo, long long hi) {
    if (!v || v->is_none()) return std::nullopt;
    return count_of(*v, what, lo, hi);
}

double number_of(const py::handle& v, const char* what, bool finite) {
    if (is_text(v) || PyBool_Check(v.ptr()) || !PyNumber_Check(v.ptr()) || PyComplex_Check(v.ptr()))
        refuse_type(std::string(what) + " needs a number, not " + type_name(v));
    const double d = py::reinterpret_steal<py::object>(PyNumber_Float(v.ptr())).cast<double>();
    if (finite && !std::isfinite(d)) refuse(std::string(what) + " " + host::number_text(d) + ": not a finite number");
    return d;
}

std::vector<explore::Drive> drives_of(const Cls& c, const py::handle& exact, const char* what) {
    std::vector<explore::Drive> out;
    // A dict is turned into its items() view, so both accepted forms go through the same loop of
    // pairs. The order of the drives is the order of iteration.
    py::object items = py::isinstance<py::dict>(exact) ? exact.attr("items")() : py::reinterpret_borrow<py::object>(exact);
    if (is_text(items) || !py::hasattr(items, "__iter__"))
        refuse_type(std::string(what) + " needs {\"MSG\": number} or (MSG, number) pairs, not " + type_name(exact));
    for (const py::handle& item : items) {
        if (is_text(item) || !PySequence_Check(item.ptr()) || PySequence_Size(item.ptr()) != 2)
            refuse_type(std::string(what) + " needs {\"MSG\": number} or (MSG, number) pairs, not " +
                        py::repr(item).cast<std::string>() + " in it");
        py::sequence pair = py::reinterpret_borrow<py::sequence>(item);
        // Infinities and NaN pass here, since finite is false; the selector is what gets checked,
        // against the class's float messages.
        explore::Drive d{line_of(pair[0], what), number_of(pair[1], what, false)};
        std::string error;
        if (!host::takes_float(*c.def, d.selector, error)) refuse(error);
        out.push_back(d);
    }
    return out;
}

int threads_of(const std::optional<py::object>& threads) {
    const std::optional<long long> t = count_or(threads, "threads", 1, limits::threads);
    return t ? static_cast<int>(*t) : explore::hardware_threads();
}

explore::Setup setup_of(const Cls& c, const py::handle& args, const py::handle& messages,
                        const std::optional<std::string>& preset) {
    explore::Setup setup;
    std::string error;
    if (!explore::setup_of(c.name, c.facts, args_of(args), preset.value_or(""), messages_of(messages), setup, error))
        refuse(error);
    return setup;
}

const Cls* held_class(const py::handle& h);

const Cls& cls_of(const py::handle& name_or_class) {
    if (is_text(name_or_class)) return load(line_of(name_or_class, "name"));
    if (const Cls* c = held_class(name_or_class)) return *c;
    refuse_type("a class is named by a str or given as a vt.Class, not " + type_name(name_or_class));
}

// ---- the console ------------------------------------------------------------------------

namespace {

// Lines the objects post, on any thread, until a call with the GIL hands
// them to logging; past 10000 waiting, the rest are counted.
std::mutex console_lock;
std::deque<std::string> console_lines;
std::size_t console_dropped = 0;

// Runs on whichever thread posts, possibly without the GIL, so it touches no Python object and
// only queues a copy of the line under console_lock.
void on_console(void*, const char* line) {
    std::lock_guard lock(console_lock);
    if (console_lines.size() < 10000)
        console_lines.emplace_back(line);
    else
        ++console_dropped;
}

}  // namespace

void flush_console() {
    std::deque<std::string> lines;
    std::size_t dropped;
    {
        std::lock_guard lock(console_lock);
        if (console_lines.empty() && !console_dropped) return;
        // The queue is emptied under the lock but logged after it is released. Logging runs Python
        // code, during which an object may post again; on_console would then wait for a lock that
        // this thread still held.
        lines.swap(console_lines);
        dropped = std::exchange(console_dropped, 0);
    }
    py::object log = py::module_::import("logging").attr("getLogger")("vt");
    // The line goes in as an argument and not as the format, so a percent sign in it is printed as
    // it stands.
    for (const std::string& line : lines) log.attr("warning")("%s", py::str(line));
    if (dropped) log.attr("warning")("%d more console lines were dropped", dropped);
}

void warn_blow_up(const std::string& line) {
    py::object blow_up = py::module_::import("vt._vt").attr("BlowUp");
    // A negative return means that the warning filters turned the warning into an exception, which
    // is already set and has to travel on as a C++ one.
    if (PyErr_WarnEx(blow_up.ptr(), line.c_str(), 1) < 0) throw py::error_already_set();
}

void take_console() { embed::set_console(on_console, nullptr); }

// ---- Ctrl-C ---------------------------------------------------------------------------------

namespace {

// While work runs on the main thread: its stop, and the SIGINT handler it
// chains to (Python's).
std::atomic<explore::Stop*> watched{nullptr};
struct sigaction python_handler {};
unsigned long main_thread = 0;

void on_sigint(int sig, siginfo_t* info, void* context) {
    // This runs in signal context, so it does no more than set an atomic flag that the work polls,
    // then passes the signal on so that Python also records it.
    if (explore::Stop* s = watched.load()) s->requested.store(true);
    // sa_flags says which member of the handler union is valid; calling through the other would
    // use the wrong signature. SIG_DFL and SIG_IGN are markers and not functions, so they are not
    // called.
    if (python_handler.sa_flags & SA_SIGINFO)
        python_handler.sa_sigaction(sig, info, context);
    else if (python_handler.sa_handler != SIG_DFL && python_handler.sa_handler != SIG_IGN)
        python_handler.sa_handler(sig);
}

}  // namespace

void note_main_thread() {
    main_thread = py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
}

Work::Work() {
    // Only the main thread gets Python's KeyboardInterrupt, and only while
    // Python handles SIGINT with a function of its own.
    if (PyThread_get_thread_ident() != main_thread) return;
    struct sigaction now {};
    if (sigaction(SIGINT, nullptr, &now) != 0) return;
    if (!(now.sa_flags & SA_SIGINFO) && (now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN)) return;
    python_handler = now;
    struct sigaction mine {};
    mine.sa_sigaction = on_sigint;
    mine.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&mine.sa_mask);
    // The saved handler and the watched pointer are both set before sigaction installs on_sigint,
    // because a signal may arrive at once and the handler reads both.
    watched.store(&stop_);
    if (sigaction(SIGINT, &mine, nullptr) == 0)
        watching_ = true;
    else
        watched.store(nullptr);
}

Work::~Work() {
    if (watching_) {
        // Python's handler goes back first and the pointer is cleared after, so while on_sigint is
        // installed it still finds a stop that exists.
        sigaction(SIGINT, &python_handler, nullptr);
        watched.store(nullptr);
    }
    // A logging handler that raises cannot raise from here: its error is
    // reported as Python reports errors it cannot raise.
    if (!PyErr_Occurred()) try {
            flush_console();
        } catch (py::error_already_set& e) {
            e.discard_as_unraisable(__func__);
        }
}

void Work::interrupted() {
    flush_console();
    // Normally Python's own SIGINT handler raises here. If a custom handler returns quietly,
    // KeyboardInterrupt is set by hand, so interrupted work cannot pass for finished work: this
    // method does not return normally.
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    PyErr_SetNone(PyExc_KeyboardInterrupt);
    throw py::error_already_set();
}

}  // namespace vtpy
