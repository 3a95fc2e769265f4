// Lyapunov exponents: vt.lyapunov, vt.sweep, vt.plane and its shards.
#include <cmath>
#include <limits>

#include "explore/lyapunov.h"
#include "explore/scan.h"
#include "host/limits.h"
#include "vtpy.h"

namespace vtpy {
namespace {

// The class, ready for the exponent: its data names a state to set.
explore::Options options_of(const Cls& c, const py::object& steps, const py::object& transient,
                            const py::object& exact) {
    // An empty string means that the class is supported; otherwise the text is the reason, passed
    // on as the refusal. It is checked first, so an unsuitable class is reported before any bad
    // count.
    const std::string why = explore::unsupported(c.facts);
    if (!why.empty()) refuse(why);
    explore::Options o;
    // At least one step is needed to have something to average, whereas a transient of 0 is
    // allowed and means that none is skipped. Both share the upper limit limits::steps, and
    // count_of has checked the range before the narrowing cast.
    o.steps = static_cast<long>(count_of(steps, "steps", 1, limits::steps));
    o.transient = static_cast<long>(count_of(transient, "transient", 0, limits::steps));
    o.fixed = drives_of(c, exact);
    return o;
}

// JSON has no infinity or NaN, so these become None and the dict can be dumped as strict JSON.
py::object json_number(double v) { return std::isfinite(v) ? py::object(py::float_(v)) : py::none(); }

// Converts and checks all the arguments first, then computes inside a Work, so that Ctrl-C on the
// main thread can stop it. A run that blows up or collapses is still a result with its outcome
// named; a refusal is raised only when the computation returns false.
py::dict lyapunov(const py::object& name, const py::object& steps, const py::object& transient,
                  const py::object& args, const py::object& messages, const py::object& exact) {
    const Cls& c = cls_of(name);
    const explore::Setup setup = setup_of(c, args, messages, std::nullopt);
    const explore::Options o = options_of(c, steps, transient, exact);
    explore::Result r;
    std::string error;
    Work work;
    // The lambda captures by reference, and r and error are filled while it runs. They are
    // declared before work, so they outlive it.
    if (!work([&] { return explore::lyapunov(*c.def, c.facts, setup, o, r, error); })) refuse(error);
    const bool fine = r.kind == explore::Result::ok;
    const char* outcome = fine ? "ok" : r.kind == explore::Result::blowup ? "blowup" : "collapse";
    // The fields depend on the outcome. A full run gives its step count in steps and None in at. A
    // run that blew up at step 57 gives steps 57, at 57, outcome "blowup" and None for per_time,
    // whatever exponent was reached.
    return py::dict("class"_a = c.name, "exponent"_a = json_number(r.exponent),
                    "per_time"_a = fine ? json_number(r.per_time()) : py::none(), "error"_a = json_number(r.error),
                    "steps"_a = fine ? r.steps : r.step, "outcome"_a = outcome,
                    "at"_a = fine ? py::object(py::none()) : py::object(py::int_(r.step)));
}

// The arrays have no column for the outcome, so it is folded into the number: NaN for a blow-up,
// minus infinity for a collapse, the exponent otherwise. A caller can tell the three apart with
// isnan and isinf.
double outcome_of(const explore::Result& r) {
    if (r.kind == explore::Result::blowup) return std::numeric_limits<double>::quiet_NaN();
    if (r.kind == explore::Result::collapse) return -std::numeric_limits<double>::infinity();
    return r.exponent;
}

// Rows of (value, exponent, error), as vt lyapunov --sweep prints them.
py::array_t<double> sweep(const py::object& name, const py::object& msg, const py::object& lo, const py::object& hi,
                          const py::object& points, const py::object& steps, const py::object& transient,
                          const py::object& args, const py::object& messages, const py::object& exact,
                          const std::optional<py::object>& part, const std::optional<py::object>& threads,
                          bool check) {
    const Cls& c = cls_of(name);
    const explore::Setup setup = setup_of(c, args, messages, std::nullopt);
    const explore::Options o = options_of(c, steps, transient, exact);
    // A braced list is evaluated left to right, so when several arguments are bad, the refusal
    // names the first in the order msg, lo, hi, points.
    explore::SweepTask task{line_of(msg, "msg"), number_of(lo, "lo"), number_of(hi, "hi"),
                            static_cast<int>(count_of(points, "points", 1, limits::sweep))};
    std::string error;
    if (!host::takes_float(*c.def, task.selector, error)) refuse(error);
    if (part && !part->is_none()) {
        if (!PySequence_Check(part->ptr()) || PySequence_Size(part->ptr()) != 2)
            refuse("part needs (first, last) with 0 <= first <= last <= points");
        // The lower bound of last is the first just read, so a reversed pair is refused. With
        // points = 100, (25, 50) and (100, 100) pass, while (50, 25) is "too small". Without a
        // part, the task keeps the first and last it was made with.
        py::sequence p = py::reinterpret_borrow<py::sequence>(*part);
        task.first = static_cast<int>(count_of(p[0], "part", 0, task.points));
        task.last = static_cast<int>(count_of(p[1], "part", task.first, task.points));
    }
    // With check set, the call ends once the task has been validated and returns an empty array,
    // so bad arguments show up without the cost of a run. The thread count is read after this
    // point and is not checked.
    if (check) return py::array_t<double>();
    const int t = threads_of(threads);
    std::vector<explore::SweepPoint> out;
    Work work;
    if (!work([&] { return explore::sweep(*c.def, c.facts, setup, o, task, t, out, error); })) refuse(error);
    std::vector<double> rows;
    // Each point adds three consecutive doubles, which owned() then shapes as rows: two points
    // give six numbers and the shape (2, 3). The push order here is the column order that callers
    // see.
    for (const explore::SweepPoint& p : out) {
        rows.push_back(p.value);
        rows.push_back(outcome_of(p.result));
        rows.push_back(p.result.error);
    }
    return owned(std::move(rows), {static_cast<py::ssize_t>(out.size()), 3});
}

// Checks the form of the pair but lets infinities and NaN through, so that plane_task can refuse
// them for both axes with one message. The order of the two ends is also left to plane_task.
std::pair<double, double> range_of(const py::object& r, const char* what) {
    if (!PySequence_Check(r.ptr()) || PySequence_Size(r.ptr()) != 2)
        refuse_type(std::string(what) + " needs (FROM, TO), not " + py::repr(r).cast<std::string>());
    py::sequence s = py::reinterpret_borrow<py::sequence>(r);
    return {number_of(s[0], what, false), number_of(s[1], what, false)};
}

explore::PlaneTask plane_task(const Cls& c, const py::object& a_msg, const py::object& a, const py::object& b_msg,
                              const py::object& b, const py::object& sequence, const py::object& size) {
    explore::PlaneTask task;
    task.x_selector = line_of(a_msg, "a_msg");
    task.y_selector = line_of(b_msg, "b_msg");
    std::tie(task.x0, task.x1) = range_of(a, "a");
    std::tie(task.y0, task.y1) = range_of(b, "b");
    if (!std::isfinite(task.x0) || !std::isfinite(task.x1) || !std::isfinite(task.y0) || !std::isfinite(task.y1))
        refuse("plane: the ranges need finite numbers");
    // The ranges are known to be finite by now, so the negated test refuses exactly the equal and
    // the reversed ones: (3.5, 3.5) fails as (4, 3) does.
    if (!(task.x0 < task.x1) || !(task.y0 < task.y1)) refuse("plane: each FROM must lie below its TO");
    if (!PySequence_Check(size.ptr()) || PySequence_Size(size.ptr()) != 2)
        refuse_type("size needs (W, H), not " + py::repr(size).cast<std::string>());
    py::sequence wh = py::reinterpret_borrow<py::sequence>(size);
    task.width = static_cast<int>(count_of(wh[0], "the width", 1, limits::side));
    task.height = static_cast<int>(count_of(wh[1], "the height", 1, limits::side));
    task.sequence = line_of(sequence, "sequence");
    // Letters are compared exactly, so lower case is refused. An empty sequence, the default of
    // vt.plane, passes the loop untouched.
    for (char ch : task.sequence)
        if (ch != 'A' && ch != 'B') refuse("sequence takes the letters A and B only, e.g. AB or AABAB");
    std::string error;
    // The second selector is tested only if the first is accepted, so error belongs to the one
    // that failed.
    if (!host::takes_float(*c.def, task.x_selector, error) || !host::takes_float(*c.def, task.y_selector, error))
        refuse(error);
    return task;
}

// H rows of W exponents (the rows of one shard with shard=(I, N)).
py::array_t<double> plane(const py::object& name, const py::object& a_msg, const py::object& a,
                          const py::object& b_msg, const py::object& b, const py::object& sequence,
                          const py::object& size, const py::object& steps, const py::object& transient,
                          const py::object& args, const py::object& messages, const py::object& exact,
                          const std::optional<py::object>& shard, const std::optional<py::object>& threads,
                          bool check) {
    const Cls& c = cls_of(name);
    const explore::Setup setup = setup_of(c, args, messages, std::nullopt);
    const explore::Options o = options_of(c, steps, transient, exact);
    const explore::PlaneTask task = plane_task(c, a_msg, a, b_msg, b, sequence, size);
    int index = 0, count = 1;
    if (shard && !shard->is_none()) {
        if (!PySequence_Check(shard->ptr()) || PySequence_Size(shard->ptr()) != 2)
            refuse("shard needs (I, N) with I from 0 to N - 1");
        py::sequence s = py::reinterpret_borrow<py::sequence>(*shard);
        count = static_cast<int>(count_of(s[1], "shard", 1, task.height));
        index = static_cast<int>(count_of(s[0], "shard", 0, count - 1));
    }
    if (check) return py::array_t<double>();
    const int t = threads_of(threads);
    std::vector<double> out;
    std::string error;
    Work work;
    if (!work([&] { return explore::plane(*c.def, c.facts, setup, o, task, index, count, t, out, error); }))
        refuse(error);
    int first, last;
    // The array's shape comes from the same split that index and count select. It has to agree
    // with the rows that explore::plane put in out, since owned() is told the shape and not the
    // split: (last - first) times width values.
    explore::shard_rows(task.height, index, count, first, last);
    return owned(std::move(out), {last - first, task.width});
}

py::tuple shard_rows(const py::object& height, const py::object& index, const py::object& count) {
    const int h = static_cast<int>(count_of(height, "height", 0, limits::side));
    // A height of 0 is allowed, and max keeps the range of count from becoming empty: for h = 0
    // the only valid call is count 1 with index 0. For h = 10, count may be 1 to 10, in line with
    // the limit in plane.
    const int n = static_cast<int>(count_of(count, "count", 1, std::max(h, 1)));
    const int i = static_cast<int>(count_of(index, "index", 0, n - 1));
    int first, last;
    explore::shard_rows(h, i, n, first, last);
    return py::make_tuple(first, last);
}

}  // namespace

void add_exponents(py::module_& m) {
    // The numeric parameters are taken as plain Python objects and not as C++ ints, so a wrong
    // value reaches count_of or number_of and gets their message instead of a failed overload
    // match. The shared defaults are empty tuples, which no call can alter.
    m.def("lyapunov", &lyapunov, "name"_a, "steps"_a = 1000000, "transient"_a = 1000, "args"_a = py::tuple(),
          "messages"_a = py::tuple(), "exact"_a = py::tuple(),
          "The largest Lyapunov exponent: the fields of vt lyapunov --json.");
    m.def("sweep", &sweep, "name"_a, "msg"_a, "lo"_a, "hi"_a, "points"_a = 100, "steps"_a = 100000,
          "transient"_a = 1000, "args"_a = py::tuple(), "messages"_a = py::tuple(), "exact"_a = py::tuple(),
          "part"_a = py::none(), "threads"_a = py::none(), "_check"_a = false,
          "The exponent over points values of a float message, lo and hi included: rows of (value, exponent, "
          "error) as vt lyapunov --sweep prints them; part=(first, last) computes those rows only.");
    m.def("plane", &plane, "name"_a, "a_msg"_a, "a"_a, "b_msg"_a, "b"_a, "sequence"_a = "",
          "size"_a = py::make_tuple(400, 400), "steps"_a = 2000, "transient"_a = 1000, "args"_a = py::tuple(),
          "messages"_a = py::tuple(), "exact"_a = py::tuple(), "shard"_a = py::none(), "threads"_a = py::none(), "_check"_a = false,
          "The exponent over a plane of two float messages, as vt lyapunov --plane: H rows of W, row 0 at the "
          "top; shard=(I, N) computes the rows of shard I of N only.");
    m.def("shard_rows", &shard_rows, "height"_a, "index"_a, "count"_a,
          "The rows (first, last) of shard index of count.");
}

}  // namespace vtpy
