// vt.Instance: one instance held by Python, stepped a bang or a message at
// a time. bang() and send() are methods of the C API, with no conversion
// layer between Python and the host, and return a Sent: the (outlet, value)
// pairs sent, in order, as a sequence that makes its tuples only when read.
#include <cmath>
#include <cstring>
#include <limits>

#include "host/number.h"
#include "vtpy.h"

namespace vtpy {
namespace {

// The embedded object together with what Python sees of it. The callbacks append to sent and
// update latest during a call; bang() and send() then copy sent into a Sent. The object holds this
// address as its callback context, so an instance must stay where it was made, and copying is
// deleted.
struct PyInstance {
    const Cls* cls = nullptr;
    Object* object = nullptr;
    int outlets = 0;
    // For each outlet, whether its values are ints. Values are stored as doubles throughout, so
    // this is what lets make_sent give them back as Python ints.
    std::vector<char> is_int;
    // What the last call sent, in order.
    std::vector<std::pair<int, double>> sent;
    // Each outlet's latest value, NaN before it sends one.
    std::vector<double> latest;
    // The selector of the last send() with numbers, and the str it came as
    // (held, so that the same object means the same text).
    PyObject* selector_text = nullptr;
    Symbol* selector = nullptr;

    PyInstance(const Cls& c, const std::vector<std::string>& atoms) : cls(&c) {
        std::string text, error;
        // Atoms are joined with single spaces, so "3.7" and "0.5" become "3.7 0.5". Testing text
        // for emptiness to place the separator works because atom_of refuses an empty atom.
        for (const std::string& a : atoms) text += (text.empty() ? "" : " ") + a;
        object = embed::create(c.handle, text, {this, on_float, on_int}, error);
        // Throwing here skips the destructor, which is fine because there is no object to destroy
        // and selector_text is still null.
        if (!object) refuse(error);
        outlets = embed::outlet_count(object);
        for (int j = 0; j < outlets; ++j) is_int.push_back(embed::outlet_is_int(object, j));
        latest.assign(static_cast<std::size_t>(outlets), std::numeric_limits<double>::quiet_NaN());
        sent.reserve(static_cast<std::size_t>(outlets) + 4);
    }
    ~PyInstance() {
        // The object goes first, while this struct, its callback context, is still whole. Dropping
        // the str needs the GIL.
        embed::destroy(object);
        Py_XDECREF(selector_text);
    }
    PyInstance(const PyInstance&) = delete;
    PyInstance& operator=(const PyInstance&) = delete;

