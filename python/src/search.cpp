// vt.search: random settings classified from their orbits, as vt search.
#include <cmath>
#include <sstream>

#include "explore/search.h"
#include "host/limits.h"
#include "vtpy.h"

namespace vtpy {
namespace {

// vt search --render's picture of a chaotic find.
py::bytes picture(const Cls& c, const explore::Setup& s, long transient) {
    // Each picture has a Work of its own, which releases the GIL and takes the host lock anew. It
    // has to be called with the GIL held, so search calls it after its own work is done.
    return png_of([&](const std::string& file, std::string& error) {
        Work work;
        return work([&] { return explore::render_orbit(*c.def, c.facts, s, transient, 200000, file, error); });
    });
}

py::list search(const py::object& name, const py::object& vary, const py::object& lo, const py::object& hi,
                const py::object& count, const py::object& first, const py::object& seed, const py::object& transient,
                const py::object& steps, const py::object& args, const py::object& messages, bool render, bool check) {
    const Cls& c = cls_of(name);
    explore::SearchTask task;
    task.lo = number_of(lo, "lo");
    task.hi = number_of(hi, "hi");
    // Equal ends are refused too, as lo has to lie strictly below hi.
    if (!(task.lo < task.hi)) refuse("search: range needs (lo, hi), lo below hi");
    task.count = static_cast<int>(count_of(count, "count", 0, limits::count));
    // The count is read first because it limits this one: first + count stays within
    // limits::count. Were that limit 1000, a count of 20 would allow first up to 980.
    task.first = static_cast<int>(count_of(first, "first", 0, limits::count - task.count));
    task.seed = static_cast<std::uint64_t>(count_of(seed, "seed", 0, INT64_MAX));
    task.transient = static_cast<long>(count_of(transient, "transient", 0, limits::steps));
    task.steps = static_cast<long>(count_of(steps, "steps", 1, limits::steps));
    const explore::Setup setup = setup_of(c, args, messages, std::nullopt);
    for (const std::string& v : messages_of(vary, "vary")) {
        // One message may name several settings: "a,b" gives the same two entries as the sequence
        // "a", "b". Blanks are kept, "a,,b" has an empty entry in the middle, and a trailing comma
        // adds none.
        std::istringstream parts(v);
        for (std::string part; std::getline(parts, part, ',');) task.vary.push_back(part);
    }
    // Comes after the conversions, so a check refuses bad arguments as a real search would, but
    // explore::search itself does not run.
    if (check) return py::list();
    std::vector<explore::Find> finds;
    std::string error;
    Work work;
    if (!work([&] { return explore::search(*c.def, c.facts, setup, task, finds, error); })) refuse(error);
    py::list out;
    for (std::size_t k = 0; k < finds.size(); ++k) {
        const explore::Find& f = finds[k];
        // Numbers count from 1 over the seed's whole sequence: with first = 20, the first find is
        // number 21.
        py::dict d("number"_a = task.first + static_cast<int>(k) + 1, "kind"_a = explore::kind_name(f.kind),
                   "messages"_a = f.messages);
        // The keys from here to per_time are in each dict, with None where a value does not apply
        // to that kind of find; png is added only for a rendered chaotic one.
        d["period"] = f.kind == explore::Find::periodic ? py::object(py::int_(f.period)) : py::none();
        d["step"] = f.kind == explore::Find::unbounded ? py::object(py::int_(f.step)) : py::none();
        d["exponent"] = f.kind == explore::Find::unbounded ? py::object(py::none()) : py::float_(f.exponent);
        d["per_time"] = std::isnan(f.per_time) || f.kind == explore::Find::unbounded ? py::object(py::none())
                                                                                     : py::float_(f.per_time);
        if (render && f.kind == explore::Find::chaotic) {
            // A copy, so that one find's messages do not carry over to the next. They go after the
            // setup's own, which keeps the order of setting up first and varying second.
            explore::Setup s = setup;
            s.messages.insert(s.messages.end(), f.messages.begin(), f.messages.end());
            d["png"] = picture(c, s, task.transient);
        }
        out.append(d);
    }
    return out;
}

}  // namespace

void add_search(py::module_& m) {
    // Names are matched to search's parameters by position, so the two lists have to keep the same
    // order.
    m.def("search", &search, "name"_a, "vary"_a, "lo"_a, "hi"_a, "count"_a = 20, "first"_a = 0, "seed"_a = 1,
          "transient"_a = 1000, "steps"_a = 20000, "args"_a = py::tuple(), "messages"_a = py::tuple(),
          "render"_a = false, "_check"_a = false,
          "Random settings classified from their orbits, as vt search: settings first + 1 to first + count of the "
          "seed's sequence, a dict each (with the PNG bytes of vt search --render for chaotic ones).");
}

}  // namespace vtpy
