// A 2-D histogram of integer counts over points and its log tone mapping,
// and the walks of an orbit that fill one: the points of a density picture,
// the values of a sweep's column. No cairo: the page draws with them too.
#pragma once

#include <cmath>
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "draw.h"
#include "instance.h"

namespace vt::explore {

// How counts become positions in a colour map: log(count) / log(largest)
// (log), count / largest (linear), its square root (sqrt), or the share of
// the lit bins that hold as many points or fewer (eq, histogram
// equalisation); then raised to 1 / gamma. The largest count takes the top
// colour, and every count does when the largest is 1.
enum class Tone { log, linear, sqrt, eq };
const std::vector<std::string>& tone_names();  // log, linear, sqrt, eq: in Tone's order
bool tone_named(const std::string& name, Tone& out, std::string& error);

class ToneCurve {
public:
    // Over the counts of a histogram (bins with none are left out).
    ToneCurve(Tone tone, double gamma, const std::vector<std::uint32_t>& counts);
    // The position of a count of 1 or more, 0 to 1.
    double at(std::uint32_t count) const {
        if (most_ <= 1) return 1;
        double t;
        switch (tone_) {
        case Tone::log: t = std::log(static_cast<double>(count)) * scale_; break;
        case Tone::linear: t = count * scale_; break;
        case Tone::sqrt: t = std::sqrt(count * scale_); break;
        default: t = rank(count); break;
        }
        return gamma_ == 1 ? t : std::pow(t, 1 / gamma_);
    }
    std::uint32_t most() const { return most_; }
    // Counts to label a colour bar with, about `target` of them, lowest first.
    std::vector<std::uint32_t> ticks(int target) const;

private:
    double rank(std::uint32_t count) const;
    Tone tone_;
    double gamma_;
    std::uint32_t most_ = 0;
    double scale_ = 0;
    std::vector<std::uint32_t> lit_;  // eq: the counts of the lit bins, sorted
};

// A count as a colour bar's label: 950, 12000, 2.5e6, 1e7.
std::string count_label(std::uint64_t count);

// Where points fall: w x h bins over [x0, x1) x (y0, y1], y upwards, so
// that row 0 is the top.
class Histogram {
public:
    Histogram(int w, int h, double x0, double x1, double y0, double y1);

    // The bin's count is raised at the next add (or read), after a prefetch:
    // the orbit's next step runs while its cache line comes in.
    void add(double x, double y) {
        const double fx = (x - x0_) * sx_, fy = (y1_ - y) * sy_;
        if (fx >= 0 && fx < w_ && fy >= 0 && fy < h_) [[likely]] {
            const std::size_t bin =
                static_cast<std::size_t>(static_cast<int>(fy)) * static_cast<std::size_t>(w_) +
                static_cast<std::size_t>(static_cast<int>(fx));
            __builtin_prefetch(&counts_[bin], 1);
            ++counts_[pending_];
            pending_ = bin;
        } else if (std::isfinite(x) && std::isfinite(y)) {
            ++outside_;
        } else {
            ++invalid_;
        }
    }
    // The points (xs[k], ys[k]) of a run, k < n (at most run_max): the same
    // counts as add() of each. The bins are found for the whole run first,
    // in a loop of plain arithmetic the compiler may do two or four at a
    // time, then raised.
    static constexpr int run_max = 64;
    void add_run(const double* xs, const double* ys, int n);
    // Counts of the same bins added: the order does not matter.
    void merge(const Histogram& other);
    // Adds a one-column histogram of the same height into column col.
    void place(int col, const Histogram& column);

    int width() const { return w_; }
    int height() const { return h_; }
    // The w x h counts, row by row.
    std::vector<std::uint32_t> counts() const;
    std::uint32_t at(int col, int row) const {
        settle();
        return counts_[static_cast<std::size_t>(row) * w_ + col];
    }
    std::uint64_t drawn() const;
    std::uint64_t outside() const { return outside_; }
    std::uint64_t invalid() const { return invalid_; }  // NaN or infinite

