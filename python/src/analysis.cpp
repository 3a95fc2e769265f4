// The whole spectrum, sections and basins: vt.spectrum, vt.section, vt.basins.
#include <cmath>

#include "explore/basins.h"
#include "explore/section.h"
#include "explore/spectrum.h"
#include "host/limits.h"
#include "vtpy.h"

namespace vtpy {
namespace {

// NaN and both infinities become None, so a Python caller tests for a missing value with "is
// None"; a finite value such as 2.06 stays a float.
py::object finite_or_none(double v) { return std::isfinite(v) ? py::object(py::float_(v)) : py::none(); }

// The length is read before the vector is moved into the array, because a moved-from vector no
// longer tells it.
py::array_t<double> array_of(std::vector<double> v) {
    const py::ssize_t n = static_cast<py::ssize_t>(v.size());
    return owned(std::move(v), {n});
}

// The fields of vt lyapunov --spectrum --json, the lists as arrays.
py::dict spectrum(const py::object& name, const py::object& steps, const py::object& transient,
                  const py::object& every, const py::object& args, const py::object& messages,
                  const py::object& exact, const std::optional<std::string>& preset) {
    const Cls& c = cls_of(name);
    explore::Setup setup = setup_of(c, args, messages, preset);
    setup.exact = drives_of(c, exact);
    // The counts are checked here by name and range before any work starts: at least one step and
    // an interval of at least 1, while a transient of 0 is allowed and skips nothing.
    explore::SpectrumOptions o;
    o.steps = static_cast<long>(count_of(steps, "steps", 1, limits::steps));
    o.transient = static_cast<long>(count_of(transient, "transient", 0, limits::steps));
    o.every = static_cast<int>(count_of(every, "every", 1, 1000000));
    explore::Spectrum s;
    std::string error;
    Work work;
    // A false result means the computation was refused, with the reason in error. A run that blows
    // up or overflows is not refused: it returns true and is told apart by s.kind below.
    if (!work([&] { return explore::spectrum(*c.def, c.facts, setup, o, s, error); })) refuse(error);
    const bool fine = s.kind == explore::Spectrum::ok;
    // Per-time values exist only for a finished run of a timed class whose dt can be divided by; a
    // zero, infinite or NaN dt gives None instead of a list of infinities or NaNs.
    const bool per_time = fine && s.timed && s.dt != 0 && std::isfinite(s.dt);
    // Takes its list by value, so the division changes a copy and s.exponents keeps its per-step
    // values for the "exponents" field, whatever order the arguments below are evaluated in. With
    // dt 0.01, an exponent of 0.009 per step becomes 0.9 per unit of time.
    auto scaled = [&](std::vector<double> v) {
        for (double& x : v) x /= s.dt;
        return array_of(std::move(v));
    };
    const char* outcome = fine ? "ok" : s.kind == explore::Spectrum::blowup ? "blowup" : "overflow";
    // The keys are the same for every outcome, so callers need not test for them. After a failed
    // run the lists and dimensions are None, and "steps" and "at" both hold the step s.step; after
    // a good run "steps" is s.steps and "at" is None. The py::object wrappers give both branches
    // of each choice one type.
    return py::dict("class"_a = c.name, "exponents"_a = fine ? py::object(array_of(s.exponents)) : py::none(),
                    "errors"_a = fine ? py::object(array_of(s.errors)) : py::none(),
                    "per_time"_a = per_time ? py::object(scaled(s.exponents)) : py::none(),
                    "per_time_errors"_a = per_time ? py::object(scaled(s.errors)) : py::none(),
                    "dimension"_a = fine ? finite_or_none(s.dimension) : py::none(),
                    "dimension_error"_a = fine ? finite_or_none(s.dimension_error) : py::none(),
                    "steps"_a = fine ? s.steps : s.step, "every"_a = o.every, "kinks"_a = s.kinked,
                    "outcome"_a = outcome, "at"_a = fine ? py::object(py::none()) : py::object(py::int_(s.step)));
}

// The crossings of vt orbit --section: rows of (step, outlet 0, outlet 1, ...).
py::array_t<double> section(const py::object& name, const py::object& plane, const py::object& n,
                            const py::object& direction, const std::optional<py::object>& steps,
                            const py::object& transient, const py::object& args, const py::object& messages,
                            const py::object& exact, const std::optional<std::string>& preset) {
    const Cls& c = cls_of(name);
    explore::Setup setup = setup_of(c, args, messages, preset);
    setup.exact = drives_of(c, exact);
    // Zero crossings is a valid request: the transient still runs, the main loop ends at once and
    // the result has no rows but keeps its full width.
    const long long wanted = count_of(n, "n", 0, limits::bangs);
    const long long first = count_of(transient, "transient", 0, limits::bangs);
    const std::optional<long long> budget_given = count_or(steps, "steps", 1, limits::bangs);
    std::string error;
    // The instance comes before the plane is read, because read_plane needs the number of outlets
    // this instance has with its arguments. The code after each refuse relies on it not returning:
    // inst is used straight away.
    std::unique_ptr<explore::Instance> inst = explore::Instance::make(*c.def, setup, error);
    if (!inst) refuse(error);
    explore::Plane p;
    if (!explore::read_plane(c.facts, inst->outlets(), line_of(plane, "plane"), p, error)) refuse(error);
    const std::string way = line_of(direction, "direction");
    if (!explore::read_direction(way, p.direction)) refuse("direction: up, down or both, not " + way);
    // Without steps the budget is 1000 bangs for each wanted crossing: n = 1000 gives 1000000, and
    // n = 0 counts as 1. The clamp comes before the multiplication, so the product can neither
    // overflow nor pass limits::bangs.
    const long long budget = budget_given ? *budget_given : std::min(std::max(1LL, wanted), limits::bangs / 1000) * 1000;
    // One row is the step followed by the outlets, so three outlets make rows of 4 doubles.
    // Dividing out.size() by width gives the rows found so far, which is how both limits below are
    // tested.
    const std::size_t width = static_cast<std::size_t>(inst->outlets()) + 1;
    std::vector<double> out;
    Work work;
    // The result is not tested because the lambda has no failure to report: a spent budget or an
    // early break just leaves fewer rows.
    work([&] {
        for (long long k = 0; k < first; ++k) {
            inst->bang();
            // The mask is zero at k = 0, 65536, 131072 and so on, so a long run can be stopped
            // without paying for a poll on every bang.
            if ((k & 0xffff) == 0) explore::poll_stop();
        }
        // Made after the transient, so it sees none of those bangs: they can produce no crossing,
        // and it is given no count of them for its steps.
        explore::SectionFinder finder(p, inst->outlets());
        std::vector<explore::Crossing> found;
        for (long long k = 0; k < budget && static_cast<long long>(out.size() / width) < wanted; ++k) {
            inst->bang();
            if ((k & 0xffff) == 0) explore::poll_stop();
            // A false result ends the run; rows already in out are kept and returned.
            if (!finder.add(inst->values().data(), found)) break;
            // One bang may yield more than one crossing, so the row count is tested again before
            // each one; otherwise the result could exceed n rows.
            for (const explore::Crossing& x : found)
                if (static_cast<long long>(out.size() / width) < wanted) {
                    out.push_back(x.step);
                    out.insert(out.end(), x.point.begin(), x.point.end());
                }
            // The vector is reused from bang to bang, and emptying it keeps a crossing from being
            // written twice.
            found.clear();
        }
        return true;
    });
    // Counted before out is moved into the array; the flat data is already row by row, so only the
    // shape is added.
    const py::ssize_t rows = static_cast<py::ssize_t>(out.size() / width);
    return owned(std::move(out), {rows, static_cast<py::ssize_t>(width)});
}

// vt plot --basins as arrays: each start's attractor (0 escapes, k from 1,
// -1 none) and steps, rows from the top, and each attractor's sample.
py::dict basins(const py::object& name, const py::object& x, std::pair<double, double> x_range,
                const py::object& y, std::pair<double, double> y_range, std::pair<int, int> size,
                const py::object& transient, const std::optional<std::pair<int, int>>& rows,
                const std::optional<py::object>& threads, const py::object& args, const py::object& messages,
                const py::object& exact, const std::optional<std::string>& preset) {
    const Cls& c = cls_of(name);
    explore::Setup setup = setup_of(c, args, messages, preset);
    setup.exact = drives_of(c, exact);
    explore::BasinTask t;
    t.x = line_of(x, "x"), t.y = line_of(y, "y");
    t.x0 = x_range.first, t.x1 = x_range.second, t.y0 = y_range.first, t.y1 = y_range.second;
    // The sizes arrive as plain ints and are wrapped again so that they pass through the same
    // named range check as the other counts.
    t.width = static_cast<int>(count_of(py::int_(size.first), "width", 1, limits::side));
    t.height = static_cast<int>(count_of(py::int_(size.second), "height", 1, limits::side));
    t.transient = count_of(transient, "transient", 0, limits::bangs);
    t.threads = threads_of(threads);
    // Without rows the task keeps its own defaults for the band to compute.
    if (rows) t.first_row = rows->first, t.last_row = rows->second;
    explore::Basins b;
    std::string error;
    Work work;
    if (!work([&] { return explore::basins(*c.def, c.facts, setup, t, b, error); })) refuse(error);
    // h is the height of the computed band, not of the whole picture, so labels and steps have
    // just the requested rows when rows is given.
    const py::ssize_t h = t.end_row() - t.first_row, w = t.width;
    py::list attractors;
    for (explore::Attractor& a : b.attractors) {
        // A sample is one flat list of points, b.dimension values each: 300 values in dimension 3
        // become a (100, 3) array. The loop variable is not const because the sample is moved out,
        // and the count has to be taken first.
        const py::ssize_t points = static_cast<py::ssize_t>(a.sample.size()) / b.dimension;
        attractors.append(owned(std::move(a.sample), {points, static_cast<py::ssize_t>(b.dimension)}));
    }
    return py::dict("labels"_a = owned(std::move(b.label), {h, w}), "steps"_a = owned(std::move(b.steps), {h, w}),
                    "attractors"_a = attractors, "outlets"_a = py::make_tuple(b.x_outlet, b.y_outlet));
}

}  // namespace

// Counts default to plain ints here but reach the functions as Python objects, so a given value
// and a default go through the same checks. Arguments that default to None are optionals, and the
// functions supply the fallback.
void add_analysis(py::module_& m) {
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

}  // namespace vtpy
