/*
 * Turns a PlotTask into a finished Figure and a PlotReport. plot() checks the task on a probe
 * instance, settles outlets and source, and hands over to density, series, sweep or basins by
 * mode. In density and sweep, workers bang instances through walk_source, walk_values or events
 * and feed the points to an Extent and to Histograms, which are merged and tone-mapped on the
 * calling thread. Without a given window the extent must be known before binning, so points are
 * kept in memory when few enough, else the same orbits run twice from fresh instances. Failures
 * come back as a null figure with the error text set.
 */
#include "plot.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "basins.h"
#include "density.h"
#include "host/limits.h"
#include "work.h"

namespace vt::explore {
namespace {

using Mode = PlotTask::Mode;
using Instances = std::vector<std::unique_ptr<Instance>>;

// A batch is 65536 bangs: the shared atomic is touched once a batch, not once a bang, which keeps
// the workers from contending for it. It is also the interval at which a stop is polled.
constexpr std::uint64_t tally_every = 1 << 16;
// Points kept in memory (16 bytes each at most) to find the extent in one run.
constexpr std::uint64_t kept_points = 1 << 23;

// Counts bangs into the tally in batches.
struct Counter {
    // Held by reference, so the tally must outlive the counter. Each piece makes a counter of its
    // own, so n needs no lock.
    Tally& tally;
    std::uint64_t n = 0;
    void bang() {
        if (++n == tally_every) {
            flush();
            // Polled only after the flush, so the tally is up to date when the poll runs.
            poll_stop();
        }
    }
    void flush() {
        // Relaxed order is enough: the tally is only a running sum, and no other data is published
        // through it.
        tally.fetch_add(n, std::memory_order_relaxed);
        n = 0;
    }
    // Adds the remainder below a full batch, also when a walk ends early. As flush sets n back to
    // 0, nothing is added twice.
    ~Counter() { flush(); }
};

// What an orbit gives to draw: its points (outlet ax across, ay up; ax ==
// ay: the outlet's next value against its value), its crossings of a plane
// (their coordinates ax and ay), or its successive maxima of outlet ax
// (the next against the one before). Crossings and maxima come within
// per_point bangs a point wanted.
struct Source {
    enum Kind { orbit, section, returns } kind = Source::orbit;
    int ax = 0, ay = 1;
    Plane plane;
    // The budget of bangs for each point wanted, not for the gap between two points: 100 points at
    // 1000 may take 100000 bangs in any distribution. It is not used for a plain orbit.
    long long per_point = 1000;
};

// Bangs on through the source's crossings (each(point, its coordinate ax))
// or maxima (each(nullptr, the maximum)), `wanted` of them within
// wanted x per_point bangs, while each returns true, and until a value is
// NaN or infinite.
template <class Each>
void events(Instance& inst, const Source& source, long long wanted, Counter& count, Each&& each) {
    // Saturates at 2^62 rather than overflow: the division tests whether the product would pass
    // that limit before it is formed. For 100000 points at 1000 bangs each the budget is
    // 100000000.
    const long long budget =
        wanted > (1LL << 62) / source.per_point ? (1LL << 62) : wanted * source.per_point;
    // Bound once and read after each bang, so the loops rely on the instance refilling the same
    // vector.
    const std::vector<double>& v = inst.values();
    if (source.kind == Source::section) {
        SectionFinder finder(source.plane, inst.outlets());
        std::vector<Crossing> found;
        for (long long k = 0; k < budget; ++k, count.bang()) {
            inst.bang();
            // A bang may give no crossing or several; each is handed on in turn, and each can end
            // the run. found is emptied afterwards so that no crossing is handed on twice.
            if (!finder.add(v.data(), found)) return;
            for (const Crossing& c : found)
                if (!each(c.point.data(), c.point[static_cast<std::size_t>(source.ax)])) return;
            found.clear();
        }
        return;
    }
    // The finder carries state from bang to bang, so it is made once for the run, after the
    // transient, and sees the values in order.
    MaximaFinder finder(source.ax);
    double maximum;
    for (long long k = 0; k < budget; ++k, count.bang()) {
        inst.bang();
        // Only the outlet whose maxima are sought has to be finite; other outlets may diverge
        // without ending the run.
        if (!std::isfinite(v[static_cast<std::size_t>(source.ax)])) return;
        if (finder.add(v.data(), maximum) && !each(nullptr, maximum)) return;
    }
}

// Bangs transient times, then draws `points` points of the source, fewer
// where crossings or maxima run short; returns how many. An orbit's points
// are density.h's walk, the one the page draws with too.
template <class Add>
long long walk_source(Instance& inst, long long transient, long long points, const Source& source, Counter& count,
                      Add&& add) {
    // The walk bangs the transient itself, so this branch must come before the transient loop
    // below. The count returned is the number asked for, since an orbit has a point at each step,
    // finite or not.
    if (source.kind == Source::orbit) {
        walk(inst, transient, points, source.ax, source.ay, count, add);
        return points;
    }
    for (long long k = 0; k < transient; ++k, count.bang()) inst.bang();
    const std::size_t ax = static_cast<std::size_t>(source.ax), ay = static_cast<std::size_t>(source.ay);
    long long drawn = 0;
    if (source.kind == Source::section) {
        events(inst, source, points, count, [&](const double* point, double) {
            add(point[ax], point[ay]);
            // Stops on the bang that gives the last point wanted: with points = 3 the third call
            // returns false.
            return ++drawn < points;
        });
        return drawn;
    }
    // Pairs each maximum with the one before it, so the first gives no point and n points need n +
    // 1 maxima. Maxima a, b, c, d give (a,b), (b,c), (c,d). That is why events is asked for points
    // + 1, which also widens its budget by one point's share.
    double prev = 0;
    bool first = true;
    events(inst, source, points + 1, count, [&](const double*, double next) {
        if (!first) add(prev, next), ++drawn;
        first = false;
        prev = next;
        return drawn < points;
    });
    return drawn;
}

// Commas between thousands, put in from the right so that the positions still to come stay valid:
// 1234567 becomes 1234,567 and then 1,234,567. With three digits or fewer k starts at 0 or below
// and nothing is inserted.
std::string grouped(std::uint64_t n) {
    std::string s = std::to_string(n);
    for (int k = static_cast<int>(s.size()) - 3; k > 0; k -= 3) s.insert(static_cast<std::size_t>(k), ",");
    return s;
}

// Builds "class args, preset name [message; message]: what". The first preset_messages messages
// belong to the preset, which its name already covers, so only those after them are listed in the
// brackets.
std::string title_of(const PlotTask& task, const std::string& what) {
    std::string t = task.setup.cls;
    for (const std::string& a : task.setup.args) t += " " + a;
    if (!task.preset.empty()) t += ", preset " + task.preset;
    std::string extra;
    for (std::size_t k = task.preset_messages; k < task.setup.messages.size(); ++k)
        extra += (extra.empty() ? "" : "; ") + task.setup.messages[k];
    if (!extra.empty()) t += " [" + extra + "]";
    return t + ": " + what;
}

// Orbit k > 0 starts a hair away from the start: each coordinate that a
// value message sets is moved by k parts in 2^30. The first bang shows the
// start.
bool nudge(Instance& inst, const classdata::Facts& facts, int k, std::string& error) {
    // This bang moves the instance one step on before its walk begins, which density allows for
    // with transient + 1 bangs an orbit. The values are copied because they must stay those of the
    // start while messages are sent.
    inst.bang();
    const std::vector<double> start = inst.values();
    bool any = false;
    for (const classdata::Coordinate& c : facts.state) {
        if (c.selector.empty()) continue;
        const double v = start[static_cast<std::size_t>(c.outlet)];
        // A coordinate that is NaN or infinite cannot be moved by a small amount, so it is left as
        // it is and does not count as set.
        if (!std::isfinite(v)) continue;
        // The factor 1 + |v| makes the shift absolute near zero and relative for large values. For
        // v = 0 and k = 1 it is 2^-30, about 9.3e-10; for v = 3 and k = 2 it is 8 x 2^-30, about
        // 7.5e-9. Different k give different starts, so a chaotic orbit's copies soon part.
        if (!inst.send_value(host::intern(c.selector), v + k * 0x1p-30 * (1 + std::fabs(v)), error))
            return false;
        any = true;
    }
    // With no coordinate moved, the orbits would all repeat the first and the picture would only
    // count the same points again, so this is an error rather than a silent success.
    if (!any)
        error =
            facts.name + ": several orbits need a state that value messages set, which its class data lacks";
    return any;
}

// Frees what out held, then makes count instances from the same setup. On failure it stops at once
// with a null pointer as the last element, so out must not be used after a false result.
bool make_all(host::ClassDef& cls, const PlotTask& task, int count, Instances& out, std::string& error) {
    out.clear();
    for (int k = 0; k < count; ++k) {
        out.push_back(Instance::make(cls, task.setup, error));
        if (!out.back()) return false;
    }
    return true;
}

// A window needs a width and a height above zero, as the histograms and views are scaled by them.
// In a sweep the horizontal bounds are the swept values, which sweep checks itself, so only y0 and
// y1 count here.
bool check_range(const PlotTask& task, std::string& error) {
    if (!task.range_given) return true;
    const bool x_ok =
        task.mode == Mode::sweep || (std::isfinite(task.x0) && std::isfinite(task.x1) && task.x0 < task.x1);
    if (!x_ok || !(std::isfinite(task.y0) && std::isfinite(task.y1) && task.y0 < task.y1)) {
        error = "the window needs finite bounds with x0 < x1 and y0 < y1";
        return false;
    }
    return true;
}

// Draws orbits, crossings and return maps alike; the source decides what a point is. The steps
// are: find the extent unless a window is given, bin the points into a histogram per worker, merge
// these, tone-map the sum, and write the title and note from the counts.
std::unique_ptr<Figure> density(host::ClassDef& cls, const classdata::Facts& facts, const PlotTask& task,
                                const Source& source, PlotReport& report, std::string& error) {
    const bool orbit = source.kind == Source::orbit;
    const int ax = source.ax, ay = source.ay;
    const long long points = task.points < 0 ? (orbit ? 1000000 : 100000) : task.points;
    const long long transient = task.transient < 0 ? 1000 : task.transient;
    const int orbits = task.orbits;
    // Splits the points so that the shares add up exactly, the remainder going one each to the
    // first orbits: 10 points in 3 orbits are 4, 3 and 3.
    auto share = [&](int k) { return points / orbits + (k < points % orbits ? 1 : 0); };
    // Orbit 0 keeps the start as it is; the others are nudged by their own index. The same task
    // gives the same starts each time, which the second run depends on.
    auto setup = [&](Instances& insts) {
        if (!make_all(cls, task, orbits, insts, error)) return false;
        for (int k = 1; k < orbits; ++k)
            if (!nudge(*insts[static_cast<std::size_t>(k)], facts, k, error)) return false;
        return true;
    };
    // The bangs of one run: the points, plus for each orbit its transient and the one bang that
    // nudge makes.
    const std::uint64_t bangs = static_cast<std::uint64_t>(points + orbits * (transient + 1));
    std::vector<long long> got(static_cast<std::size_t>(orbits), 0);  // the points each orbit gave
    // Without a range the extent comes first: from points kept in memory when
    // they are few enough, else from a first run of the same orbits.
    const bool keep = !task.range_given && static_cast<std::uint64_t>(points) <= kept_points;
    // Two runs are needed only when the extent is unknown and the points are too many to keep. The
    // total handed to run_pieces covers both.
    const int passes = task.range_given || keep ? 1 : 2;
    Instances insts;
    Extent extent;
    std::vector<std::vector<double>> kept(keep ? static_cast<std::size_t>(orbits) : 0);
    if (!task.range_given) {
        if (!setup(insts)) return nullptr;
        std::vector<Extent> parts(static_cast<std::size_t>(orbits));
        report.work_seconds +=
            run_pieces(orbits, task.threads, bangs * passes, "vt plot", [&](int k, int, Tally& tally) {
                // Orbit k writes only to its own slots in parts, kept and got, so the workers need
                // no lock, and the result does not depend on which of them ran it.
                Extent& e = parts[static_cast<std::size_t>(k)];
                Counter count{tally};
                if (keep) {
                    std::vector<double>& xy = kept[static_cast<std::size_t>(k)];
                    // x and y are stored alternately, two doubles a point.
                    xy.reserve(static_cast<std::size_t>(share(k)) * 2);
                    got[static_cast<std::size_t>(k)] =
                        walk_source(*insts[static_cast<std::size_t>(k)], transient, share(k), source, count,
                                    [&](double x, double y) {
                                        e.add(x, y);
                                        xy.push_back(x);
                                        xy.push_back(y);
                                    });
                } else {
                    walk_source(*insts[static_cast<std::size_t>(k)], transient, share(k), source, count,
                         [&e](double x, double y) { e.add(x, y); });
                }
            });
        for (const Extent& e : parts) extent.merge(e);
        // An orbit without a finite point is an error, but a plane never crossed or an outlet
        // without maxima is a valid result, reported later in the note.
        if (!extent.finite && orbit) {
            error = task.setup.cls + ": the orbit is all NaN or infinite: nothing to draw";
            return nullptr;
        }
        if (!extent.finite) extent = {0, 1, 0, 1, 0};  // no crossing or maximum: an empty frame
        extent.pad(0.02);
    } else {
        extent = {task.x0, task.x1, task.y0, task.y1, 0};
    }
    // Kept points make a further run needless. Otherwise fresh instances are made, either for the
    // first run, when a window was given, or to repeat the orbits exactly from their start.
    if (!keep && !setup(insts)) return nullptr;
    const bool pairs = orbit && ax == ay;
    auto fig = std::make_unique<Figure>(task.width, task.height, task.style, task.bare, task.format);
    std::string xname = outlet_name(facts, ax), yname = outlet_name(facts, ay);
    // When both axes are the same outlet the walk gives each value against its next, so the labels
    // name the two steps.
    if (pairs) xname += "(n)", yname += "(n+1)";
    if (source.kind == Source::returns) xname = "max " + xname + "(k)", yname = "max " + yname + "(k+1)";
    fig->set_view({extent.x0, extent.x1, xname}, {extent.y0, extent.y1, yname});
    // A histogram per worker, in at most about 1 GiB: fewer workers for a big picture.
    const std::size_t bin_bytes = static_cast<std::size_t>(fig->plot_width()) * fig->plot_height() * 4;
    // At 4 bytes a bin, a plot of 10000 by 10000 takes 400 MB a histogram, so two workers fit in
    // the limit. At least one is kept however big the picture is, and no more than the orbits,
    // since an orbit is not split between workers.
    const int workers = std::clamp(static_cast<int>((std::size_t{1} << 30) / bin_bytes), 1,
                                   std::clamp(task.threads, 1, orbits));
    std::vector<Histogram> hists(
        static_cast<std::size_t>(workers),
        Histogram(fig->plot_width(), fig->plot_height(), extent.x0, extent.x1, extent.y0, extent.y1));
    report.work_seconds +=
        run_pieces(orbits, workers, bangs * passes, "vt plot", [&](int k, int w, Tally& tally) {
            // Chosen by worker, not by orbit: a worker adds its orbits one after the other to the
            // same histogram. Counts are sums, so the merged picture is the same however the
            // orbits were shared out. This needs w to stay below workers.
            Histogram& h = hists[static_cast<std::size_t>(w)];
            if (keep) {
                const std::vector<double>& xy = kept[static_cast<std::size_t>(k)];
                // The kept values are replayed in pairs without banging, so nothing is added to
                // the tally.
                for (std::size_t n = 0; n + 1 < xy.size(); n += 2) h.add(xy[n], xy[n + 1]);
                return;
            }
            // The total spans both runs, so the piece first adds the bangs its orbit made in the
            // extent run and then counts its own.
            if (passes == 2)
                tally.fetch_add(static_cast<std::uint64_t>(share(k) + transient + 1),
                                std::memory_order_relaxed);
            Counter count{tally};
            got[static_cast<std::size_t>(k)] = walk_source(*insts[static_cast<std::size_t>(k)], transient, share(k),
                                                           source, count, [&h](double x, double y) { h.add(x, y); });
        });
    // The walks are over and the rest works on histograms, so the instances are released before
    // merging.
    insts.clear();
    Histogram& all = hists[0];
    for (std::size_t w = 1; w < hists.size(); ++w) all.merge(hists[w]);
    report.drawn = all.drawn();
    report.outside = all.outside();
    report.invalid = all.invalid();
    // With a given window no earlier run has looked at the values, so an orbit with nothing finite
    // is caught here. Points that are finite but outside the window do not count as invalid and
    // still give a picture.
    if (report.invalid == static_cast<std::uint64_t>(points) && points > 0) {
        error = task.setup.cls + ": the orbit is all NaN or infinite: nothing to draw";
        return nullptr;
    }
    long long total = 0;
    for (long long g : got) total += g;
    const std::string what = source.kind == Source::section
                                 ? "crossings of " + plane_text(facts, source.plane)
                                 : "successive maxima of " + outlet_name(facts, ax);
    // The budget can run out, or a value stop being finite, before enough crossings or maxima are
    // found. The picture is still drawn, and the note says how many there were.
    if (!orbit && total < points) {
        const std::string steps = grouped(static_cast<std::uint64_t>(source.per_point)) + " steps a point";
        report.note = total == 0 ? "no " + what + " within " + steps + ": the picture is empty"
                                 : grouped(static_cast<std::uint64_t>(total)) + " of " +
                                       grouped(static_cast<std::uint64_t>(points)) + " " + what + " within " + steps;
    }
    if (task.keep_counts) report.counts = all.counts();
    report.bins_x = all.width();
    report.bins_y = all.height();
    report.x0 = extent.x0;
    report.x1 = extent.x1;
    report.y0 = extent.y0;
    report.y1 = extent.y1;
    const ColourMap map(task.style == Style::dark ? ColourMap::light_on_dark : ColourMap::dark_on_white);
    fig->image(all.tone(map, fig->background()));
    // An orbit's title gives the points asked for, since it has them all; for crossings and maxima
    // the title gives the number found.
    if (orbit)
        report.title = title_of(task, grouped(static_cast<std::uint64_t>(points)) +
                                          (pairs ? " points of (x(n), x(n+1))" : " points"));
    else
        report.title = title_of(task, grouped(static_cast<std::uint64_t>(total)) + " " + what);
    if (orbits > 1) report.title += " in " + std::to_string(orbits) + " orbits";
    fig->finish(report.title);
    return fig;
}

// A polyline in order of x reduced to the pixel grid: in each column of
// pixels the first, lowest, highest and last point of the line, in their
// order, which draw as the whole line does at that width. A value that is
// not finite breaks the line (a few times a column at most).
class Columns {
public:
    // scale_ is columns per unit of x, so x1 must be greater than x0.
    Columns(double x0, double x1, int columns) : x0_(x0), scale_(columns / (x1 - x0)), columns_(columns) {}
    void add(double x, double y) {
        if (!std::isfinite(y)) {
            broken_ = true;
            return;
        }
        // Points left of the window share column -1 and points right of it share column columns_,
        // so however many they are, each side shrinks to a few vertices while the line still
        // enters and leaves the plot. Clamping before the conversion also keeps a far x from
        // overflowing the integer.
        const double at = std::floor((x - x0_) * scale_);
        const long long c = at < 0 ? -1 : at >= columns_ ? columns_ : static_cast<long long>(at);
        const bool fresh_column = c != column_;
        // Within one column only four breaks are honoured; later gaps there are drawn over. This
        // bounds the vertices of a column however often values fail: at most five runs of four
        // points. A new column can always start with a break.
        const bool breaks = broken_ && (fresh_column || runs_ < kRuns);
        // The pending run has to go out before the NaN that ends it, and before runs_ is set to 0
        // below, or its flush would count against the new column.
        if (count_ && (fresh_column || breaks)) flush();
        // No NaN goes in front of the first vertex, nor two in a row.
        if (breaks && !xs.empty() && !std::isnan(ys.back())) {
            xs.push_back(NAN);
            ys.push_back(NAN);
        }
        broken_ = false;
        if (fresh_column) column_ = c, runs_ = 0;
        const Point p{x, y, count_++};
        // The first point after a flush has number 0, as flush resets count_, and starts the run
        // as its first, lowest and highest at once. Without this the extremes of the previous run
        // would linger.
        if (p.n == 0) first_ = low_ = high_ = p;
        if (y < low_.y) low_ = p;
        if (y > high_.y) high_ = p;
        last_ = p;
    }
    // The vertices, NaN between the runs.
    void finish() {
        // The last run is still pending when the points end, so without this call the line would
        // lack its final column.
        if (count_) flush();
    }
    std::vector<double> xs, ys;

private:
    static constexpr int kRuns = 4;
    struct Point {
        double x, y;
        std::uint64_t n;
    };
    void flush() {
        // The numbers of the four points never decrease in this order, so comparing with the one
        // before is enough to drop repeats. For y = 2, 5, 1, 3 the high comes before the low and
        // all four are emitted; for 1, 2, 3 the first is also the lowest and the last the highest,
        // leaving two vertices.
        const Point* in_order[4] = {&first_, low_.n < high_.n ? &low_ : &high_,
                                    low_.n < high_.n ? &high_ : &low_, &last_};
        std::uint64_t emitted = ~0ull;
        for (const Point* p : in_order)
            if (p->n != emitted) {
                xs.push_back(p->x);
                ys.push_back(p->y);
                emitted = p->n;
            }
        count_ = 0;
        ++runs_;
    }
    double x0_, scale_;
    // Column -2 matches no point, since those start at -1, so the first point always opens a fresh
    // column.
    long long columns_, column_ = -2;
    int runs_ = 0;
    bool broken_ = false;
    std::uint64_t count_ = 0;
    Point first_{}, low_{}, high_{}, last_{};
};

// Draws outlets against the step number, one line each. A single instance on one thread gives the
// values for all lines, since they belong to the same orbit.
std::unique_ptr<Figure> series(host::ClassDef& cls, const classdata::Facts& facts, const PlotTask& task,
                               std::vector<int> outlets, PlotReport& report, std::string& error) {
    const long long points = task.points < 0 ? 1000 : task.points;
    const long long transient = task.transient < 0 ? 0 : task.transient;
    const std::size_t lines = outlets.size();
    // One run of the orbit: each(k, values) for the points after the transient.
    auto run = [&](auto&& each) {
        Instances insts;
        if (!make_all(cls, task, 1, insts, error)) return false;
        Instance& inst = *insts[0];
        report.work_seconds += run_pieces(1, 1, static_cast<std::uint64_t>(transient + points), "vt plot",
                                          [&](int, int, Tally& tally) {
                                              Counter count{tally};
                                              for (long long k = 0; k < transient; ++k, count.bang())
                                                  inst.bang();
                                              for (long long k = 0; k < points; ++k, count.bang()) {
                                                  inst.bang();
                                                  each(k, inst.values());
                                              }
                                          });
        return true;
    };
    // Steps are numbered from the start of the orbit, not from the end of the transient: after a
    // transient of 500 the first point stands at 500.
    auto step = [&](long long k) { return static_cast<double>(transient + k); };
    // The values are kept when few enough (8 MB); else the orbit runs again to draw.
    const bool keep = static_cast<std::uint64_t>(points) * lines <= (1u << 20);
    std::vector<std::vector<double>> kept(keep ? lines : 0);
    Extent extent;
    bool counted = false;  // report.invalid
    // Skipped only when a window is given and the values are too many to keep; then the orbit runs
    // once, straight into the drawing.
    if (!task.range_given || keep) {
        for (std::vector<double>& v : kept) v.reserve(static_cast<std::size_t>(points));
        if (!run([&](long long k, const std::vector<double>& v) {
                for (std::size_t o = 0; o < lines; ++o) {
                    const double y = v[static_cast<std::size_t>(outlets[o])];
                    extent.add(step(k), y);
                    report.invalid += !std::isfinite(y);
                    if (keep) kept[o].push_back(y);
                }
            }))
            return nullptr;
        counted = true;
        if (!extent.finite) {
            error = task.setup.cls + ": the orbit is all NaN or infinite: nothing to draw";
            return nullptr;
        }
        extent.pad(0.03);
        // The line fills the plot from its first to its last step, so the padding stays in y only.
        // The steps are used rather than the extent found, so both ends are exact. A single point
        // keeps its padding, since otherwise the window would have no width and Columns would
        // divide by zero.
        if (points > 1) {
            extent.x0 = step(0);
            extent.x1 = step(points - 1);
        }
    }
    // A given window replaces the extent found, which keeps the first run's values for drawing but
    // not its bounds.
    if (task.range_given) extent = {task.x0, task.x1, task.y0, task.y1, extent.finite};
    auto fig = std::make_unique<Figure>(task.width, task.height, task.style, task.bare, task.format);
    fig->set_view({extent.x0, extent.x1, "step"},
                  {extent.y0, extent.y1, lines == 1 ? outlet_name(facts, outlets[0]) : "value"});
    // More points than a few a quarter of a pixel are drawn through quarter
    // columns: a stroke one pixel wide at each covers its pixel column as
    // the many strokes of a dense zigzag do.
    const int quarters = 4 * fig->plot_width();
    // With a plot 1000 pixels wide there are 4000 quarter columns, so reduction starts above 16000
    // points. Values that were not kept have to be reduced, as there is no full list to draw from.
    const bool reduce = !keep || points > 4LL * quarters;
    std::vector<Columns> reduced(reduce ? lines : 0, Columns(extent.x0, extent.x1, quarters));
    // Sorts each value into drawn, outside or invalid. The invalid ones are skipped when the first
    // run has already counted them, or they would count twice. Non-finite values still go to the
    // reducer, which breaks the line there.
    auto draw = [&](std::size_t o, double x, double y) {
        if (std::isfinite(y))
            (x >= extent.x0 && x <= extent.x1 && y >= extent.y0 && y <= extent.y1 ? report.drawn
                                                                                  : report.outside)++;
        else if (!counted)
            ++report.invalid;
        if (reduce) reduced[o].add(x, y);
    };
    if (keep) {
        for (std::size_t o = 0; o < lines; ++o)
            for (long long k = 0; k < points; ++k) draw(o, step(k), kept[o][static_cast<std::size_t>(k)]);
    } else if (!run([&](long long k, const std::vector<double>& v) {
                   for (std::size_t o = 0; o < lines; ++o)
                       draw(o, step(k), v[static_cast<std::size_t>(outlets[o])]);
               })) {
        return nullptr;
    }
    // Reached with nothing counted before only when a window was given and nothing was kept;
    // otherwise the first run has already refused such an orbit.
    if (!counted && report.invalid == static_cast<std::uint64_t>(points) * lines) {
        error = task.setup.cls + ": the orbit is all NaN or infinite: nothing to draw";
        return nullptr;
    }
    std::vector<double> steps;
    if (!reduce)
        for (long long k = 0; k < points; ++k) steps.push_back(step(k));
    std::vector<std::pair<std::string, Colour>> legend;
    for (std::size_t o = 0; o < lines; ++o) {
        const Colour c = fig->palette(static_cast<int>(o));
        const double width = points > 4000 ? 1 : 1.5;
        if (reduce) {
            reduced[o].finish();
            fig->curve(reduced[o].xs, reduced[o].ys, c, width);
        } else {
            fig->curve(steps, kept[o], c, width);
        }
        if (points <= 200) fig->dots(steps, kept[o], c, 4);
        legend.push_back({outlet_name(facts, outlets[o]), c});
    }
    if (lines > 1 && !task.bare) fig->legend(legend);
    report.title = title_of(task, grouped(static_cast<std::uint64_t>(points)) + " steps");
    fig->finish(report.title);
    return fig;
}

// Draws one column for each value of the swept message, each from a fresh instance with the value
// sent after the setup. A column is a histogram one bin wide, so columns run independently and are
// joined at the end.
std::unique_ptr<Figure> sweep(host::ClassDef& cls, const classdata::Facts& facts, const PlotTask& task,
                              const Source& source, PlotReport& report, std::string& error) {
    const int outlet = source.ax;
    const long long points = task.points < 0 ? 200 : task.points;
    const long long transient = task.transient < 0 ? 1000 : task.transient;
    // Zero is let through and means a column for each pixel of the plot's width, chosen below.
    if (task.columns < 0 || task.columns > max_side) {
        error = "a sweep has 1 to " + std::to_string(max_side) + " columns";
        return nullptr;
    }
    if (!std::isfinite(task.from) || !std::isfinite(task.to) || !(task.from < task.to)) {
        error = "a sweep needs finite values from < to";
        return nullptr;
    }
    // Interned once on the calling thread, before workers share the symbol.
    Symbol* selector = host::intern(task.sweep);
    auto fig = std::make_unique<Figure>(task.width, task.height, task.style, task.bare, task.format);
    const std::string xname = task.sweep, yname = outlet_name(facts, outlet);
    // A provisional view: the plot's width is needed to choose the columns, while the range of y
    // and the half column at each side are known only later, when the view is set again.
    fig->set_view({task.from, task.to, xname},
                  {task.range_given ? task.y0 : 0, task.range_given ? task.y1 : 1, yname});
    const int columns = task.columns > 0 ? task.columns : fig->plot_width();
    auto value = [&](int c) {
        // Both ends are included: 0 to 1 in 5 columns gives 0, 0.25, 0.5, 0.75 and 1. A single
        // column takes from, as the spacing would divide by zero.
        return columns == 1 ? task.from : task.from + (task.to - task.from) * c / (columns - 1);
    };
    // Half the spacing between columns. Widening the view by it at each side puts every column's
    // centre on its value: 0 to 1 in 5 columns is shown from -0.125 to 1.125, which is five widths
    // of 0.25.
    const double half = columns == 1 ? 0.5 : (task.to - task.from) / (2.0 * (columns - 1));
    // Each column's instance is made by the worker that runs it, so that
    // neighbouring columns' records do not share cache lines across threads.
    Instances insts(static_cast<std::size_t>(columns));
    std::vector<std::string> errors(static_cast<std::size_t>(columns));
    // Makes column c's instance on first use and returns it again later, until it is reset. Null
    // means failure, with the reason in errors[k]. Each column touches only its own slots, so
    // workers can call this without a lock.
    auto instance = [&](int c) -> Instance* {
        const std::size_t k = static_cast<std::size_t>(c);
        if (!insts[k]) {
            insts[k] = Instance::make(cls, task.setup, errors[k]);
            // An instance that refused the value is dropped, so that a later call cannot take it
            // for a good one.
            if (insts[k] && !insts[k]->send_value(selector, value(c), errors[k])) insts[k].reset();
        }
        return insts[k].get();
    };
    const std::uint64_t bangs =
        static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(transient + points);
    const bool keep = !task.range_given && static_cast<std::uint64_t>(columns) * points <= kept_points;
    const int passes = task.range_given || keep ? 1 : 2;
    // One column: its instance banged transient times, then points values
    // of the outlet, of its crossings or of its maxima.
    std::vector<long long> got(static_cast<std::size_t>(columns), 0);
    // Returns how many values the column gave. An orbit gives them all; crossings and maxima may
    // give fewer, which the note reports at the end.
    auto column = [&](Instance& inst, Tally& tally, auto&& add) {
        Counter count{tally};
        if (source.kind == Source::orbit) {
            walk_values(inst, transient, points, outlet, count, add);
            return points;
        }
        for (long long k = 0; k < transient; ++k, count.bang()) inst.bang();
        long long n = 0;
        events(inst, source, points, count, [&](const double*, double value) {
            add(value);
            return ++n < points;
        });
        return n;
    };
    double y0 = task.y0, y1 = task.y1;
    std::vector<std::vector<double>> kept(keep ? static_cast<std::size_t>(columns) : 0);
    if (!task.range_given) {
        std::vector<Extent> parts(static_cast<std::size_t>(columns));
        report.work_seconds +=
            run_pieces(columns, task.threads, bangs * passes, "vt plot", [&](int c, int, Tally& tally) {
                Extent& e = parts[static_cast<std::size_t>(c)];
                Instance* inst = instance(c);
                // A worker cannot return from sweep, so a failed column just ends its piece;
                // none_failed gathers the errors once the pieces are over.
                if (!inst) return;
                if (keep) {
                    std::vector<double>& ys = kept[static_cast<std::size_t>(c)];
                    ys.reserve(static_cast<std::size_t>(points));
                    got[static_cast<std::size_t>(c)] = column(*inst, tally, [&](double y) {
                        // Only y is of interest here, so x is a constant 0.
                        e.add(0, y);
                        ys.push_back(y);
                    });
                } else {
                    column(*inst, tally, [&e](double y) { e.add(0, y); });
                }
            });
        if (!none_failed(errors, error)) return nullptr;
        Extent all;
        for (const Extent& e : parts) all.merge(e);
        if (!all.finite && source.kind == Source::orbit) {
            error = task.setup.cls + ": every orbit is all NaN or infinite: nothing to draw";
            return nullptr;
        }
        if (!all.finite) all = {0, 1, 0, 1, 0};  // no crossing or maximum: an empty frame
        all.pad(0.02);
        y0 = all.y0;
        y1 = all.y1;
        fig->set_view({task.from - half, task.to + half, xname}, {y0, y1, yname});
    } else {
        fig->set_view({task.from - half, task.to + half, xname}, {y0, y1, yname});
    }
    if (!keep)  // the second pass runs the orbits again from their start
        for (std::unique_ptr<Instance>& i : insts) i.reset();
    const int h = fig->plot_height();
    std::vector<Histogram> cols(static_cast<std::size_t>(columns), Histogram(1, 0, 0, 1, y0, y1));
    report.work_seconds +=
        run_pieces(columns, task.threads, bangs * passes, "vt plot", [&](int c, int, Tally& tally) {
            Histogram hist(1, h, 0, 1, y0, y1);
            if (keep) {
                // A column's histogram runs from 0 to 1 across its single bin, so 0.5 is its
                // middle.
                for (double y : kept[static_cast<std::size_t>(c)]) hist.add(0.5, y);
            } else {
                // The column's share of the first run, transient + points bangs, is added because
                // the total covers both runs.
                if (passes == 2) tally.fetch_add(bangs / columns, std::memory_order_relaxed);
                Instance* inst = instance(c);
                if (!inst) return;
                got[static_cast<std::size_t>(c)] = column(*inst, tally, [&hist](double y) { hist.add(0.5, y); });
            }
            // Built in a local and moved into its slot when full, so while counting a worker does
            // not write to memory next to another column's.
            cols[static_cast<std::size_t>(c)] = std::move(hist);
        });
    // Checked again because with a given window, or on a second run, the instances are made during
    // this pass.
    if (!none_failed(errors, error)) return nullptr;
    // The columns side by side, each tone-mapped against the largest count of all.
    Histogram all(columns, h, 0, columns, y0, y1);
    for (int c = 0; c < columns; ++c) {
        const Histogram& one = cols[static_cast<std::size_t>(c)];
        all.place(c, one);
        report.outside += one.outside();
        report.invalid += one.invalid();
    }
    report.drawn = all.drawn();
    const ColourMap map(task.style == Style::dark ? ColourMap::light_on_dark : ColourMap::dark_on_white);
    const std::vector<std::uint32_t> toned = all.tone(map, fig->background());
    // On a plot 800 pixels wide this holds for up to 200 columns. Dots get half a column's width
    // within 3 to 8 pixels: 8 for 50 columns, 4 for 100, and 3 for 200, where half a column would
    // be 2.
    if (columns * 4 <= fig->plot_width()) {
        // Few columns: a dot per lit bin, at the column's value.
        const double size = std::clamp(fig->plot_width() / (columns * 2.0), 3.0, 8.0);
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < h; ++r)
                if (all.at(c, r)) {
                    // The pixels lie row by row, columns to a row, with red, green and blue in the
                    // low three bytes; each is brought to 0 .. 1.
                    const std::uint32_t p = toned[static_cast<std::size_t>(r) * columns + c];
                    const Colour colour{((p >> 16) & 255) / 255.0, ((p >> 8) & 255) / 255.0,
                                        (p & 255) / 255.0};
                    // Row 0 is the top, so y is counted down from y1, to the middle of the bin.
                    // From y 0 to 1 in 100 rows, row 0 is drawn at 0.995.
                    fig->dots({value(c)}, {y1 - (r + 0.5) * (y1 - y0) / h}, colour, size);
                }
    } else {
        fig->image(scale_nearest(toned, columns, h, fig->plot_width(), fig->plot_height()));
    }
    char range[96];
    // A long message name is cut to fit the buffer, which shortens the title but never writes past
    // its end.
    std::snprintf(range, sizeof range, "%s from %g to %g, ", task.sweep.c_str(), task.from, task.to);
    std::string what = points == 1 ? " point" : " points";
    if (source.kind == Source::section) what = points == 1 ? " crossing" : " crossings";
    if (source.kind == Source::section) what += " of " + plane_text(facts, source.plane);
    if (source.kind == Source::returns) what = (points == 1 ? " maximum of " : " maxima of ") + yname;
    report.title = title_of(task, range + grouped(static_cast<std::uint64_t>(columns)) + " columns of " +
                                      grouped(static_cast<std::uint64_t>(points)) + what);
    // Orbits always fill their columns, so only crossings and maxima can fall short.
    if (source.kind != Source::orbit) {
        int short_columns = 0;
        for (long long g : got) short_columns += g < points;
        if (short_columns)
            report.note = grouped(static_cast<std::uint64_t>(short_columns)) + " of " +
                          grouped(static_cast<std::uint64_t>(columns)) + " columns have fewer than " +
                          grouped(static_cast<std::uint64_t>(points)) + what + " within " +
                          grouped(static_cast<std::uint64_t>(source.per_point)) + " steps a point";
    }
    fig->finish(report.title);
    return fig;
}

// Each start a pixel: its attractor's colour, lighter the sooner it came
// back to it; one that escapes grey, lighter the longer it stayed; one that
// matched no attractor mid grey. The attractors' samples in the ink over it.
std::unique_ptr<Figure> basins(host::ClassDef& cls, const classdata::Facts& facts, const PlotTask& task,
                               PlotReport& report, std::string& error) {
    BasinTask b;
    b.x = task.basin_x, b.y = task.basin_y;
    b.x0 = task.bx0, b.x1 = task.bx1, b.y0 = task.by0, b.y1 = task.by1;
    b.width = task.grid_width, b.height = task.grid_height;
    // A negative transient means none was given, and the default of BasinTask stays.
    if (task.transient >= 0) b.transient = task.transient;
    b.threads = task.threads;
    Basins out;
    const auto start = std::chrono::steady_clock::now();
    // Qualified to reach the namespace's function that does the computing, not this one of the
    // same name.
    if (!explore::basins(cls, facts, task.setup, b, out, error)) return nullptr;
    report.work_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Starting from 1 keeps the scale above zero, so the division below is sound even if all steps
    // are 0.
    std::int32_t longest = 1;
    for (std::int32_t s : out.steps) longest = std::max(longest, s);
    const double scale = std::log1p(static_cast<double>(longest));
    std::vector<std::uint32_t> pixels(out.label.size());
    for (std::size_t c = 0; c < pixels.size(); ++c) {
        // A log scale, so that a few very long stays do not press the rest into one shade: with a
        // longest of 99, a start that took 9 steps gets log 10 / log 100 = 0.5.
        const double t = std::log1p(static_cast<double>(out.steps[c])) / scale;  // 0 .. 1
        const int l = out.label[c];
        // Label 0 is an escape, a negative label no match, and attractors count from 1. Each next
        // attractor turns the hue by 137.508 degrees, giving 35, 172.508 and 310.016 for the first
        // three, so neighbouring labels stay far apart in colour without knowing how many there
        // are.
        const Colour colour = l == 0    ? oklch(0.12 + 0.4 * t, 0, 0)
                              : l < 0   ? Colour{0.45, 0.45, 0.45}
                                        : oklch(0.82 - 0.3 * t, 0.13, std::fmod(35 + 137.508 * (l - 1), 360));
        pixels[c] = colour.argb();
    }
    auto fig = figure_for_grid(b.width, b.height, {b.x0, b.x1, b.x}, {b.y0, b.y1, b.y}, task.style, task.bare,
                               task.format);
    // The figure may settle on a plot size other than the grid's, and the image has to match the
    // plot, so the pixels are stretched to it.
    if (fig->plot_width() != b.width || fig->plot_height() != b.height)
        pixels = scale_nearest(pixels, b.width, b.height, fig->plot_width(), fig->plot_height());
    fig->image(pixels);
    for (const Attractor& a : out.attractors) {
        std::vector<double> xs, ys;
        // The sample is one flat list with dimension values a point: with three outlets the points
        // start at 0, 3, 6. The condition stops before an incomplete point at the end.
        for (std::size_t p = 0; p + static_cast<std::size_t>(out.dimension) <= a.sample.size();
             p += static_cast<std::size_t>(out.dimension)) {
            xs.push_back(a.sample[p + static_cast<std::size_t>(out.x_outlet)]);
            ys.push_back(a.sample[p + static_cast<std::size_t>(out.y_outlet)]);
        }
        fig->dots(xs, ys, fig->ink(), 1.5);
    }
    report.basins = out.label;
    report.attractors = static_cast<int>(out.attractors.size());
    std::size_t none = 0;
    for (int l : out.label) none += l < 0;
    if (none)
        report.note = grouped(none) + " of " + grouped(out.label.size()) +
                      " starts came back to no attractor found within the test's " + std::to_string(b.window) +
                      " steps (mid grey)";
    const std::string found = std::to_string(out.attractors.size()) +
                              (out.attractors.size() == 1 ? " attractor" : " attractors");
    report.title = title_of(task, found + " and their basins over " + b.x + ", " + b.y + "; escapes grey");
    fig->finish(report.title);
    return fig;
}

}  // namespace