    static void on_float(void* c, Object*, int outlet, double v) {
        auto* i = static_cast<PyInstance*>(c);
        i->sent.emplace_back(outlet, v);
        // The outlet number is used as an index without a check, so it must lie within 0 to
        // outlets - 1. When an outlet sends several times in one call, latest keeps the last value
        // while sent keeps them all.
        i->latest[static_cast<std::size_t>(outlet)] = v;
    }
    // A double holds any 32-bit int exactly, so the detour through on_float loses nothing.
    static void on_int(void* c, Object* o, int outlet, std::int32_t v) { on_float(c, o, outlet, v); }
};

// ---- Sent: the pairs of one call ------------------------------------------------------

struct Pair {
    int outlet;
    int is_int;
    double value;
};
// A variable-size object: the header is followed directly by the pairs, in one allocation. The
// array is declared with one element but has Py_SIZE of them, possibly none, so code must go by
// Py_SIZE and not by the declared bound.
struct SentObject {
    PyObject_VAR_HEAD
    Pair pairs[1];
};

// Builds a fresh (outlet, value) tuple and returns a new reference, or null with the error set.
// The caller must have checked k. Each early return gives up what was made so far; once SET_ITEM
// has run, the tuple owns both parts.
PyObject* pair_at(SentObject* s, Py_ssize_t k) {
    const Pair& p = s->pairs[k];
    PyObject* v = p.is_int ? PyLong_FromLong(static_cast<long>(p.value)) : PyFloat_FromDouble(p.value);
    if (!v) return nullptr;
    PyObject* o = PyLong_FromLong(p.outlet);
    if (!o) {
        Py_DECREF(v);
        return nullptr;
    }
    PyObject* t = PyTuple_New(2);
    if (!t) {
        Py_DECREF(v);
        Py_DECREF(o);
        return nullptr;
    }
    PyTuple_SET_ITEM(t, 0, o);
    PyTuple_SET_ITEM(t, 1, v);
    return t;
}

Py_ssize_t sent_length(PyObject* self) { return Py_SIZE(self); }

// The IndexError does more than report a bad index: the type has no iterator slot, so a for loop
// calls this with 0, 1, 2 and so on and stops when it is raised.
PyObject* sent_item(PyObject* self, Py_ssize_t k) {
    if (k < 0 || k >= Py_SIZE(self)) {
        PyErr_SetString(PyExc_IndexError, "index out of range");
        return nullptr;
    }
    return pair_at(reinterpret_cast<SentObject*>(self), k);
}

// The common ground of slicing, comparison and repr, which all let a real list do the work. A
// partly filled list can be released on failure, because its unset entries are null.
PyObject* sent_list(PyObject* self) {
    PyObject* list = PyList_New(Py_SIZE(self));
    if (!list) return nullptr;
    for (Py_ssize_t k = 0; k < Py_SIZE(self); ++k) {
        PyObject* t = pair_at(reinterpret_cast<SentObject*>(self), k);
        if (!t) {
            Py_DECREF(list);
            return nullptr;
        }
        PyList_SET_ITEM(list, k, t);
    }
    return list;
}

// An integer key makes just one tuple. Other keys go through a list, so a slice yields a plain
// list, and a key such as a str gets list's own TypeError.
PyObject* sent_subscript(PyObject* self, PyObject* key) {
    if (PyIndex_Check(key)) {
        Py_ssize_t k = PyNumber_AsSsize_t(key, PyExc_IndexError);
        if (k == -1 && PyErr_Occurred()) return nullptr;
        // Negative indexes count from the end: with three pairs, -1 becomes 2, while -4 becomes -1
        // and is refused by sent_item.
        if (k < 0) k += Py_SIZE(self);
        return sent_item(self, k);
    }
    PyObject* list = sent_list(self);
    if (!list) return nullptr;
    PyObject* out = PyObject_GetItem(list, key);
    Py_DECREF(list);
    return out;
}

PyTypeObject* sent_type = nullptr;

// Equal to a list, a tuple or a Sent of the same pairs.
PyObject* sent_compare(PyObject* self, PyObject* other, int op) {
    if ((op != Py_EQ && op != Py_NE) ||
        !(PyList_Check(other) || PyTuple_Check(other) || Py_TYPE(other) == sent_type))
        Py_RETURN_NOTIMPLEMENTED;
    PyObject* a = sent_list(self);
    if (!a) return nullptr;
    // A tuple is copied into a list first, because Python never finds a list equal to a tuple.
    // That copy is what makes a Sent equal to a tuple of the same pairs.
    PyObject* b = Py_TYPE(other) == sent_type ? sent_list(other) : PySequence_List(other);
    if (!b) {
        Py_DECREF(a);
        return nullptr;
    }
    PyObject* out = PyObject_RichCompare(a, b, op);
    Py_DECREF(a);
    Py_DECREF(b);
    return out;
}

PyObject* sent_repr(PyObject* self) {
    PyObject* list = sent_list(self);
    if (!list) return nullptr;
    PyObject* out = PyObject_Repr(list);
    Py_DECREF(list);
    return out;
}

void sent_dealloc(PyObject* self) {
    // Instances of a heap type hold a reference to their type. It is read before the memory is
    // freed and given up last. The pairs are plain numbers, so there is nothing else to release.
    PyTypeObject* type = Py_TYPE(self);
    type->tp_free(self);
    Py_DECREF(type);
}

// Length is given in both the sequence and the mapping slots, next to the item and subscript
// functions. Hashing is switched off because a Sent compares equal to lists, which have no hash.
PyType_Slot sent_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(sent_dealloc)},
    {Py_tp_repr, reinterpret_cast<void*>(sent_repr)},
    {Py_tp_richcompare, reinterpret_cast<void*>(sent_compare)},
    {Py_sq_length, reinterpret_cast<void*>(sent_length)},
    {Py_sq_item, reinterpret_cast<void*>(sent_item)},
    {Py_mp_length, reinterpret_cast<void*>(sent_length)},
    {Py_mp_subscript, reinterpret_cast<void*>(sent_subscript)},
    {Py_tp_hash, reinterpret_cast<void*>(PyObject_HashNotImplemented)},
    {Py_tp_doc, const_cast<char*>("The (outlet, value) pairs one call sent, in the order sent: a sequence that "
                                  "compares equal to the list of them.")},
    {0, nullptr},
};
// The basic size leaves out the one declared pair, since the item size accounts for all of them.
// With a 24-byte header and 16-byte pairs, three pairs take 24 + 3 * 16 = 72 bytes.
PyType_Spec sent_spec = {"vt.Sent", sizeof(SentObject) - sizeof(Pair), sizeof(Pair), Py_TPFLAGS_DEFAULT,
                         sent_slots};

