// The classes: vt.classes, vt.plugin_path, vt.info, and vt.Class (vt.load),
// which holds a class for repeated calls with its data as attributes.
#include "explore/orbit.h"
#include "vtpy.h"

namespace vtpy {
namespace {

const char* kind_name(classdata::Entry::Kind k) {
    switch (k) {
    case classdata::Entry::bang: return "bang";
    case classdata::Entry::int_: return "int";
    case classdata::Entry::float_: return "float";
    case classdata::Entry::message: return "message";
    }
    // Reached only by a value outside the cases above; with no default label, a compiler can still
    // warn when an enumerator is added without a name.
    return "?";
}

// Built from the class data alone, without creating an object, so the outlets listed are the
// declared ones; outlets_of instead asks a live object when it can.
py::dict info(const py::object& name) {
    const Cls& c = cls_of(name);
    const classdata::Facts& f = c.facts;
    py::dict d;
    d["name"] = f.name;
    d["file"] = c.def->file;
    d["title"] = f.title;
    d["about"] = f.about;
    d["equations"] = f.equations;
    py::list arguments;
    for (const classdata::Argument& a : f.arguments) arguments.append(py::dict("name"_a = a.name, "about"_a = a.about));
    d["arguments"] = arguments;
    d["example_args"] = f.args;
    py::list messages;
    // The form is worked out from the entry and the whole class data by argument_form; the other
    // fields are copied from the entry.
    for (const classdata::Entry& e : f.entries)
        messages.append(py::dict("kind"_a = kind_name(e.kind), "selector"_a = e.selector,
                                 "form"_a = classdata::argument_form(f, e), "example"_a = e.example,
                                 "about"_a = e.about));
    d["messages"] = messages;
    py::list outlets;
    for (const classdata::OutletFact& o : f.outlets) outlets.append(py::dict("label"_a = o.label, "int"_a = o.is_int));
    d["outlets"] = outlets;
    py::list presets;
    for (const classdata::Preset& p : f.presets)
        presets.append(py::dict("name"_a = p.name, "about"_a = p.about, "messages"_a = p.messages));
    d["presets"] = presets;
    py::list state;
    for (const classdata::Coordinate& s : f.state)
        state.append(py::dict("outlet"_a = s.outlet, "selector"_a = s.selector, "position"_a = s.position));
    d["state"] = state;
    // The selector of the time step, or None for a class that declares none, so the key is present
    // either way.
    d["time_step"] = f.time.given ? py::object(py::str(f.time.selector)) : py::none();
    // The range is flattened as x0, x1, y0, y1. Without a declared picture the key is still set,
    // to None.
    if (f.picture.given)
        d["picture"] = py::dict("x"_a = f.picture.x, "y"_a = f.picture.y,
                                "range"_a = py::make_tuple(f.picture.x0, f.picture.x1, f.picture.y0, f.picture.y1));
    else
        d["picture"] = py::none();
    d["see_also"] = f.see;
    d["generic"] = f.generic;
    return d;
}

// A class held for repeated calls: every function of the module takes it
// where it takes a name, without looking the name up.
struct PyClass {
    // A borrowed pointer to the Cls that cls_of returned by reference; nothing here frees it, and
    // copies of this struct share it, so the Cls has to outlive every Python object holding it.
    const Cls* c;
};

// Creates a throwaway object without arguments and asks it for its real outlets. If creation
// fails, the error text is dropped and the declared outlets serve instead, so reading the
// attribute still gives an answer.
py::tuple outlets_of(const Cls& c) {
    // The namedtuple is looked up on the module, where add_classes stored it, so this works only
    // after that function has run.
    py::object outlet = py::module_::import("vt._vt").attr("Outlet");
    py::list out;
    Object* o;
    {
        std::string error;
        o = embed::create(c.handle, "", {}, error);
    }
    const int n = o ? embed::outlet_count(o) : static_cast<int>(c.facts.outlets.size());
    for (int j = 0; j < n; ++j) {
        // The count and the kind come from the same source, the object or the class data, so j
        // stays in range for whichever is asked. The name comes from the class data in both cases.
        const bool is_int = o ? embed::outlet_is_int(o, j) : c.facts.outlets[static_cast<std::size_t>(j)].is_int;
        out.append(outlet(explore::outlet_name(c.facts, j), is_int ? "int" : "float"));
    }
    // Destroyed only after the loop, which still queries it for each outlet's kind.
    if (o) embed::destroy(o);
    return py::tuple(out);
}

// The values are passed by position, so their order must match the fields of the Parameter
// namedtuple made in add_classes: name, selector, default, lo, hi, about. A parameter with an
// empty selector gets None there.
py::tuple parameters_of(const Cls& c) {
    py::object parameter = py::module_::import("vt._vt").attr("Parameter");
    py::list out;
    for (const host::ClassDef::Value& v : c.def->parameters)
        out.append(parameter(v.name, v.selector.empty() ? py::object(py::none()) : py::object(py::str(v.selector)),
                             v.value, v.lo, v.hi, v.about));
    return py::tuple(out);
}

// Null until add_classes has registered the type. It is a borrowed pointer and adds no reference
// of its own.
PyObject* class_type = nullptr;  // the module holds it

}  // namespace

// Returns the held class, or null when h is something else, such as a name, or when the type is
// not registered yet. The type is compared exactly, so an instance of a Python subclass does not
// count.
const Cls* held_class(const py::handle& h) {
    if (!class_type || Py_TYPE(h.ptr()) != reinterpret_cast<PyTypeObject*>(class_type)) return nullptr;
    // The cast is valid only because the type was checked above. The pointer returned is to the
    // Cls, not to the Python wrapper, so it does not depend on the wrapper staying alive.
    return py::cast<const PyClass&>(h).c;
}

void add_classes(py::module_& m) {
    py::module_ collections = py::module_::import("collections");
    // Both tuple types must be on the module before outlets or parameters is read, since those
    // getters fetch them by name. The module argument sets their __module__ to vt, which
    // namedtuple would otherwise take from its caller.
    m.attr("Outlet") = collections.attr("namedtuple")("Outlet", py::make_tuple("name", "kind"), "module"_a = "vt");
    m.attr("Parameter") = collections.attr("namedtuple")(
        "Parameter", py::make_tuple("name", "selector", "default", "lo", "hi", "about"), "module"_a = "vt");

    m.def(
        "classes", [] { return host::list_classes(search_path()); },
        "The classes on the plug-in path (VT_PATH, then vt's own plug-ins), sorted.");
    m.def(
        "plugin_path", [] { return search_path(); }, "The directories searched for plug-ins, in order.");
    m.def("info", &info, "name"_a, "The class data of a class as a dict.");

    py::class_<PyClass> held(m, "Class",
                             "A class loaded once, for repeated calls: vt.load(name). Every function that takes a "
                             "class's name takes it too.");
    // From here on held_class can recognise instances; before this it answers null for everything.
    class_type = held.ptr();
    // The static property can be read on the type itself as well as on an instance. Equality below
    // compares the Cls pointers while the hash uses the name; the two agree, because equal objects
    // share one Cls and so one name.
    held.def_property_readonly_static("_vt_class", [](const py::object&) { return true; })
        .def_property_readonly("name", [](const PyClass& k) { return k.c->name; }, "The class's name.")
        .def_property_readonly("file", [](const PyClass& k) { return k.c->def->file; }, "The plug-in file.")
        .def_property_readonly("title", [](const PyClass& k) { return k.c->facts.title; })
        .def_property_readonly("about", [](const PyClass& k) { return k.c->facts.about; })
        .def_property_readonly(
            "outlets", [](const PyClass& k) { return outlets_of(*k.c); },
            "The outlets, left to right: (name, kind) with kind 'float' or 'int'.")
        .def_property_readonly(
            "presets",
            [](const PyClass& k) {
                py::dict d;
                // Keyed by name, so if two presets shared a name the later one's messages would
                // replace the earlier one's; info lists them all separately.
                for (const classdata::Preset& p : k.c->facts.presets) d[py::str(p.name)] = p.messages;
                return d;
            },
            "The presets: their names and messages.")
        .def_property_readonly(
            "parameters", [](const PyClass& k) { return parameters_of(*k.c); },
            "The parameters: name, value message, default, slider range and what each is.")
        .def_property_readonly(
            "state",
            [](const PyClass& k) {
                py::list s;
                for (const classdata::Coordinate& c : k.c->facts.state) s.append(c.selector);
                return py::tuple(s);
            },
            "The value messages of the state's coordinates, as starts= takes them.")
        .def("__eq__", [](const PyClass& a, const PyClass& b) { return a.c == b.c; })
        .def("__hash__", [](const PyClass& k) { return py::hash(py::str(k.c->name)); })
        .def("__repr__", [](const PyClass& k) {
            // The title is added only when there is one: "<vt.Class abc: Title>" with it,
            // "<vt.Class abc>" without.
            return "<vt.Class " + k.c->name + (k.c->facts.title.empty() ? "" : ": " + k.c->facts.title) + ">";
        });
    // Keeps the address of the reference cls_of returns, so two loads that get the same Cls
    // compare equal although they are separate Python objects.
    m.def(
        "load", [](const py::object& name) { return PyClass{&cls_of(name)}; }, "name"_a,
        "The class of that name (loaded once per process) as a vt.Class.");
}

}  // namespace vtpy