    // Pixels: the background where nothing fell, else the map at
    // log(count) / log(largest count) (the top colour when every count is 1),
    // or at the curve's position of the count.
    std::vector<std::uint32_t> tone(const ColourMap& map, Colour background) const;
    std::vector<std::uint32_t> tone(const ColourMap& map, Colour background, const ToneCurve& curve) const;

private:
    int w_, h_;
    double x0_, y1_, sx_, sy_;
    // One bin beyond the picture takes the first add's raise, so that add
    // needs no test; the counts settle when read.
    mutable std::vector<std::uint32_t> counts_;
    mutable std::size_t pending_;
    std::uint64_t outside_ = 0, invalid_ = 0;
    void settle() const;
};

// The extent of the finite points.
struct Extent {
    double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
    std::uint64_t finite = 0;
    void add(double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        x0 = std::fmin(x0, x);
        x1 = std::fmax(x1, x);
        y0 = std::fmin(y0, y);
        y1 = std::fmax(y1, y);
        ++finite;
    }
    void merge(const Extent& o);
    // Widened by a margin on each side (a point extent by a unit-sized one).
    void pad(double fraction);
};

// The points of one orbit in blocks: `transient` bangs, then `points`
// points of outlets ax against ay; ax == ay gives an outlet's next value
// against its value (one bang more). A class with a block path (plugin.h)
// steps a block at a time through it, which sends what its bangs would send
// and keeps the step in registers; any other bangs. Instance::values() is
// not kept up to date on the block path.
class OrbitWalk {
public:
    static constexpr int block = 8;  // at most Histogram::run_max
    OrbitWalk(Instance& inst, long long transient, long long points, int ax, int ay)
        : inst_(&inst),
          fn_(inst.cls().block),
          transient_(transient + (ax == ay ? 1 : 0)),
          points_(points),
          ax_(static_cast<std::size_t>(ax)),
          ay_(static_cast<std::size_t>(ay)),
          pairs_(ax == ay),
          buffer_(static_cast<std::size_t>(inst.outlets()) * block),
          rows_(static_cast<std::size_t>(inst.outlets())) {
        for (std::size_t j = 0; j < rows_.size(); ++j) rows_[j] = buffer_.data() + j * block;
    }
    bool done() const { return transient_ == 0 && points_ == 0; }
    // Up to a block of bangs, and add(xs, ys, n) for the n points among them
    // (x of point k in xs[k], y in ys[k]). The number of bangs made.
    template <class Add>
    int run(Add&& add) {
        if (transient_ > 0) {
            const int n = static_cast<int>(std::min<long long>(transient_, block));
            bangs(n);
            transient_ -= n;
            if (transient_ == 0 && pairs_) prev_ = rows_[ax_][n - 1];
            return n;
        }
        const int n = static_cast<int>(std::min<long long>(points_, block));
        bangs(n);
        points_ -= n;
        const double* values = rows_[ax_];
        if (pairs_) {
            // Each value against the one before.
            prevs_[0] = prev_;
            for (int k = 1; k < n; ++k) prevs_[static_cast<std::size_t>(k)] = values[k - 1];
            prev_ = values[n - 1];
            add(static_cast<const double*>(prevs_.data()), values, n);
        } else {
            add(values, static_cast<const double*>(rows_[ay_]), n);
        }
        return n;
    }

private:
    void bangs(int n) {
        if (fn_) {
            fn_(inst_->object(), n, rows_.data(), nullptr);
            return;
        }
        const std::vector<double>& v = inst_->values();
        for (int k = 0; k < n; ++k) {
            inst_->bang();
            for (std::size_t j = 0; j < rows_.size(); ++j) rows_[j][k] = v[j];
        }
    }
    Instance* inst_;
    Block fn_;
    long long transient_, points_;
    std::size_t ax_, ay_;
    bool pairs_;
    double prev_ = 0;
    std::vector<double> buffer_;
    std::vector<double*> rows_;
    std::array<double, block> prevs_{};
};

// add(x, y) for each point of a run: for OrbitWalk::run().
template <class Add>
auto each_point(Add&& add) {
    return [&add](const double* xs, const double* ys, int n) {
        for (int k = 0; k < n; ++k) add(xs[k], ys[k]);
    };
}

// The points of a density picture from one orbit, each handed to add(x, y)
// (OrbitWalk). count.bangs(n) follows every n bangs. The class takes bang
// (the caller checks).
template <class Count, class Add>
void walk(Instance& inst, long long transient, long long points, int ax, int ay, Count& count, Add&& add) {
    OrbitWalk w(inst, transient, points, ax, ay);
    auto points_of = each_point(add);
    while (!w.done()) count.bangs(w.run(points_of));
}

// Several orbits walked in turn a block at a time, so that the steps of one
// run while those of another wait on their arithmetic; the points of each
// are those walk() gives it, in runs (OrbitWalk::run()).
template <class Count, class Add>
void walk_together(std::vector<OrbitWalk>& walks, Count& count, Add&& add) {
    for (bool more = true; more;) {
        more = false;
        for (OrbitWalk& w : walks)
            if (!w.done()) {
                count.bangs(w.run(add));
                more = true;
            }
    }
}

// A sweep's column: `transient` bangs, then `points` values of the outlet,
// each handed to add(y).
template <class Count, class Add>
void walk_values(Instance& inst, long long transient, long long points, int outlet, Count& count, Add&& add) {
    for (long long k = 0; k < transient; ++k, count.bang()) inst.bang();
    const std::vector<double>& v = inst.values();
    for (long long k = 0; k < points; ++k, count.bang()) {
        inst.bang();
        add(v[static_cast<std::size_t>(outlet)]);
    }
}

// A count of bangs for the walks that keeps none.
struct NoCount {
    void bang() {}
    void bangs(std::uint64_t) {}
};

// An image of w x h pixels reduced k times in each direction (w and h
// multiples of k): each pixel the mean of its k x k pixels in linear light.
std::vector<std::uint32_t> reduce_box(const std::vector<std::uint32_t>& pixels, int w, int h, int k);

// Scales an image of w x h pixels to width x height by repeating pixels.
std::vector<std::uint32_t> scale_nearest(const std::vector<std::uint32_t>& pixels, int w, int h, int width,
                                         int height);

}  // namespace vt::explore
