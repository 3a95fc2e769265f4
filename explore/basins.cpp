/*
 * Labels each cell of a grid of starting points by where its orbit goes: escaped, onto a numbered
 * attractor, or neither. basins checks the task, has a Runner work out how the two coordinates are
 * set, then looks for attractors from a coarse and a finer subgrid of starts, one start after
 * another. Each attractor found becomes a Lattice around its sampled orbit, by which classify
 * recognises later orbits. Only after this search do the rows run in parallel, sharing the
 * lattices and the Runner unchanged. Runner::prepare must succeed before Runner::start is called.
 */
#include "basins.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "explore/lyapunov.h"
#include "explore/work.h"

namespace vt::explore {
namespace {

constexpr int kSubgrid = 16;       // the first round's starts a side
constexpr int kFiner = 64;         // the second round's
constexpr int kSecondRound = 64;   // the unmatched starts the second round looks at
constexpr long long kSample = 2000;  // points of an attractor's orbit kept
constexpr int kTested = 4;         // the coordinates the lattice tells attractors apart by
constexpr double kCells = 64;      // lattice cells across an attractor's box

std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebULL;
    return h ^ (h >> 31);
}

// An attractor's lattice cells, and those next to them: a state whose cell
// is among them has come back to it.
struct Lattice {
    std::vector<double> cell;
    // Hashes of cells, not the cells themselves, so two cells that share a hash count as one.
    std::unordered_set<std::uint64_t> keys;
    int tested = 0;
    std::uint64_t key(const long long* at) const {
        std::uint64_t h = 0x5eed;
        for (int i = 0; i < tested; ++i) h = mix(h ^ static_cast<std::uint64_t>(at[i]));
        return h;
    }
    void place(const double* v, long long* at) const {
        for (int i = 0; i < tested; ++i) {
            // floor, not truncation, keeps the cells around zero apart: with a cell of 0.5, 0.2
            // falls in cell 0 and -0.2 in cell -1. The clamp below keeps the cast within long long
            // and leaves room for a neighbour's step of 1. NaN must not come here; the callers
            // test escaped first.
            const double c = std::floor(v[i] / cell[static_cast<std::size_t>(i)]);
            at[i] = static_cast<long long>(std::clamp(c, -4e18, 4e18));
        }
    }
    bool holds(const double* v) const {
        long long at[kTested];
        place(v, at);
        return keys.count(key(at)) != 0;
    }
};

// Enters each sampled point's cell with its neighbours, 9 cells for two coordinates and 81 for
// four or more, so that a state just over a cell's border still matches. The sample is flat,
// dimension values a point, of which only the first tested are used.
Lattice lattice_of(const Attractor& a, int dimension) {
    Lattice l;
    l.tested = std::min(dimension, kTested);
    l.cell = a.cell;
    long long at[kTested], near[kTested];
    int combos = 1;
    for (int i = 0; i < l.tested; ++i) combos *= 3;
    for (std::size_t p = 0; p + static_cast<std::size_t>(dimension) <= a.sample.size();
         p += static_cast<std::size_t>(dimension)) {
        l.place(&a.sample[p], at);
        for (int c = 0; c < combos; ++c) {
            // c is read as base-3 digits, one a coordinate, each an offset of -1, 0 or 1. With two
            // coordinates c = 5 has the digits 2 and 1, lowest first, so the offsets are 1 and 0;
            // c = 4 is the cell itself.
            int rest = c;
            for (int i = 0; i < l.tested; ++i, rest /= 3) near[i] = at[i] + rest % 3 - 1;
            l.keys.insert(l.key(near));
        }
    }
    return l;
}

// How starts are made and run: a fresh instance of the setup, the two
// coordinates set by their value messages, or by set where they have none.
class Runner {
public:
    Runner(host::ClassDef& cls, const Setup& setup, const BasinTask& task, int dimension)
        : cls_(cls), setup_(setup), task_(task), n_(dimension) {}
    bool prepare(const classdata::Facts& f, std::string& error);
    // The instance at the start (u, v), nullptr with the reason.
    std::unique_ptr<Instance> start(double u, double v, std::string& error) const;
    // The test is "not within the bound" rather than "beyond it", so that a NaN, which fails the
    // comparison, counts as escaped too.
    bool escaped(const Instance& inst) const {
        const double* v = inst.values().data();
        for (int i = 0; i < n_; ++i)
            if (!(std::fabs(v[i]) <= task_.escape)) return true;
        return false;
    }
    int x_outlet = 0, y_outlet = 1;

private:
    host::ClassDef& cls_;
    const Setup& setup_;
    const BasinTask& task_;
    int n_;
    Symbol *x_ = nullptr, *y_ = nullptr;  // value messages, nullptr: through set
    int x_position_ = -1, y_position_ = -1;
    SetRoute route_;
};

// Looks for the two wanted names in the state, where a coordinate goes by its value message's
// selector or, without one, by the name of its place in set.
bool Runner::prepare(const classdata::Facts& f, std::string& error) {
    const classdata::Coordinate *cx = nullptr, *cy = nullptr;
    std::string names;
    for (const classdata::Coordinate& c : f.state) {
        const std::string name = !c.selector.empty() ? c.selector
                                 : c.position >= 0 && static_cast<std::size_t>(c.position) < f.positions.size()
                                     ? f.positions[static_cast<std::size_t>(c.position)].name
                                     : "";
        if (name.empty()) continue;
        names += (names.empty() ? "" : ", ") + name;
        if (name == task_.x) cx = &c;
        if (name == task_.y) cy = &c;
    }
    for (const auto& [which, c] : {std::pair{task_.x, cx}, std::pair{task_.y, cy}})
        if (!c) {
            error = f.name + ": " + which + " sets no coordinate of its state" +
                    (names.empty() ? " (none of them can be set)" : " (those that can: " + names + ")");
            return false;
        }
    if (cx == cy) {
        error = "basins take two different coordinates of the state, not " + task_.x + " twice";
        return false;
    }
    x_outlet = cx->outlet;
    y_outlet = cy->outlet;
    if (!cx->selector.empty()) x_ = host::intern(cx->selector);
    if (!cy->selector.empty()) y_ = host::intern(cy->selector);
    x_position_ = cx->position;
    y_position_ = cy->position;
    // At least one coordinate has no message of its own. The tracker follows the setup's messages
    // and then its exact values, so that the set route is made with what the setup has given.
    if (!x_ || !y_) {
        Tracker tracker(f);
        if (!tracker.follow(setup_, error)) return false;
        for (const Drive& d : setup_.exact) tracker.value(d.selector, d.value);
        if (!route_.make(cls_, f, tracker, error)) return false;
    }
    return true;
}

std::unique_ptr<Instance> Runner::start(double u, double v, std::string& error) const {
    std::unique_ptr<Instance> inst = Instance::make(cls_, setup_, error);
    if (!inst) return nullptr;
    if (!x_ || !y_) {
        // A copy for this start alone: start runs on several threads at once, so route_ must stay
        // as prepare left it.
        SetRoute route = route_;
        if (!x_) route.put(x_position_, u);
        if (!y_) route.put(y_position_, v);
        if (!route.send(inst->object(), error)) return nullptr;
    }
    // Value messages go after set, so that set cannot overwrite a coordinate that has its own.
    if ((x_ && !inst->send_value(x_, u, error)) || (y_ && !inst->send_value(y_, v, error))) return nullptr;
    return inst;
}

// A start run: its transient, then the test's window, matched against the
// lattices. Returns 0 (escaped), k (attractor k) or -1 (none), with the steps.
int classify(const Runner& run, Instance& inst, const BasinTask& task, const std::vector<Lattice>& lattices,
             std::int32_t& steps) {
    // k counts bangs over both loops, and steps is k + 1 because k is raised after the test: with
    // a transient of 1000, a match on the window's first bang gives 1001. Lattices are not looked
    // at during the transient, so an orbit merely passing an attractor then is not matched.
    long long k = 0;
    for (; k < task.transient; ++k) {
        inst.bang();
        if (run.escaped(inst)) {
            steps = static_cast<std::int32_t>(std::min<long long>(k + 1, INT32_MAX));
            return 0;
        }
    }
    for (long long w = 0; w < task.window; ++w, ++k) {
        inst.bang();
        if (run.escaped(inst)) {
            steps = static_cast<std::int32_t>(std::min<long long>(k + 1, INT32_MAX));
            return 0;
        }
        // Where lattices overlap, the attractor found first wins.
        for (std::size_t a = 0; a < lattices.size(); ++a)
            if (lattices[a].holds(inst.values().data())) {
                steps = static_cast<std::int32_t>(std::min<long long>(k + 1, INT32_MAX));
                return static_cast<int>(a) + 1;
            }
    }
    steps = static_cast<std::int32_t>(std::min<long long>(k, INT32_MAX));
    return -1;
}

}  // namespace

