/*
 * Draws random numbers for chosen messages, classifies the orbit each setting gives, and can draw
 * one setting's orbit as a density picture. A setting is judged in two runs: a plain run of bangs
 * checks the bounds and looks for a short period in its last states, then lyapunov() gives the
 * exponent, which tells the remaining kinds apart when no period was found. Each result goes to a
 * callback as soon as it is ready; the form that fills a vector is that same search with a
 * callback that stores. render_orbit() stands apart and makes its own instance.
 */
#include "search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "explore/density.h"
#include "explore/work.h"
#include "explore/draw.h"

namespace vt::explore {
namespace {

constexpr double kBound = 1e6;  // an orbit beyond it counts as unbounded
constexpr int kLongestPeriod = 64;
// The comparison reaches back up to kLongestPeriod states before the first state compared, so 128
// + 64 = 192 states have to be kept. Twice the longest period means that even period 64 must hold
// over two full cycles.
constexpr long kSettle = 2 * kLongestPeriod;  // steps compared when looking for a period

// The text is what the instance receives, so the orbit runs on the rounded number and a reported
// message repeats it exactly. A draw of -0.0004 would print as "-0.000"; it becomes "0.000".
std::string fixed3(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    std::string s = buf;
    if (s == "-0.000") s = "0.000";
    return s;
}

}  // namespace

const char* kind_name(Find::Kind k) {
    switch (k) {
    case Find::unbounded: return "unbounded";
    case Find::fixed_point: return "fixed point";
    case Find::periodic: return "periodic";
    case Find::quasi_periodic: return "quasi-periodic";
    case Find::chaotic: return "chaotic";
    }
    return "?";
}

// On failure numbers holds only the counts of the messages before the refused one.
bool search_messages(const host::ClassDef& cls, const classdata::Facts& f,
                     const std::vector<std::string>& vary, std::vector<int>& numbers, std::string& error) {
    numbers.clear();
    for (const std::string& m : vary) {
        const host::Handler* h = host::find_message(cls, host::intern(m));
        if (h && (h->code == FLOAT || h->code == OPT_FLOAT)) {
            numbers.push_back(1);
            continue;
        }
        int n = 0;
        // A list's length is read off the first entry for that selector: the leading word is
        // dropped and numbers are counted up to the first word that is not one, so "a 0.1 -0.3"
        // gives 2. An example without numbers leaves n at 0 and the message is refused.
        if (h && h->code == LIST && m != "set" && m != "reset")
            for (const classdata::Entry& e : f.entries)
                if (e.kind == classdata::Entry::message && e.selector == m) {
                    std::istringstream words(e.example);
                    std::string w;
                    words >> w;
                    for (double v; words >> v;) ++n;
                    break;
                }
        if (n == 0) {
            error = cls.name + ": \"" + m + "\" is not a message that takes numbers to vary";
            return false;
        }
        numbers.push_back(n);
    }
    return true;
}

bool search(host::ClassDef& cls, const classdata::Facts& f, const Setup& setup, const SearchTask& task,
            std::vector<Find>& out, std::string& error) {
    out.clear();
    return search(
        cls, f, setup, task,
        [&out](const Find& find) {
            out.push_back(find);
            return true;
        },
        error);
}

bool search(host::ClassDef& cls, const classdata::Facts& f, const Setup& setup, const SearchTask& task,
            const std::function<bool(const Find&)>& each, std::string& error) {
    std::vector<int> numbers;
    if (!search_messages(cls, f, task.vary, numbers, error)) return false;
    error = unsupported(f);
    if (!error.empty()) return false;
    // A flow here is a class with a time step that is not a clock; its exponent is judged per unit
    // of time and its period search is cut to 1.
    const bool flow = f.time.given && !f.time.clock;
    Random random(task.seed);
    // The loop starts at 0, not at task.first, because the settings share one random stream: the
    // skipped ones must still draw their numbers. So first = 20, count = 20 tries the same
    // settings as the second half of first = 0, count = 40.
    for (int k = 0; k < task.first + task.count; ++k) {
        Find find;
        for (std::size_t m = 0; m < task.vary.size(); ++m) {
            std::string text = task.vary[m];
            for (int j = 0; j < numbers[m]; ++j) text += " " + fixed3(random.uniform(task.lo, task.hi));
            find.messages.push_back(text);
        }
        if (k < task.first) continue;
        Setup s = setup;
        // The varied messages follow the fixed ones of the setup, and lyapunov() below gets this
        // same s, so both runs describe one setting.
        s.messages.insert(s.messages.end(), find.messages.begin(), find.messages.end());

        // The orbit itself: bounds, then a fixed point or a period.
        std::unique_ptr<Instance> orbit = Instance::make(cls, s, error);
        if (!orbit) return false;
        std::vector<std::vector<double>> tail;
        bool bounded = true;
        // With a transient of 1000 the total is 1192, and the states of bangs 1001 to 1192 form
        // the tail. The loop ends early at the first state out of bounds, so a full tail is there
        // only for a bounded orbit.
        const long total = task.transient + kSettle + kLongestPeriod;
        for (long n = 1; n <= total && bounded; ++n) {
            if ((n & 0xffff) == 0) poll_stop();
            orbit->bang();
            std::vector<double> state;
            for (const classdata::Coordinate& c : f.state) {
                const double v = orbit->values()[static_cast<std::size_t>(c.outlet)];
                bounded = bounded && std::isfinite(v) && std::fabs(v) <= kBound;
                state.push_back(v);
            }
            if (!bounded) find.step = n;
            if (n > total - kSettle - kLongestPeriod) tail.push_back(std::move(state));
        }
        if (!bounded) {
            find.kind = Find::unbounded;
            find.exponent = find.per_time = NAN;
            // A callback that returns false ends the search as a success, with no error set.
            if (!each(find)) return true;
            continue;
        }
        double scale = 0;
        for (const auto& st : tail)
            for (double v : st) scale = std::max(scale, std::fabs(v));
        // Relative to the largest coordinate in the tail, but never tighter than 1e-9: a largest
        // value of 50 gives 5e-8, one of 0.3 still gives 1e-9.
        const double tol = 1e-9 * std::max(scale, 1.0);
        // Compares each of the last kSettle states with the one p steps earlier, in every
        // coordinate. p must not exceed kLongestPeriod, or the index would run off the front of
        // the tail.
        auto repeats = [&](int p) {
            for (std::size_t n = tail.size() - kSettle; n < tail.size(); ++n)
                for (std::size_t c = 0; c < tail[n].size(); ++c)
                    if (!(std::fabs(tail[n][c] - tail[n - static_cast<std::size_t>(p)][c]) <= tol))
                        return false;
            return true;
        };
        // A flow's period is no whole number of steps: only its fixed points show.
        for (int p = 1; p <= (flow ? 1 : kLongestPeriod) && !find.period; ++p)
            if (repeats(p)) find.period = p;

        Options o;
        o.transient = task.transient;
        o.steps = task.steps;
        Result r;
        if (!lyapunov(cls, f, s, o, r, error)) return false;
        find.exponent = r.kind == Result::collapse ? -INFINITY : r.exponent;
        find.per_time = r.timed ? find.exponent / r.dt : NAN;
        // A blow-up met in the longer exponent run overrides any period found above, and the step
        // reported is then that run's.
        if (r.kind == Result::blowup) {
            find.kind = Find::unbounded;
            find.step = r.step;
        } else if (find.period == 1) {
            find.kind = Find::fixed_point;
        } else if (find.period > 1) {
            find.kind = Find::periodic;
        } else {
            // With a threshold of 0.01, a map's exponent of 0.4 is chaotic, 0.004 quasi-periodic,
            // and -0.3 periodic with period left at 0. A bounded flow that does not settle on a
            // point has an exponent near 0, so a clearly negative one means a fixed point.
            const double lambda = flow ? find.per_time : find.exponent;
            if (lambda > task.threshold)
                find.kind = Find::chaotic;
            else if (lambda < -task.threshold && !flow)
                find.kind = Find::periodic;  // a period longer than the longest looked for
            else if (flow && lambda < -task.threshold)
                find.kind = Find::fixed_point;  // a flow that settles
            else
                find.kind = Find::quasi_periodic;
        }
        if (!each(find)) return true;
    }
    return true;
}

bool render_orbit(host::ClassDef& cls, const classdata::Facts& f, const Setup& setup, long transient,
                  long points, const std::string& file, std::string& error) {
    std::unique_ptr<Instance> orbit = Instance::make(cls, setup, error);
    if (!orbit) return false;
    const int ox = f.picture.given ? f.picture.x : f.state.front().outlet;
    const int oy = f.picture.given ? f.picture.y : (f.state.size() > 1 ? f.state[1].outlet : ox);
    // One outlet for both axes turns the picture into a return map, each value drawn against the
    // one before it.
    const bool delay = ox == oy;
    std::vector<double> xs, ys;
    double last = NAN;
    for (long n = 0; n < transient + points; ++n) {
        if ((n & 0xffff) == 0xffff) poll_stop();
        orbit->bang();
        const double x = orbit->values()[static_cast<std::size_t>(ox)];
        const double y = orbit->values()[static_cast<std::size_t>(oy)];
        // last is NaN before the first bang, so without a transient the first value only serves as
        // the x of the second. With a transient, its final value is the first x.
        if (n >= transient && (!delay || !std::isnan(last))) {
            xs.push_back(delay ? last : x);
            ys.push_back(delay ? x : y);
        }
        last = x;
    }
    // Values that are not finite are ignored. The margin is 5% of the span on each side, so 0 to 2
    // becomes -0.1 to 2.1; with no finite value the range is a sliver around 0.
    auto range = [](const std::vector<double>& v, double& lo, double& hi) {
        lo = hi = 0;
        bool any = false;
        for (double e : v)
            if (std::isfinite(e)) {
                lo = any ? std::min(lo, e) : e;
                hi = any ? std::max(hi, e) : e;
                any = true;
            }
        const double pad = (hi - lo) * 0.05 + 1e-12;
        lo -= pad;
        hi += pad;
    };
    double x0, x1, y0, y1;
    range(xs, x0, x1);
    range(ys, y0, y1);
    auto label = [&](int outlet) { return f.outlets[static_cast<std::size_t>(outlet)].label; };
    Figure fig(700, 700, Style::white, false);
    fig.set_view({x0, x1, delay ? label(ox) + "(n)" : label(ox)},
                 {y0, y1, delay ? label(ox) + "(n + 1)" : label(oy)});
    // The histogram takes the plot's size in pixels and the same ranges as the view, which keeps
    // the picture in line with the axes.
    Histogram h(fig.plot_width(), fig.plot_height(), x0, x1, y0, y1);
    for (std::size_t k = 0; k < xs.size(); ++k) h.add(xs[k], ys[k]);
    fig.image(h.tone(ColourMap(ColourMap::dark_on_white), fig.background()));
    std::string title = setup.cls;
    // The title equals the class name only until the first message is added, so a colon comes
    // first and commas after.
    for (const std::string& m : setup.messages) title += (title == setup.cls ? ": " : ", ") + m;
    fig.finish(title);
    return fig.write(file, error);
}

}  // namespace vt::explore