// Copies the pairs out of the instance, so a Sent stays as it is when later calls clear and refill
// sent. The allocation leaves the pairs uninitialised, and the loop sets each of the n.
PyObject* make_sent(const PyInstance& i) {
    const Py_ssize_t n = static_cast<Py_ssize_t>(i.sent.size());
    auto* s = PyObject_NewVar(SentObject, sent_type, n);
    if (!s) return nullptr;
    for (Py_ssize_t k = 0; k < n; ++k) {
        const auto& [outlet, v] = i.sent[static_cast<std::size_t>(k)];
        s->pairs[k] = {outlet, i.is_int[static_cast<std::size_t>(outlet)], v};
    }
    return reinterpret_cast<PyObject*>(s);
}

// ---- the methods -------------------------------------------------------------------------

PyInstance* live(PyObject* self) {
    auto* inst = reinterpret_cast<py::detail::instance*>(self);
    auto vh = inst->get_value_and_holder();
    if (!vh.holder_constructed() || !vh.value_ptr()) {
        PyErr_SetString(PyExc_TypeError, "this vt.Instance was never made: make one with vt.Instance(name, *args)");
        return nullptr;
    }
    return vh.value_ptr<PyInstance>();
}

PyObject* refused(const std::string& error) {
    // Decoding with "replace" makes sure that an error text with bytes that are not UTF-8 still
    // arrives as a ValueError instead of turning into a decoding error. The null result lets
    // callers return this call directly.
    PyObject* text = PyUnicode_DecodeUTF8(error.data(), static_cast<Py_ssize_t>(error.size()), "replace");
    if (text) {
        PyErr_SetObject(PyExc_ValueError, text);
        Py_DECREF(text);
    }
    return nullptr;
}

PyObject* raw_bang(PyObject* self, PyObject*) {
    PyInstance* i = live(self);
    if (!i) return nullptr;
    // sent is emptied before each call, so the result holds the pairs of this bang alone and
    // nothing left by a call that failed midway.
    i->sent.clear();
    std::string error;
    if (!host::send_bang(i->object, error)) return refused(error);
    return make_sent(*i);
}

// A float atom as the host makes it from the float's shortest text (strtof
// of it), which is the float nearest the double unless the double lies
// within two of its own units of a midpoint between two floats.
bool float_atom_of(double d, float& out) {
    const float f = static_cast<float>(d);
    // The easy cases: 0.5 is exact as a float and passes, and so do infinities and NaN. A finite
    // double too large for a float, such as 1e300, turns infinite in the cast and returns false,
    // which leaves it to the text path.
    if (!std::isfinite(f) || static_cast<double>(f) == d) {
        out = f;
        return std::isfinite(f) || !std::isfinite(d);
    }
    // other is the neighbouring float on the far side of d, so mid is the point where rounding
    // would switch. For 0.1 the distance to mid is about 2e-9 and two units of d are about 3e-17,
    // so the cast is accepted.
    const float other = static_cast<double>(f) < d ? std::nextafter(f, INFINITY) : std::nextafter(f, -INFINITY);
    const double mid = (static_cast<double>(f) + static_cast<double>(other)) / 2;
    const double ulp = std::nextafter(d, INFINITY) - d;
    if (std::fabs(d - mid) <= 2 * ulp) return false;
    out = f;
    return true;
}

// The atoms of send()'s numbers, false for any other (the text path then).
bool number_atoms(PyObject* const* args, Py_ssize_t n, std::vector<Atom>& atoms) {
    atoms.clear();
    for (Py_ssize_t k = 0; k < n; ++k) {
        PyObject* a = args[k];
        // Exact type checks send bool and subclasses, numpy's float64 among them, to the text
        // path, where atom_of has rules for them. An int out of range also returns false, so that
        // its refusal comes from atom_of.
        if (PyLong_CheckExact(a)) {
            int over = 0;
            const long long v = PyLong_AsLongLongAndOverflow(a, &over);
            if (over || v < INT32_MIN || v > INT32_MAX) return false;
            atoms.push_back(embed::int_atom(static_cast<std::int32_t>(v)));
        } else if (PyFloat_CheckExact(a)) {
            float f;
            if (!float_atom_of(PyFloat_AS_DOUBLE(a), f)) return false;
            atoms.push_back(embed::float_atom(f));
        } else {
            return false;
        }
    }
    return true;
}

