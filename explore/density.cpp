/*
 * Counts points in a grid of cells, turns the counts into pixels, and keeps and pads the bounds of
 * a set of points. A histogram may hold one point back in pending_, so the methods here that read
 * or combine counts call settle first. Histograms filled apart can be added cell by cell with
 * merge, or set side by side with place, before tone colours the sum.
 */
#include "density.h"

#include <algorithm>

namespace vt::explore {

// The scales are cells per unit: 100 columns over -2 to 2 give 25, so neither range may be empty.
// counts_ has one spare cell past the grid, where pending_ rests when no point waits.
Histogram::Histogram(int w, int h, double x0, double x1, double y0, double y1)
    : w_(w),
      h_(h),
      x0_(x0),
      y1_(y1),
      sx_(w / (x1 - x0)),
      sy_(h / (y1 - y0)),
      counts_(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) + 1, 0),
      pending_(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {}

void Histogram::settle() const {
    const std::size_t spare = counts_.size() - 1;
    if (pending_ != spare) {
        ++counts_[pending_];
        pending_ = spare;
    }
    // drawn and tone run over the whole of counts_, so the spare cell must be zero or it would be
    // taken for points.
    counts_[spare] = 0;
}

std::vector<std::uint32_t> Histogram::counts() const {
    settle();
    return std::vector<std::uint32_t>(counts_.begin(), counts_.end() - 1);
}

void Histogram::merge(const Histogram& other) {
    settle();
    other.settle();
    // Cells are matched by index, so both histograms need the same width and height.
    for (std::size_t k = 0; k + 1 < counts_.size(); ++k) counts_[k] += other.counts_[k];
    outside_ += other.outside_;
    invalid_ += other.invalid_;
}

void Histogram::place(int col, const Histogram& column) {
    settle();
    column.settle();
    // column is read as one cell wide, its entry r being row r; col must lie within this grid.
    for (int r = 0; r < h_ && r < column.h_; ++r)
        counts_[static_cast<std::size_t>(r) * w_ + col] += column.counts_[static_cast<std::size_t>(r)];
}

std::uint64_t Histogram::drawn() const {
    settle();
    std::uint64_t n = 0;
    for (std::uint32_t c : counts_) n += c;
    return n;
}

std::vector<std::uint32_t> Histogram::tone(const ColourMap& map, Colour background) const {
    settle();
    const std::uint32_t most = counts_.empty() ? 0 : *std::max_element(counts_.begin(), counts_.end());
    // Counts are coloured by logarithm: with a maximum of 100, a cell of 10 gets the middle of the
    // map and a cell of 1 its lowest colour. A maximum of 1 would divide by log 1, which is 0, so
    // then each hit cell gets the top colour.
    const double scale = most > 1 ? 1 / std::log(static_cast<double>(most)) : 0;
    std::vector<std::uint32_t> pixels(counts_.size() - 1, background.argb());
    for (std::size_t k = 0; k < pixels.size(); ++k)
        if (counts_[k])
            pixels[k] = most > 1 ? map.at(std::log(static_cast<double>(counts_[k])) * scale) : map.at(1);
    return pixels;
}

void Extent::merge(const Extent& o) {
    if (!o.finite) return;
    x0 = std::fmin(x0, o.x0);
    x1 = std::fmax(x1, o.x1);
    y0 = std::fmin(y0, o.y0);
    y1 = std::fmax(y1, o.y1);
    finite += o.finite;
}

void Extent::pad(double fraction) {
    auto widen = [fraction](double& lo, double& hi) {
        const double span = hi - lo;
        // A span a few units in the last place wide is a point: a margin of
        // it would be lost to rounding.
        const bool point = !(span > 1e-12 * std::fmax(std::fabs(lo), std::fabs(hi)));
        // A point at 20 is widened to 18 and 22, one at 0 to -0.5 and 0.5; a range of 0 to 10 with
        // fraction 0.05 grows by 0.5 each side.
        const double m = point ? std::fmax(std::fabs(lo) * 0.1, 0.5) : span * fraction;
        if (!std::isfinite(lo - m) || !std::isfinite(hi + m)) return;  // no margin past the doubles
        lo -= m;
        hi += m;
    };
    widen(x0, x1);
    widen(y0, y1);
}

std::vector<std::uint32_t> scale_nearest(const std::vector<std::uint32_t>& pixels, int w, int h, int width,
                                         int height) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int r = 0; r < height; ++r) {
        // Scaling 2 rows to 4 reads rows 0, 0, 1, 1. The product is taken in long long so that
        // large sizes do not overflow an int.
        const int sr = static_cast<int>(static_cast<long long>(r) * h / height);
        for (int c = 0; c < width; ++c)
            out[static_cast<std::size_t>(r) * width + c] =
                pixels[static_cast<std::size_t>(sr) * w +
                       static_cast<std::size_t>(static_cast<long long>(c) * w / width)];
    }
    return out;
}

}  // namespace vt::explore
