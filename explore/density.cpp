/*
 * Counts points into a grid of bins and turns the counts into pixels. A histogram defers the raise
 * of one bin, so reads and merges settle it first. A tone curve, built from a set of counts, gives
 * a count the position that a colour map turns into a pixel, and picks the counts that label the
 * colour bar. The rest serves the picture around this: the extent of the points with its margin,
 * box reduction and scaling by repeated pixels.
 */
#include "density.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace vt::explore {

const std::vector<std::string>& tone_names() {
    static const std::vector<std::string> names = {"log", "linear", "sqrt", "eq"};
    return names;
}

bool tone_named(const std::string& name, Tone& out, std::string& error) {
    const std::vector<std::string>& names = tone_names();
    for (std::size_t k = 0; k < names.size(); ++k)
        if (name == names[k]) {
            // The index is cast straight to Tone, so tone_names() must keep the enum's order; the
            // message below spells the names out and has to follow them.
            out = static_cast<Tone>(k);
            return true;
        }
    error = "no tone curve \"" + name + "\" (there are log, linear, sqrt and eq)";
    return false;
}

ToneCurve::ToneCurve(Tone tone, double gamma, const std::vector<std::uint32_t>& counts)
    : tone_(tone), gamma_(gamma) {
    for (std::uint32_t c : counts) most_ = std::max(most_, c);
    // With a largest count of 1, log would give 0 to divide by; scale_ then stays 0 and at()
    // returns 1 before using it.
    if (most_ > 1)
        scale_ = tone == Tone::log ? 1 / std::log(static_cast<double>(most_)) : 1 / static_cast<double>(most_);
    if (tone == Tone::eq) {
        for (std::uint32_t c : counts)
            if (c) lit_.push_back(c);
        std::sort(lit_.begin(), lit_.end());
    }
}

// For lit bins of 1, 1, 2 and 5, a count of 1 ranks 2/4 and a count of 5 ranks 1. at() returns
// early unless the largest count is above 1, so lit_ is not empty here.
double ToneCurve::rank(std::uint32_t count) const {
    const auto up = std::upper_bound(lit_.begin(), lit_.end(), count);
    return static_cast<double>(up - lit_.begin()) / static_cast<double>(lit_.size());
}

std::vector<std::uint32_t> ToneCurve::ticks(int target) const {
    std::vector<std::uint32_t> out;
    if (most_ == 0) return out;
    // Candidates may round to the same count or pass the largest; push keeps those from 1 to most_
    // that rise, so the ticks come in order without repeats.
    auto push = [&](double v) {
        const std::uint32_t c = static_cast<std::uint32_t>(std::llround(v));
        if (c >= 1 && c <= most_ && (out.empty() || c > out.back())) out.push_back(c);
    };
    if (tone_ == Tone::eq) {
        // The counts at even steps through the lit bins.
        for (int k = 0; k <= target; ++k)
            push(lit_[static_cast<std::size_t>(static_cast<double>(lit_.size() - 1) * k / target)]);
        return out;
    }
    if (tone_ == Tone::log) {
        // Powers of ten; with 1, 2 and 5 of each when they are few.
        const bool fine = most_ < 1000;
        for (double p = 1; p <= most_; p *= 10)
            for (double m : {1.0, 2.0, 5.0})
                if (m == 1 || fine) push(p * m);
        return out;
    }
    // 1, then steps of 1, 2 or 5 times a power of ten.
    push(1);
    const double raw = static_cast<double>(most_) / std::max(target, 1);
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    double step = mag;
    // Takes the first step at or above raw, which keeps the ticks to about target: 950 with a
    // target of 5 has raw 190 and mag 100, so step 200 and ticks 1, 200, 400, 600 and 800.
    for (double f : {1.0, 2.0, 5.0, 10.0})
        if (f * mag >= raw) {
            step = f * mag;
            break;
        }
    for (double v = step; v <= most_; v += step) push(v);
    return out;
}