// Settles everything that can be refused cheaply before long work starts, then picks the source
// and the drawing function. The drawing functions rely on these checks, for they index the outlet
// values without testing the index.
std::unique_ptr<Figure> plot(host::ClassDef& cls, const classdata::Facts& facts, const PlotTask& task,
                             PlotReport& report, std::string& error) {
    // The drawing functions add to work_seconds and the counts, so values left from an earlier
    // picture would mix in.
    report = {};
    if (task.width < 1 || task.height < 1 || task.width > max_side || task.height > max_side) {
        error = "a picture is 1 to " + std::to_string(max_side) + " pixels a side";
        return nullptr;
    }
    // -1 asks for the mode's own default, for points as for the transient. Zero points are
    // refused, while a transient of zero is allowed.
    if (task.points == 0 || task.points < -1 || task.transient < -1 || task.points > limits::points) {
        error = "a picture has 1 to " + std::to_string(limits::points) + " points after a transient of 0 or more";
        return nullptr;
    }
    if (task.orbits < 1 || task.orbits > limits::orbits || task.threads < 1) {
        error = "a density picture has 1 to " + std::to_string(limits::orbits) +
                " orbits, drawn by 1 thread or more";
        return nullptr;
    }
    if (!check_range(task, error)) return nullptr;
    // A probe instance: the arguments, the messages, the outlets and a bang.
    auto probe = Instance::make(cls, task.setup, error);
    if (!probe) return nullptr;
    const int outlets = probe->outlets();
    for (int a : task.axes)
        if (a < 0 || a >= outlets) {
            error = task.setup.cls + " has no outlet " + std::to_string(a) + " (it has " +
                    std::to_string(outlets) + (outlets == 1 ? " outlet" : " outlets") + ", numbered from 0)";
            return nullptr;
        }
    const bool two = task.mode == Mode::density || task.mode == Mode::section;
    const std::size_t most_axes = two ? 2 : task.mode == Mode::sweep ? 1 : task.mode == Mode::series ? outlets : 0;
    if (task.axes.size() > most_axes) {
        error = two ? "a density picture has two axes, an outlet each"
                    : task.mode == Mode::sweep ? "a sweep draws one outlet"
                                               : "a return map or basins take no --axes";
        return nullptr;
    }
    // Checks the outlets that come from options other than the axes. Where the mode does not use
    // one, 0 is checked in its place, so an unused option is not held against the task.
    for (int o : {task.mode == Mode::section || task.sectioned ? task.plane.outlet : 0,
                  task.mode == Mode::returns ? task.returns : 0, task.maxima >= 0 ? task.maxima : 0})
        if (o < 0 || o >= outlets) {
            error = task.setup.cls + " has no outlet " + std::to_string(o);
            return nullptr;
        }
    if (outlets == 0 || !probe->bang()) {
        error = task.setup.cls + " takes no bang or sends nothing: no orbit to draw";
        return nullptr;
    }
    if (task.mode == Mode::sweep) {
        // Tried once here, so that a message the class refuses fails before the workers start
        // instead of in each column.
        if (!probe->send_value(host::intern(task.sweep), task.from, error)) return nullptr;
    }
    // The probe has been banged and perhaps set to a swept value, so it is not used for drawing;
    // the pictures start from fresh instances.
    probe.reset();
    const classdata::Picture& pic = facts.picture;
    // The class data's picture comes first, then outlets 0 and 1, and with a single outlet that
    // outlet on both axes, which draws its next value against its value.
    int ax = pic.given ? pic.x : 0, ay = pic.given ? pic.y : (outlets > 1 ? 1 : 0);
    // One axis given sets both, so a density picture of it shows successive values; a second one
    // then replaces ay.
    if (task.axes.size() >= 1) ax = ay = task.axes[0];
    if (task.axes.size() >= 2) ay = task.axes[1];
    Source source;
    source.per_point = task.steps < 0 ? 1000 : task.steps;
    source.plane = task.plane;
    // The outlets besides the plane's, in order.
    std::vector<int> others;
    for (int k = 0; k < outlets; ++k)
        if (k != task.plane.outlet) others.push_back(k);
    switch (task.mode) {
    case Mode::density:
        source.ax = ax, source.ay = ay;
        return density(cls, facts, task, source, report, error);
    case Mode::section:
        source.kind = Source::section;
        if (task.axes.size() == 2) {
            source.ax = task.axes[0], source.ay = task.axes[1];
        } else if (others.size() >= 2 && task.axes.empty()) {
            // By default the first two outlets other than the plane's: with three outlets and a
            // plane on outlet 1 these are 0 and 2. A single axis given is not completed by
            // guessing but refused.
            source.ax = others[0], source.ay = others[1];
        } else {
            error = "a section's picture needs two outlets across and up: --axes I,J";
            return nullptr;
        }
        return density(cls, facts, task, source, report, error);
    case Mode::returns:
        source.kind = Source::returns;
        // Both axes are the same outlet, since a maximum is drawn against the one before it.
        source.ax = source.ay = task.returns;
        return density(cls, facts, task, source, report, error);
    case Mode::sweep:
        source.ax = ax;
        // A section takes precedence over maxima when both are set. Its outlet is the axis given,
        // else the first that is not the plane's, else 0 when the plane's is the only one.
        if (task.sectioned) {
            source.kind = Source::section;
            source.ax = !task.axes.empty() ? task.axes[0] : others.empty() ? 0 : others[0];
        } else if (task.maxima >= 0) {
            source.kind = Source::returns;
            source.ax = task.maxima;
        }
        return sweep(cls, facts, task, source, report, error);
    case Mode::series: {
        std::vector<int> which = task.axes;
        if (which.empty())
            for (int k = 0; k < outlets; ++k) which.push_back(k);
        return series(cls, facts, task, which, report, error);
    }
    case Mode::basins: return basins(cls, facts, task, report, error);
    }
    return nullptr;
}

}  // namespace vt::explore
