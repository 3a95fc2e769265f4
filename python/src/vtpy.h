// What the parts of the module vt._vt share: errors, the classes cached per
// process, Python values as atoms and counts, and long work run with the
// GIL released, watched for Ctrl-C. Each part adds its functions to the
// module in an add_<part>() of its own (module.cpp calls them).
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "classdata/classdata.h"
#include "explore/instance.h"
#include "explore/work.h"
#include "host/embed.h"
#include "host/host.h"

namespace vtpy {

namespace py = pybind11;
using namespace pybind11::literals;
using namespace vt;

// ---- errors ---------------------------------------------------------------------------

// What cannot be had, with the line the command line prints: LookupError for
// a class that is not on the path, TypeError for a value of the wrong type,
// ValueError for the rest.
struct Refused {
    enum Kind { value, lookup, type, os };
    std::string what;
    Kind kind = value;
};
[[noreturn]] void refuse(const std::string& error);
[[noreturn]] void refuse_type(const std::string& error);
// The Python type's name of a value, for errors.
std::string type_name(const py::handle& v);

// ---- classes ----------------------------------------------------------------------------

// The plug-in path: VT_PATH's directories, then the plug-ins beside this
// module (those of an installed vt, or build/plugins in the build tree);
// made again only when VT_PATH changes.
const host::SearchPath& search_path();

// A class with its class data, loaded once per process and kept for it.
struct Cls {
    std::string name;
    host::ClassDef* def = nullptr;
    Class* handle = nullptr;  // the same class as the embedding API has it
    classdata::Facts facts;
};
// By name: loaded on first use, with the GIL released while the host lock
// is taken, so that other Python threads run while running work ends.
const Cls& load(const std::string& name);
// A name (str) or a vt.Class.
const Cls& cls_of(const py::handle& name_or_class);

// The host lock: a class is loaded while no work runs; work runs side by
// side under it shared. It is never taken while the GIL is held.
extern std::shared_mutex host_lock;

// ---- values from Python -------------------------------------------------------------

// A Python value as the text of one atom: an int as an int (32-bit), a
// float as a float (1.0 as "1.", which the host reads as a float), a str as
// typed in vt run (one atom). selector: a str may be a whole line.
std::string atom_of(const py::handle& v, bool selector = false);
// Creation arguments: a sequence of atoms (not a str).
std::vector<std::string> args_of(const py::handle& args, const char* what = "args");
// Messages as typed in vt run: one str, or a sequence of str; each one line,
// as the command line takes it (refused when it holds a line break or NUL).
std::vector<std::string> messages_of(const py::handle& messages, const char* what = "messages");
// One line of text by the command line's rule, named `what` in the error.
std::string line_of(const py::handle& text, const char* what);
// A whole number from lo to hi, in the words of the command line's counts:
// "n -1: not a count (n needs a whole number from 0 to 1000000000000)".
long long count_of(const py::handle& v, const char* what, long long lo, long long hi);
std::optional<long long> count_or(const std::optional<py::object>& v, const char* what, long long lo, long long hi);
// A finite or any float.
double number_of(const py::handle& v, const char* what, bool finite = true);
// {"sel": number} or (sel, number) pairs: value messages as full doubles.
std::vector<explore::Drive> drives_of(const Cls& c, const py::handle& exact, const char* what = "exact");
// threads=: None for the cores, else 1 to the command line's limit.
int threads_of(const std::optional<py::object>& threads);

// The setup a command names: a preset's messages, then the messages given.
explore::Setup setup_of(const Cls& c, const py::handle& args, const py::handle& messages,
                        const std::optional<std::string>& preset);

// ---- long work --------------------------------------------------------------------------

// Runs work with the GIL released and the host lock shared. On the main
// thread, Ctrl-C stops it within a poll of explore::poll_stop() and raises
// what Python's SIGINT handler raises (KeyboardInterrupt); the work unwinds
// on its way out, leaving nothing behind. Console lines the work made are
// handed to logging afterwards.
class Work {
public:
    Work();
    ~Work();
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;
    template <class F>
    auto operator()(F&& f) -> decltype(f()) {
        {
            py::gil_scoped_release release;
            std::shared_lock lock(host_lock);
            explore::StopScope scope(&stop_);
            try {
                return f();
            } catch (const explore::Stopped&) {
            }
        }
        interrupted();
    }

private:
    [[noreturn]] void interrupted();
    explore::Stop stop_;
    bool watching_ = false;
};

// Console lines made since the last call, to the logger vt.
void flush_console();
// A warning of the category vt.BlowUp.
void warn_blow_up(const std::string& line);

// ---- arrays -------------------------------------------------------------------------------

// An array that owns its vector: no copy.
template <class T>
py::array_t<T> owned(std::vector<T>&& values, std::vector<py::ssize_t> shape) {
    auto* v = new std::vector<T>(std::move(values));
    py::capsule owner(v, [](void* p) { delete static_cast<std::vector<T>*>(p); });
    return py::array_t<T>(shape, v->data(), owner);
}

// The bytes a writer puts in a picture file, through a scratch directory.
py::bytes png_of(const std::function<bool(const std::string& file, std::string& error)>& write);

// ---- the parts ------------------------------------------------------------------------------

void add_classes(py::module_& m);
void add_instance(py::module_& m);
void add_orbits(py::module_& m);
void add_sound(py::module_& m);
void add_pictures(py::module_& m);
void add_exponents(py::module_& m);
void add_search(py::module_& m);
void add_analysis(py::module_& m);

}  // namespace vtpy