bool basins(host::ClassDef& cls, const classdata::Facts& f, const Setup& setup, const BasinTask& task,
            Basins& out, std::string& error) {
    out = {};
    if (task.width < 1 || task.height < 1 || task.width > 16384 || task.height > 16384) {
        error = "a grid of basins is 1 to 16384 cells a side";
        return false;
    }
    // The differences are tested too: -1e308 and 1e308 are finite, but their distance overflows to
    // infinity.
    const bool finite = std::isfinite(task.x0) && std::isfinite(task.x1) && std::isfinite(task.y0) &&
                        std::isfinite(task.y1) && std::isfinite(task.x1 - task.x0) &&
                        std::isfinite(task.y1 - task.y0);
    if (!finite || !(task.x0 < task.x1) || !(task.y0 < task.y1)) {
        error = "basins need finite ranges, each from below to above";
        return false;
    }
    if (task.first_row < 0 || task.end_row() > task.height || task.first_row > task.end_row()) {
        error = "the rows of basins run from 0 to the grid's height, first to last";
        return false;
    }
    if (task.transient < 0 || task.window < 1 || !(task.escape > 0) || task.threads < 1) {
        error = "basins need a transient of 0 or more, a test of 1 step or more and a bound above 0";
        return false;
    }
    if (!cls.bang) {
        error = cls.name + " takes no bang: it has no orbit";
        return false;
    }
    // A probe: the setup, its outlets and the state they send.
    std::unique_ptr<Instance> probe = Instance::make(cls, setup, error);
    if (!probe) return false;
    const int n = probe->outlets();
    probe.reset();
    if (n < 2 || f.state.size() != static_cast<std::size_t>(n)) {
        error = f.name + ": basins need a state of two values or more, sent by its outlets";
        return false;
    }
    Runner run(cls, setup, task, n);
    if (!run.prepare(f, error)) return false;
    // A trial start, dropped at once, so that a setting that fails is reported before the long
    // work.
    if (!run.start(task.x_at(0), task.y_at(0), error)) return false;
    out.dimension = n;
    out.x_outlet = run.x_outlet;
    out.y_outlet = run.y_outlet;
    const int first = task.first_row, rows = task.end_row() - task.first_row;
    const std::size_t cells = static_cast<std::size_t>(task.width) * static_cast<std::size_t>(rows);
    out.label.assign(cells, -1);
    out.steps.assign(cells, 0);

    // Grows in step with out.attractors: label k means lattices[k - 1] and out.attractors[k - 1].
    std::vector<Lattice> lattices;
    const double span = std::max(task.x1 - task.x0, task.y1 - task.y0);
    // A start that goes to no attractor found so far gives one: its orbit
    // after the transient, and its box. True when it matched none.
    auto discover = [&](int i, int j) {
        if (static_cast<int>(out.attractors.size()) >= max_attractors) return false;
        std::unique_ptr<Instance> inst = run.start(task.x_at(i), task.y_at(j), error);
        std::int32_t steps;
        if (!inst || classify(run, *inst, task, lattices, steps) != -1) return false;
        // classify has moved the first instance past the transient, so the same start is made
        // again. This transient has no escape test, as classify has just seen the start through
        // it.
        inst = run.start(task.x_at(i), task.y_at(j), error);
        for (long long k = 0; k < task.transient; ++k) inst->bang();
        Attractor a;
        a.lo.assign(static_cast<std::size_t>(n), HUGE_VAL);
        a.hi.assign(static_cast<std::size_t>(n), -HUGE_VAL);
        for (long long k = 0; k < kSample; ++k) {
            inst->bang();
            // Still true, so the start counts towards the round's limit though it adds no
            // attractor.
            if (run.escaped(*inst)) return true;  // it left after all: no attractor
            const double* v = inst->values().data();
            a.sample.insert(a.sample.end(), v, v + n);
            for (std::size_t d = 0; d < static_cast<std::size_t>(n); ++d) {
                a.lo[d] = std::min(a.lo[d], v[d]);
                a.hi[d] = std::max(a.hi[d], v[d]);
            }
        }
        // A cell is 1/64 of the box, but at least 1/1000 of the wider range. With a range 4 wide,
        // a box of 1.28 gives 0.02, while a fixed point, whose box is 0, gives 0.004 and place has
        // no zero to divide by.
        for (std::size_t d = 0; d < static_cast<std::size_t>(n); ++d)
            a.cell.push_back(std::max((a.hi[d] - a.lo[d]) / kCells, span * 1e-3));
        lattices.push_back(lattice_of(a, n));
        out.attractors.push_back(std::move(a));
        return true;
    };
    // The subgrids' starts, side x side of them over the whole grid.
    auto subgrid = [&](int side, int most) {
        // Starts sit in the middle of equal parts: with 100 columns and 16 across, a = 0 gives
        // column 3 and a = 15 column 96. The search covers the grid's full height whatever rows
        // are asked for, so that runs over different rows of one grid search from the same starts.
        const int across = std::min(side, task.width), up = std::min(side, task.height);
        int unmatched = 0;
        for (int b = 0; b < up && unmatched < most; ++b)
            for (int a = 0; a < across && unmatched < most; ++a)
                unmatched += discover(static_cast<int>((a + 0.5) * task.width / across),
                                      static_cast<int>((b + 0.5) * task.height / up));
    };
    // The first limit equals the number of starts, 256, so it never cuts the round short; the
    // second round stops after 64 unmatched of up to 4096.
    subgrid(kSubgrid, kSubgrid * kSubgrid);
    subgrid(kFiner, kSecondRound);
    // Every start of the rows asked for, a row a piece.
    std::vector<std::string> errors(static_cast<std::size_t>(rows));
    // No lock is needed: each row writes its own stretch of label and steps and its own error, and
    // the lattices no longer change.
    run_pieces(rows, task.threads, cells, "vt plot", [&](int r, int, Tally& tally) {
        for (int i = 0; i < task.width; ++i) {
            const std::size_t c = static_cast<std::size_t>(r) * task.width + i;
            std::unique_ptr<Instance> inst =
                run.start(task.x_at(i), task.y_at(first + r), errors[static_cast<std::size_t>(r)]);
            // A start that fails ends its row; the cells left keep label -1 and 0 steps.
            if (!inst) return;
            out.label[c] = classify(run, *inst, task, lattices, out.steps[c]);
        }
        tally.fetch_add(static_cast<std::uint64_t>(task.width), std::memory_order_relaxed);
    });
    return none_failed(errors, error);
}

}  // namespace vt::explore
