// A 2-D histogram of integer counts over points and its log tone mapping,
// and the walks of an orbit that fill one: the points of a density picture,
// the values of a sweep's column. No cairo: the page draws with them too.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "draw.h"
#include "instance.h"

namespace vt::explore {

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
    // log(count) / log(largest count) (the top colour when every count is 1).
    std::vector<std::uint32_t> tone(const ColourMap& map, Colour background) const;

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

// The points of a density picture from one orbit: `transient` bangs, then
// `points` points of outlets ax against ay, each handed to add(x, y); ax ==
// ay gives an outlet's next value against its value (one bang more).
// count.bang() follows every bang. The class takes bang (the caller checks).
template <class Count, class Add>
void walk(Instance& inst, long long transient, long long points, int ax, int ay, Count& count, Add&& add) {
    for (long long k = 0; k < transient; ++k, count.bang()) inst.bang();
    const std::vector<double>& v = inst.values();
    if (ax == ay) {
        inst.bang();
        count.bang();
        double prev = v[static_cast<std::size_t>(ax)];
        for (long long k = 0; k < points; ++k, count.bang()) {
            inst.bang();
            const double next = v[static_cast<std::size_t>(ax)];
            add(prev, next);
            prev = next;
        }
    } else {
        for (long long k = 0; k < points; ++k, count.bang()) {
            inst.bang();
            add(v[static_cast<std::size_t>(ax)], v[static_cast<std::size_t>(ay)]);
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
};

// Scales an image of w x h pixels to width x height by repeating pixels.
std::vector<std::uint32_t> scale_nearest(const std::vector<std::uint32_t>& pixels, int w, int h, int width,
                                         int height);

}  // namespace vt::explore