std::string count_label(std::uint64_t count) {
    if (count < 100000) return std::to_string(count);
    int e = 0;
    double m = static_cast<double>(count);
    while (m >= 10) m /= 10, ++e;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2g", m);
    std::string s = buf;
    // Rounding to two digits can carry: 9960000 leaves m at 9.96, printed as 10, which becomes
    // 1e7.
    if (s == "10") s = "1", ++e;
    return s + "e" + std::to_string(e);
}

Histogram::Histogram(int w, int h, double x0, double x1, double y0, double y1)
    : w_(w),
      h_(h),
      x0_(x0),
      y1_(y1),
      sx_(w / (x1 - x0)),
      sy_(h / (y1 - y0)),
      counts_(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) + 1, 0),
      pending_(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {}

// Raises the bin add() left pending and clears the spare one, which drawn() and tone() need at 0
// because they run over the whole vector. Const readers write here through mutable members, so one
// histogram must not be read from two threads at once.
void Histogram::settle() const {
    const std::size_t spare = counts_.size() - 1;
    if (pending_ != spare) {
        ++counts_[pending_];
        pending_ = spare;
    }
    counts_[spare] = 0;
}

std::vector<std::uint32_t> Histogram::counts() const {
    settle();
    return std::vector<std::uint32_t>(counts_.begin(), counts_.end() - 1);
}

// n must not exceed run_max, the size of bins. With 4 x 2 bins over 0 to 4 and 0 to 2, the point
// (1.5, 0.5) has fx and fy 1.5, so bin 1 * 4 + 1 = 5; a point off the picture takes the spare bin,
// 8.
void Histogram::add_run(const double* xs, const double* ys, int n) {
    const std::size_t spare = counts_.size() - 1;
    if (pending_ != spare) {
        ++counts_[pending_];
        pending_ = spare;
    }
    std::uint32_t bins[run_max];
    const double w = w_, h = h_;
    int lit = 0;
    for (int k = 0; k < n; ++k) {
        const double fx = (xs[k] - x0_) * sx_, fy = (y1_ - ys[k]) * sy_;
        const bool in = fx >= 0 && fx < w && fy >= 0 && fy < h;
        // Converted only within the picture: a NaN or a huge value goes to the spare bin.
        const double cx = in ? fx : 0, cy = in ? fy : 0;
        const std::uint32_t bin = static_cast<std::uint32_t>(static_cast<int>(cy)) * static_cast<std::uint32_t>(w_) +
                                  static_cast<std::uint32_t>(static_cast<int>(cx));
        bins[k] = in ? bin : static_cast<std::uint32_t>(spare);
        lit += in;
    }
    for (int k = 0; k < n; ++k) ++counts_[bins[k]];
    // A second pass, run just when some points missed, sorts them into outside and invalid. Its
    // test must match the one above, or points would be tallied twice or not at all.
    if (lit < n) {
        counts_[spare] = 0;
        for (int k = 0; k < n; ++k) {
            const double fx = (xs[k] - x0_) * sx_, fy = (y1_ - ys[k]) * sy_;
            if (fx >= 0 && fx < w && fy >= 0 && fy < h) continue;
            if (std::isfinite(xs[k]) && std::isfinite(ys[k]))
                ++outside_;
            else
                ++invalid_;
        }
    }
}

void Histogram::merge(const Histogram& other) {
    settle();
    other.settle();
    // Bins are added by index, so both histograms must have the same size and bounds; the loop
    // stops before the spare bin.
    for (std::size_t k = 0; k + 1 < counts_.size(); ++k) counts_[k] += other.counts_[k];
    outside_ += other.outside_;
    invalid_ += other.invalid_;
}

void Histogram::place(int col, const Histogram& column) {
    settle();
    column.settle();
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
    // With a largest count of 100, a count of 10 lands at 0.5 and a count of 1 at 0, which is
    // still the map's lowest colour and not the background.
    const std::uint32_t most = counts_.empty() ? 0 : *std::max_element(counts_.begin(), counts_.end());
    const double scale = most > 1 ? 1 / std::log(static_cast<double>(most)) : 0;
    std::vector<std::uint32_t> pixels(counts_.size() - 1, background.argb());
    for (std::size_t k = 0; k < pixels.size(); ++k)
        if (counts_[k])
            pixels[k] = most > 1 ? map.at(std::log(static_cast<double>(counts_[k])) * scale) : map.at(1);
    return pixels;
}

std::vector<std::uint32_t> Histogram::tone(const ColourMap& map, Colour background, const ToneCurve& curve) const {
    settle();
    std::vector<std::uint32_t> pixels(counts_.size() - 1, background.argb());
    for (std::size_t k = 0; k < pixels.size(); ++k)
        if (counts_[k]) pixels[k] = map.at(curve.at(counts_[k]));
    return pixels;
}

namespace {

// sRGB bytes to linear light and back, as the sRGB standard has them.
const std::array<double, 256>& linear_of_byte() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t;
        for (int k = 0; k < 256; ++k) {
            const double v = k / 255.0;
            t[static_cast<std::size_t>(k)] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

std::uint32_t byte_of_linear(double v) {
    const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return static_cast<std::uint32_t>(std::lround(std::clamp(e, 0.0, 1.0) * 255));
}

}  // namespace

std::vector<std::uint32_t> reduce_box(const std::vector<std::uint32_t>& pixels, int w, int h, int k) {
    if (k <= 1) return pixels;
    const std::array<double, 256>& lin = linear_of_byte();
    const int ow = w / k, oh = h / k;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(ow) * static_cast<std::size_t>(oh));
    const double n = static_cast<double>(k) * k;
    for (int r = 0; r < oh; ++r)
        for (int c = 0; c < ow; ++c) {
            // The mean is taken in linear light to keep the brightness: half black and half white
            // gives 0.5, written back as 188, where a mean of the bytes would give 128.
            double sum[3] = {0, 0, 0};
            for (int dr = 0; dr < k; ++dr)
                for (int dc = 0; dc < k; ++dc) {
                    const std::uint32_t p = pixels[static_cast<std::size_t>(r * k + dr) * static_cast<std::size_t>(w) +
                                                   static_cast<std::size_t>(c * k + dc)];
                    sum[0] += lin[(p >> 16) & 255];
                    sum[1] += lin[(p >> 8) & 255];
                    sum[2] += lin[p & 255];
                }
            out[static_cast<std::size_t>(r) * static_cast<std::size_t>(ow) + static_cast<std::size_t>(c)] =
                0xff000000u | byte_of_linear(sum[0] / n) << 16 | byte_of_linear(sum[1] / n) << 8 |
                byte_of_linear(sum[2] / n);
        }
    return out;
}

void Extent::merge(const Extent& o) {
    if (!o.finite) return;
    x0 = std::fmin(x0, o.x0);
    x1 = std::fmax(x1, o.x1);
    y0 = std::fmin(y0, o.y0);
    y1 = std::fmax(y1, o.y1);
    finite += o.finite;
}

// Each axis is widened by itself: with a fraction of 0.05, 0 to 10 becomes -0.5 to 10.5, while the
// single value 20 becomes 18 to 22. An extent with no points has infinite bounds, fails the finite
// test and stays as it is.
void Extent::pad(double fraction) {
    auto widen = [fraction](double& lo, double& hi) {
        const double span = hi - lo;
        // A span a few units in the last place wide is a point: a margin of
        // it would be lost to rounding.
        const bool point = !(span > 1e-12 * std::fmax(std::fabs(lo), std::fabs(hi)));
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
        // The product is taken in long long so that it cannot overflow int. Rounding down keeps sr
        // below h: 2 rows scaled to 5 are read as 0, 0, 0, 1, 1.
        const int sr = static_cast<int>(static_cast<long long>(r) * h / height);
        for (int c = 0; c < width; ++c)
            out[static_cast<std::size_t>(r) * width + c] =
                pixels[static_cast<std::size_t>(sr) * w +
                       static_cast<std::size_t>(static_cast<long long>(c) * w / width)];
    }
    return out;
}

}  // namespace vt::explore