// Two routes to the same result. A known selector followed by plain numbers skips text altogether;
// anything else is written out as a line with atom_of and parsed by the host.
PyObject* raw_send(PyObject* self, PyObject* const* args, Py_ssize_t n) {
    PyInstance* i = live(self);
    if (!i) return nullptr;
    if (n < 1) {
        PyErr_SetString(PyExc_TypeError, "send() needs a selector (or a number, or a whole line) and its atoms");
        return nullptr;
    }
    i->sent.clear();
    std::string error;
    bool ok;
    // A selector the host knows, with numbers: straight to the class.
    static thread_local std::vector<Atom> atoms;
    Symbol* selector = nullptr;
    // A lone str goes to the text path, because it may be a whole line and not a selector.
    if (PyUnicode_CheckExact(args[0]) && n > 1) {
        // Comparing addresses is enough because the instance holds a reference: the remembered str
        // cannot be freed and its address reused by another. A loop that passes the same literal
        // skips the symbol lookup from the second call on.
        if (args[0] == i->selector_text) {
            selector = i->selector;
        } else {
            Py_ssize_t size;
            const char* text = PyUnicode_AsUTF8AndSize(args[0], &size);
            if (!text) return nullptr;
            selector = host::find_symbol(std::string_view(text, static_cast<std::size_t>(size)));
            // An unknown name is not remembered, so it is looked up again next time and found if
            // the host has come to know it meanwhile.
            if (selector) {
                Py_INCREF(args[0]);
                Py_XDECREF(i->selector_text);
                i->selector_text = args[0];
                i->selector = selector;
            }
        }
    }
    if (selector && number_atoms(args + 1, n - 1, atoms)) {
        ok = embed::send(i->object, selector, atoms, error);
    } else {
        // Python calls this function directly, with no pybind11 layer to translate C++ exceptions,
        // so refusals and Python errors are turned into a set error and a null return here. Lookup
        // and value refusals both become ValueError.
        try {
            std::string line = atom_of(args[0], true);
            for (Py_ssize_t k = 1; k < n; ++k) line += " " + atom_of(args[k]);
            ok = embed::send(i->object, line, error);
        } catch (const Refused& r) {
            PyErr_SetString(r.kind == Refused::type ? PyExc_TypeError : PyExc_ValueError, r.what.c_str());
            return nullptr;
        } catch (py::error_already_set& e) {
            e.restore();
            return nullptr;
        }
    }
    if (!ok) return refused(error);
    return make_sent(*i);
}

PyMethodDef bang_def = {"bang", raw_bang, METH_NOARGS,
                        "Bangs once: the values sent, as (outlet, value) pairs in the order sent."};
PyMethodDef send_def = {
    "send", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(raw_send)), METH_FASTCALL,
    "send(selector, *atoms): a message as a box sends it (a selector, or a number, and its atoms; or a whole "
    "line, send(\"lambda 3.7\")): the values sent, as (outlet, value) pairs in the order sent."};

PyInstance& made(const py::handle& self) {
    PyInstance* i = live(self.ptr());
    if (!i) throw py::error_already_set();
    return *i;
}

