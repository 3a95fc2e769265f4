#include "plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "density.h"
#include "host/limits.h"
#include "work.h"

namespace vt::explore {
namespace {

using Mode = PlotTask::Mode;
using Instances = std::vector<std::unique_ptr<Instance>>;

constexpr std::uint64_t tally_every = 1 << 16;
// Points kept in memory (16 bytes each at most) to find the extent in one run.
constexpr std::uint64_t kept_points = 1 << 23;

// Counts bangs into the tally in batches.
struct Counter {
    Tally& tally;
    std::uint64_t n = 0;
    void bang() {
        if (++n == tally_every) {
            flush();
            poll_stop();
        }
    }
    void bangs(std::uint64_t k) {
        if ((n += k) >= tally_every) {
            flush();
            poll_stop();
        }
    }
    void flush() {
        tally.fetch_add(n, std::memory_order_relaxed);
        n = 0;
    }
    ~Counter() { flush(); }
};

std::string grouped(std::uint64_t n) {
    std::string s = std::to_string(n);
    for (int k = static_cast<int>(s.size()) - 3; k > 0; k -= 3) s.insert(static_cast<std::size_t>(k), ",");
    return s;
}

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
    inst.bang();
    const std::vector<double> start = inst.values();
    bool any = false;
    for (const classdata::Coordinate& c : facts.state) {
        if (c.selector.empty()) continue;
        const double v = start[static_cast<std::size_t>(c.outlet)];
        if (!std::isfinite(v)) continue;
        if (!inst.send_value(host::intern(c.selector), v + k * 0x1p-30 * (1 + std::fabs(v)), error))
            return false;
        any = true;
    }
    if (!any)
        error =
            facts.name + ": several orbits need a state that value messages set, which its class data lacks";
    return any;
}

// What the title says of the colours and the tone when they are not the defaults.
std::string look_of(const PlotTask& task, Tone usual) {
    std::string look;
    auto add = [&look](const std::string& s) { look += (look.empty() ? "" : ", ") + s; };
    if (!task.colours.empty()) add(task.colours);
    const Tone tone = task.tone_given ? task.tone : usual;
    if (tone != usual) add(tone_names()[static_cast<std::size_t>(tone)] + " tone");
    if (task.gamma != 1) {
        char g[32];
        std::snprintf(g, sizeof g, "gamma %g", task.gamma);
        add(g);
    }
    if (task.supersample > 1) add(std::to_string(task.supersample) + "x" + std::to_string(task.supersample) + " supersampled");
    return look.empty() ? "" : " (" + look + ")";
}

// The colour bar of a picture of counts.
void count_bar(Figure& fig, const ColourMap& map, const ToneCurve& curve) {
    if (!fig.has_bar() || curve.most() == 0) return;
    std::vector<Figure::BarTick> ticks;
    const int target = std::max(2, fig.plot_height() / 60);
    for (std::uint32_t c : curve.ticks(std::min(target, 6)))
        ticks.push_back({curve.at(c), count_label(c)});
    fig.colour_bar(map, ticks);
}

bool make_all(host::ClassDef& cls, const PlotTask& task, int count, Instances& out, std::string& error) {
    out.clear();
    for (int k = 0; k < count; ++k) {
        out.push_back(Instance::make(cls, task.setup, error));
        if (!out.back()) return false;
    }
    return true;
}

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

std::unique_ptr<Figure> density(host::ClassDef& cls, const classdata::Facts& facts, const PlotTask& task,
                                int ax, int ay, PlotReport& report, std::string& error) {
    const long long points = task.points < 0 ? default_points(task.width, task.height) : task.points;
    const long long transient = task.transient < 0 ? 1000 : task.transient;
    const int orbits = task.orbits;
    ColourMap map(ColourMap::light_on_dark);
    if (!colour_map(task.colours, task.style, map, error)) return nullptr;
    auto share = [&](int k) { return points / orbits + (k < points % orbits ? 1 : 0); };
    auto setup = [&](Instances& insts) {
        if (!make_all(cls, task, orbits, insts, error)) return false;
        for (int k = 1; k < orbits; ++k)
            if (!nudge(*insts[static_cast<std::size_t>(k)], facts, k, error)) return false;
        return true;
    };
    const std::uint64_t bangs = static_cast<std::uint64_t>(points + orbits * (transient + 1));
    // Without a range the extent comes first: from points kept in memory when
    // they are few enough, else from a first run of the same orbits.
    const bool keep = !task.range_given && static_cast<std::uint64_t>(points) <= kept_points;
    const int passes = task.range_given || keep ? 1 : 2;
    // The orbits go in groups of up to four, walked in turn on one thread
    // (walk_together): fewer groups than threads only when there are fewer
    // orbits. The counts do not depend on the grouping.
    const int per_group = std::clamp(orbits / std::max(1, task.threads), 1, 4);
    const int groups = (orbits + per_group - 1) / per_group;
    auto first_of = [&](int g) { return std::min(orbits, g * per_group); };
    auto group = [&](int g, Instances& insts) {
        std::vector<OrbitWalk> walks;
        for (int k = first_of(g); k < first_of(g + 1); ++k)
            walks.emplace_back(*insts[static_cast<std::size_t>(k)], transient, share(k), ax, ay);
        return walks;
    };
    Instances insts;
    Extent extent;
    std::vector<std::vector<double>> kept(keep ? static_cast<std::size_t>(orbits) : 0);
    if (!task.range_given) {
        if (!setup(insts)) return nullptr;
        std::vector<Extent> parts(static_cast<std::size_t>(orbits));
        report.work_seconds +=
            run_pieces(groups, task.threads, bangs * passes, task.progress ? "vt plot" : "", [&](int g, int, Tally& tally) {
                Counter count{tally};
                std::vector<OrbitWalk> walks = group(g, insts);
                std::vector<std::vector<double>*> xy(walks.size());
                for (std::size_t n = 0; n < walks.size(); ++n) {
                    const int k = first_of(g) + static_cast<int>(n);
                    if (keep) {
                        xy[n] = &kept[static_cast<std::size_t>(k)];
                        xy[n]->reserve(static_cast<std::size_t>(share(k)) * 2);
                    }
                }
                // One walk at a time through the orbits of the group, each into its own parts.
                std::size_t at = 0;
                auto add = [&](const double* xs, const double* ys, int n) {
                    Extent& e = parts[static_cast<std::size_t>(first_of(g)) + at];
                    for (int j = 0; j < n; ++j) {
                        e.add(xs[j], ys[j]);
                        if (keep) {
                            xy[at]->push_back(xs[j]);
                            xy[at]->push_back(ys[j]);
                        }
                    }
                };
                for (bool more = true; more;) {
                    more = false;
                    for (at = 0; at < walks.size(); ++at)
                        if (!walks[at].done()) {
                            count.bangs(static_cast<std::uint64_t>(walks[at].run(add)));
                            more = true;
                        }
                }
            });
        for (const Extent& e : parts) extent.merge(e);
        if (!extent.finite && task.allow_empty) {
            extent = {0, 1, 0, 1, 0};
            report.empty = true;
        } else if (!extent.finite) {
            error = task.setup.cls + ": the orbit is all NaN or infinite: nothing to draw";
            return nullptr;
        }
        extent.pad(0.02);
    } else {
        extent = {task.x0, task.x1, task.y0, task.y1, 0};
    }
    if (!keep && !setup(insts)) return nullptr;
    const bool pairs = ax == ay;
    auto fig = std::make_unique<Figure>(task.width, task.height, task.style, task.bare, task.format,
                                        task.legend, task.dpi);
    const std::string xname = outlet_name(facts, ax), yname = outlet_name(facts, ay);
    fig->set_view({extent.x0, extent.x1, pairs ? xname + "(n)" : xname},
                  {extent.y0, extent.y1, pairs ? yname + "(n+1)" : yname});
    const int k = task.supersample, bins_x = fig->plot_width() * k, bins_y = fig->plot_height() * k;
    const std::size_t bin_bytes = static_cast<std::size_t>(bins_x) * static_cast<std::size_t>(bins_y) * 4;
    if (bin_bytes > std::size_t{1} << 30) {
        error = "a supersampled picture has at most 2^28 bins: a smaller --size or --supersample";
        return nullptr;
    }
    // A histogram per worker, in at most about 1 GiB: fewer workers for a big
    // picture. Each on cache lines of its own: add() writes the object too.
    const int workers = std::clamp(static_cast<int>((std::size_t{1} << 30) / bin_bytes), 1,
                                   std::clamp(task.threads, 1, groups));
    struct alignas(64) Slot {
        Histogram h;
    };
    std::vector<Slot> hists(
        static_cast<std::size_t>(workers),
        Slot{Histogram(bins_x, bins_y, extent.x0, extent.x1, extent.y0, extent.y1)});
    report.work_seconds +=
        run_pieces(groups, workers, bangs * passes, task.progress ? "vt plot" : "", [&](int g, int w, Tally& tally) {
            Histogram& h = hists[static_cast<std::size_t>(w)].h;
            if (keep) {
                for (int k = first_of(g); k < first_of(g + 1); ++k) {
                    const std::vector<double>& xy = kept[static_cast<std::size_t>(k)];
                    for (std::size_t n = 0; n + 1 < xy.size(); n += 2) h.add(xy[n], xy[n + 1]);
                }
                return;
            }
            if (passes == 2)
                for (int k = first_of(g); k < first_of(g + 1); ++k)
                    tally.fetch_add(static_cast<std::uint64_t>(share(k) + transient + 1),
                                    std::memory_order_relaxed);
            Counter count{tally};
            std::vector<OrbitWalk> walks = group(g, insts);
            walk_together(walks, count, [&h](const double* xs, const double* ys, int n) { h.add_run(xs, ys, n); });
        });
    insts.clear();
    Histogram& all = hists[0].h;
    for (std::size_t w = 1; w < hists.size(); ++w) all.merge(hists[w].h);
    report.drawn = all.drawn();
    report.outside = all.outside();
    report.invalid = all.invalid();
    if (report.invalid == static_cast<std::uint64_t>(points) && points > 0) {
        report.empty = true;
        if (!task.allow_empty) {
            error = task.setup.cls + ": the orbit is all NaN or infinite: nothing to draw";
            return nullptr;
        }
    }
    if (task.keep_counts) report.counts = all.counts();
    report.bins_x = all.width();
    report.bins_y = all.height();
    report.x0 = extent.x0;
    report.x1 = extent.x1;
    report.y0 = extent.y0;
    report.y1 = extent.y1;
    const ToneCurve curve(task.tone_given ? task.tone : Tone::log, task.gamma, all.counts());
    fig->image(reduce_box(all.tone(map, fig->background(), curve), bins_x, bins_y, k));
    count_bar(*fig, map, curve);
    report.title = title_of(task, grouped(static_cast<std::uint64_t>(points)) +
                                      (pairs ? " points of (x(n), x(n+1))" : " points"));
    if (orbits > 1) report.title += " in " + std::to_string(orbits) + " orbits";
    report.title += look_of(task, Tone::log) + task.note;
    fig->finish(report.title);
    return fig;
}

// A polyline in order of x reduced to the pixel grid: in each column of
// pixels the first, lowest, highest and last point of the line, in their
// order, which draw as the whole line does at that width. A value that is
// not finite breaks the line (a few times a column at most).
class Columns {
public:
    Columns(double x0, double x1, int columns) : x0_(x0), scale_(columns / (x1 - x0)), columns_(columns) {}
    void add(double x, double y) {
        if (!std::isfinite(y)) {
            broken_ = true;
            return;
        }
        const double at = std::floor((x - x0_) * scale_);
        const long long c = at < 0 ? -1 : at >= columns_ ? columns_ : static_cast<long long>(at);
        const bool fresh_column = c != column_;
        const bool breaks = broken_ && (fresh_column || runs_ < kRuns);
        if (count_ && (fresh_column || breaks)) flush();
        if (breaks && !xs.empty() && !std::isnan(ys.back())) {
            xs.push_back(NAN);
            ys.push_back(NAN);
        }
        broken_ = false;
        if (fresh_column) column_ = c, runs_ = 0;
        const Point p{x, y, count_++};
        if (p.n == 0) first_ = low_ = high_ = p;
        if (y < low_.y) low_ = p;
        if (y > high_.y) high_ = p;
        last_ = p;
    }
    // The vertices, NaN between the runs.
    void finish() {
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
    long long columns_, column_ = -2;
    int runs_ = 0;
    bool broken_ = false;
    std::uint64_t count_ = 0;
    Point first_{}, low_{}, high_{}, last_{};
};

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
        report.work_seconds += run_pieces(1, 1, static_cast<std::uint64_t>(transient + points), task.progress ? "vt plot" : "",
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
    auto step = [&](long long k) { return static_cast<double>(transient + k); };
    // The values are kept when few enough (8 MB); else the orbit runs again to draw.
    const bool keep = static_cast<std::uint64_t>(points) * lines <= (1u << 20);
    std::vector<std::vector<double>> kept(keep ? lines : 0);
    Extent extent;
    bool counted = false;  // report.invalid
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
        if (points > 1) {
            extent.x0 = step(0);
            extent.x1 = step(points - 1);
        }
    }
    if (task.range_given) extent = {task.x0, task.x1, task.y0, task.y1, extent.finite};
    auto fig = std::make_unique<Figure>(task.width, task.height, task.style, task.bare, task.format, false,
                                        task.dpi);
    fig->set_view({extent.x0, extent.x1, "step"},
                  {extent.y0, extent.y1, lines == 1 ? outlet_name(facts, outlets[0]) : "value"});
    // More points than a few a quarter of a pixel are drawn through quarter
    // columns: a stroke one pixel wide at each covers its pixel column as
    // the many strokes of a dense zigzag do.
    const int quarters = 4 * fig->plot_width();
    const bool reduce = !keep || points > 4LL * quarters;
    std::vector<Columns> reduced(reduce ? lines : 0, Columns(extent.x0, extent.x1, quarters));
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

std::unique_ptr<Figure> sweep(host::ClassDef& cls, const classdata::Facts& facts, const PlotTask& task,
                              int outlet, PlotReport& report, std::string& error) {
    const long long points = task.points < 0 ? std::max(200, 2 * task.height) : task.points;
    const long long transient = task.transient < 0 ? 1000 : task.transient;
    if (task.columns < 0 || task.columns > max_side) {
        error = "a sweep has 1 to " + std::to_string(max_side) + " columns";
        return nullptr;
    }
    if (!std::isfinite(task.from) || !std::isfinite(task.to) || !(task.from < task.to)) {
        error = "a sweep needs finite values from < to";
        return nullptr;
    }
    Symbol* selector = host::intern(task.sweep);
    ColourMap map(ColourMap::light_on_dark);
    if (!colour_map(task.colours, task.style, map, error)) return nullptr;
    auto fig = std::make_unique<Figure>(task.width, task.height, task.style, task.bare, task.format,
                                        task.legend, task.dpi);
    const std::string xname = task.sweep, yname = outlet_name(facts, outlet);
    fig->set_view({task.from, task.to, xname},
                  {task.range_given ? task.y0 : 0, task.range_given ? task.y1 : 1, yname});
    const int columns = task.columns > 0 ? task.columns : fig->plot_width();
    auto value = [&](int c) {
        return columns == 1 ? task.from : task.from + (task.to - task.from) * c / (columns - 1);
    };
    const double half = columns == 1 ? 0.5 : (task.to - task.from) / (2.0 * (columns - 1));
    // Each column's instance is made by the worker that runs it, so that
    // neighbouring columns' records do not share cache lines across threads.
    Instances insts(static_cast<std::size_t>(columns));
    std::vector<std::string> errors(static_cast<std::size_t>(columns));
    auto instance = [&](int c) -> Instance* {
        const std::size_t k = static_cast<std::size_t>(c);
        if (!insts[k]) {
            insts[k] = Instance::make(cls, task.setup, errors[k]);
            if (insts[k] && !insts[k]->send_value(selector, value(c), errors[k])) insts[k].reset();
        }
        return insts[k].get();
    };
    const std::uint64_t bangs =
        static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(transient + points);
    const bool keep = !task.range_given && static_cast<std::uint64_t>(columns) * points <= kept_points;
    const int passes = task.range_given || keep ? 1 : 2;
    // One column: its instance banged transient times, then points values of the outlet.
    auto column = [&](Instance& inst, Tally& tally, auto&& add) {
        Counter count{tally};
        walk_values(inst, transient, points, outlet, count, add);
    };
    double y0 = task.y0, y1 = task.y1;
    std::vector<std::vector<double>> kept(keep ? static_cast<std::size_t>(columns) : 0);
    if (!task.range_given) {
        std::vector<Extent> parts(static_cast<std::size_t>(columns));
        report.work_seconds +=
            run_pieces(columns, task.threads, bangs * passes, task.progress ? "vt plot" : "", [&](int c, int, Tally& tally) {
                Extent& e = parts[static_cast<std::size_t>(c)];
                Instance* inst = instance(c);
                if (!inst) return;
                if (keep) {
                    std::vector<double>& ys = kept[static_cast<std::size_t>(c)];
                    ys.reserve(static_cast<std::size_t>(points));
                    column(*inst, tally, [&](double y) {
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
        if (!all.finite) {
            error = task.setup.cls + ": every orbit is all NaN or infinite: nothing to draw";
            return nullptr;
        }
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
        run_pieces(columns, task.threads, bangs * passes, task.progress ? "vt plot" : "", [&](int c, int, Tally& tally) {
            Histogram hist(1, h, 0, 1, y0, y1);
            if (keep) {
                for (double y : kept[static_cast<std::size_t>(c)]) hist.add(0.5, y);
            } else {
                if (passes == 2) tally.fetch_add(bangs / columns, std::memory_order_relaxed);
                Instance* inst = instance(c);
                if (!inst) return;
                column(*inst, tally, [&hist](double y) { hist.add(0.5, y); });
            }
            cols[static_cast<std::size_t>(c)] = std::move(hist);
        });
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
    const ToneCurve curve(task.tone_given ? task.tone : Tone::eq, task.gamma, all.counts());
    const std::vector<std::uint32_t> toned = all.tone(map, fig->background(), curve);
    count_bar(*fig, map, curve);
    if (columns * 4 <= fig->plot_width()) {
        // Few columns: a dot per lit bin, at the column's value.
        const double size = std::clamp(fig->plot_width() / (columns * 2.0), 3.0, 8.0);
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < h; ++r)
                if (all.at(c, r)) {
                    const std::uint32_t p = toned[static_cast<std::size_t>(r) * columns + c];
                    const Colour colour{((p >> 16) & 255) / 255.0, ((p >> 8) & 255) / 255.0,
                                        (p & 255) / 255.0};
                    fig->dots({value(c)}, {y1 - (r + 0.5) * (y1 - y0) / h}, colour, size);
                }
    } else {
        fig->image(scale_nearest(toned, columns, h, fig->plot_width(), fig->plot_height()));
    }
    char range[96];
    std::snprintf(range, sizeof range, "%s from %g to %g, ", task.sweep.c_str(), task.from, task.to);
    report.title = title_of(task, range + grouped(static_cast<std::uint64_t>(columns)) + " columns of " +
                                      grouped(static_cast<std::uint64_t>(points)) +
                                      (points == 1 ? " point" : " points")) +
                   look_of(task, Tone::eq);
    fig->finish(report.title);
    return fig;
}

}  // namespace

long long default_points(int width, int height) {
    const long long n = 16LL * width * height;
    return std::clamp(n, 1000000LL, 50000000LL);
}

std::unique_ptr<Figure> plot(host::ClassDef& cls, const classdata::Facts& facts, const PlotTask& task,
                             PlotReport& report, std::string& error) {
    report = {};
    if (task.width < 1 || task.height < 1 || task.width > max_side || task.height > max_side) {
        error = "a picture is 1 to " + std::to_string(max_side) + " pixels a side";
        return nullptr;
    }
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
    if (task.supersample < 1 || task.supersample > 4 || !(task.gamma > 0 && task.gamma <= 10) ||
        !(task.dpi >= 1 && task.dpi <= 10000)) {
        error = "supersampling is 1 to 4, gamma above 0 to 10, and dpi 1 to 10000";
        return nullptr;
    }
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
    const std::size_t most_axes = task.mode == Mode::density ? 2 : task.mode == Mode::sweep ? 1 : outlets;
    if (task.axes.size() > most_axes) {
        error = task.mode == Mode::density ? "a density picture has two axes, an outlet each"
                                           : "a sweep draws one outlet";
        return nullptr;
    }
    if (outlets == 0 || !probe->bang()) {
        error = task.setup.cls + " takes no bang or sends nothing: no orbit to draw";
        return nullptr;
    }
    if (task.mode == Mode::sweep) {
        if (!probe->send_value(host::intern(task.sweep), task.from, error)) return nullptr;
    }
    probe.reset();
    const classdata::Picture& pic = facts.picture;
    int ax = pic.given ? pic.x : 0, ay = pic.given ? pic.y : (outlets > 1 ? 1 : 0);
    if (task.axes.size() >= 1) ax = ay = task.axes[0];
    if (task.axes.size() >= 2) ay = task.axes[1];
    switch (task.mode) {
    case Mode::density: return density(cls, facts, task, ax, ay, report, error);
    case Mode::sweep: return sweep(cls, facts, task, ax, report, error);
    case Mode::series: {
        std::vector<int> which = task.axes;
        if (which.empty())
            for (int k = 0; k < outlets; ++k) which.push_back(k);
        return series(cls, facts, task, which, report, error);
    }
    }
    return nullptr;
}

}  // namespace vt::explore
