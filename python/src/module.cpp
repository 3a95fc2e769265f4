// The Python module vt._vt: the classes on the plug-in path driven through
// our host, their orbits as numpy arrays, and the pictures, sounds and
// exponents of explore/ and audio/ with the values the command line makes.
// Each part (vtpy.h) adds its functions here.
#include <chrono>

#include "host/number.h"
#include "vtpy.h"

namespace vtpy {
void take_console();
void note_main_thread();
namespace {

void set_error(PyObject* type, const std::string& what) {
    PyObject* text = PyUnicode_DecodeUTF8(what.data(), static_cast<Py_ssize_t>(what.size()), "replace");
    if (!text) return;
    PyErr_SetObject(type, text);
    Py_DECREF(text);
}

std::uint64_t counted;
void count_float(void*, Object*, int, double) { ++counted; }
void count_int(void*, Object*, int, std::int32_t) { ++counted; }

// Seconds for n bangs of one instance through the host into a sink that only
// counts: what vt.orbit's rows are measured against.
double bang_seconds(const py::object& name, long long n) {
    const Cls& c = cls_of(name);
    std::string error;
    Object* o = embed::create(c.handle, "", {nullptr, count_float, count_int}, error);
    if (!o) refuse(error);
    py::gil_scoped_release release;
    const auto start = std::chrono::steady_clock::now();
    for (long long k = 0; k < n; ++k) host::send_bang(o, error);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    embed::destroy(o);
    return s;
}

}  // namespace
}  // namespace vtpy

PYBIND11_MODULE(_vt, m) {
    using namespace vtpy;
    m.doc() = "The vt classes driven through our host: orbits, pictures, sounds and exponents as numpy arrays.";
    m.attr("__version__") = VT_VERSION;
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const Refused& r) {
            set_error(r.kind == Refused::lookup ? PyExc_LookupError
                      : r.kind == Refused::type ? PyExc_TypeError
                      : r.kind == Refused::os   ? PyExc_OSError
                                                : PyExc_ValueError,
                      r.what);
        }
    });
    PyObject* blow_up = PyErr_NewExceptionWithDoc(
        "vt.BlowUp", "An orbit blew up: a value is NaN or infinite (a warning, with the line).", PyExc_RuntimeWarning,
        nullptr);
    if (!blow_up) throw py::error_already_set();
    m.attr("BlowUp") = py::reinterpret_steal<py::object>(blow_up);

    add_classes(m);
    add_instance(m);
    add_orbits(m);
    add_sound(m);
    add_pictures(m);
    add_exponents(m);
    add_search(m);
    add_analysis(m);

    m.def("number_text", &host::number_text, "v"_a, "The shortest text that reads back as the same double.");
    m.def("_bang_seconds", &bang_seconds, "name"_a, "n"_a,
          "Seconds for n bangs through the host into a counting sink (the benchmarks' floor).");
    note_main_thread();
    take_console();
}