// Rows of n bangs, (n, outlets), NaN where an outlet sent nothing.
py::array_t<double> run(const py::handle& self, const py::object& n_object) {
    PyInstance& i = made(self);
    const long long n = count_of(n_object, "n", 0, 1LL << 40);
    const std::size_t m = static_cast<std::size_t>(i.outlets);
    py::array_t<double> out({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(m)});
    double* rows = out.mutable_data();
    Blocks blocks = embed::blocks_of(i.cls->handle);
    struct Row {
        PyInstance* i;
        double* at;
        static void on_float(void* c, Object* o, int outlet, double v) {
            auto* r = static_cast<Row*>(c);
            // If an outlet sends more than once in a bang, the last value stays in the row.
            r->at[outlet] = v;
            PyInstance::on_float(r->i, o, outlet, v);
        }
        static void on_int(void* c, Object* o, int outlet, std::int32_t v) { on_float(c, o, outlet, v); }
    } row{&i, rows};
    i.sent.clear();
    std::string error;
    bool ok = true;
    Work work;
    work([&] {
        if (blocks && n > 0) {
            std::vector<double*> columns(m);
            for (long long done = 0; done < n;) {
                // Blocks are capped at 65536 bangs so that a stop request is noticed between them:
                // n = 100000 runs as 65536 and then 34464.
                const long long step = std::min<long long>(n - done, 1 << 16);
                // Each column pointer starts at the current row, and m is passed as the stride
                // between a column's values. With two outlets and done = 65536, column 1 starts at
                // element 131073.
                for (std::size_t j = 0; j < m; ++j) columns[j] = rows + done * static_cast<long long>(m) + j;
                double* const* values = columns.data();
                blocks(&i.object, 1, static_cast<long>(step), &values, static_cast<long>(m));
                done += step;
                explore::poll_stop();
            }
            // Blocks bypass the callbacks, so latest is taken from the last row; n > 0 guarantees
            // that there is one.
            for (std::size_t j = 0; j < m; ++j) i.latest[j] = rows[(n - 1) * static_cast<long long>(m) + j];
            return;
        }
        embed::set_sink(i.object, {&row, Row::on_float, Row::on_int});
        for (long long k = 0; k < n && ok; ++k) {
            row.at = rows + k * static_cast<long long>(m);
            // The array starts uninitialised, so the row is filled with NaN before the bang and a
            // silent outlet keeps it.
            for (std::size_t j = 0; j < m; ++j) row.at[j] = std::numeric_limits<double>::quiet_NaN();
            i.sent.clear();
            ok = host::send_bang(i.object, error);
            if ((k & 0xffff) == 0xffff) explore::poll_stop();
        }
        embed::set_sink(i.object, {&i, PyInstance::on_float, PyInstance::on_int});
    });
    if (!ok) refuse(error);
    i.sent.clear();
    return out;
}

}  // namespace

void add_instance(py::module_& m) {
    sent_type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&sent_spec));
    if (!sent_type) throw py::error_already_set();
    // The module gets a reference of its own, while sent_type keeps the one from PyType_FromSpec
    // for make_sent and sent_compare.
    m.attr("Sent") = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(sent_type));

    py::class_<PyInstance> cls(m, "Instance",
                               "Instance(name, *args): one instance of a class (a name or a vt.Class), made "
                               "with its creation atoms.");
    cls.def(py::init([](const py::object& name, const py::args& args) {
                return std::make_unique<PyInstance>(cls_of(name), args_of(args));
            }),
            "name"_a)
        .def("run", &run, "n"_a,
             "Bangs n times: the values as an (n, outlets) float64 array, as vt.orbit's rows; NaN where an "
             "outlet sent nothing on that bang.")
        .def_property_readonly(
            "values",
            [](const py::handle& i) {
                const PyInstance& p = made(i);
                // Built from a pointer without a base object, the array copies the data, so it is
                // a snapshot that later bangs do not change.
                return py::array_t<double>(static_cast<py::ssize_t>(p.latest.size()), p.latest.data());
            },
            "Each outlet's latest value, as a float64 array (NaN for an outlet that has sent none).")
        .def_property_readonly("name", [](const py::handle& i) { return made(i).cls->name; }, "The class.")
        .def_property_readonly("path", [](const py::handle& i) { return made(i).cls->def->file; }, "The plug-in file.")
        .def_property_readonly("outlets", [](const py::handle& i) { return made(i).outlets; }, "The number of outlets.")
        .def("__repr__", [](const py::handle& self) {
            PyInstance* i = live(self.ptr());
            // repr should work even on an object that was never made, so the error live() has set
            // is dropped; leaving it set beside a valid result would make Python raise
            // SystemError.
            if (!i) PyErr_Clear();
            return i ? "<vt.Instance " + i->cls->name + ">" : std::string("<vt.Instance, never made>");
        });
    auto* type = reinterpret_cast<PyTypeObject*>(cls.ptr());
    for (PyMethodDef* def : {&bang_def, &send_def}) {
        // The descriptor checks that self is an Instance before it calls the C function, which
        // live() depends on for its cast. It also keeps a pointer to the PyMethodDef, so these
        // definitions must be static.
        PyObject* descr = PyDescr_NewMethod(type, def);
        if (!descr) throw py::error_already_set();
        cls.attr(def->ml_name) = py::reinterpret_steal<py::object>(descr);
    }
}

}  // namespace vtpy
