#include "voice.h"

#include <cmath>
#include <cstdio>

namespace vt::audio {

float sample_of(double v) {
    // Pd's signal objects treat a float as garbage, and its recorders store
    // 0, when its magnitude is at least 2^65 or below 2^-63 (denormals
    // included); the samples follow the same rule.
    if (!(std::fabs(v) < 0x1p65)) return 0.0f;  // NaN and infinities too
    const float f = static_cast<float>(v);
    return std::fabs(f) < 0x1p-63f || std::fabs(f) >= 0x1p65f ? 0.0f : f;
}

namespace {

bool usable(double v) { return std::isfinite(v) && std::fabs(v) < 0x1.ffffffp127; }

}  // namespace

Voice::Voice(int outlets, Driver driver, std::string name)
    : driver_(driver),
      name_(std::move(name)),
      history_(static_cast<std::size_t>(outlets > 0 ? outlets : 0), std::array<double, 4>{}),
      sent_(history_.size(), 0.0) {}

void Voice::receive(int outlet, double value) {
    if (stepping_ && outlet >= 0 && static_cast<std::size_t>(outlet) < sent_.size())
        sent_[static_cast<std::size_t>(outlet)] = value;
}

// One bang: the values it sends become the latest of each outlet's history.
// An outlet that sends nothing repeats its latest value. The first values,
// and the first usable ones after unusable ones, fill the whole history, so
// that interpolation starts flat instead of from zeros or NaN.
void Voice::step() {
    for (std::size_t j = 0; j < history_.size(); ++j) sent_[j] = history_[j][3];
    stepping_ = true;
    driver_.bang(driver_.context);
    stepping_ = false;
    bool all_usable = true;
    for (std::size_t j = 0; j < history_.size(); ++j) {
        std::array<double, 4>& h = history_[j];
        const double v = sent_[j];
        if (!started_ || (usable(v) && !usable(h[3])))
            h = {v, v, v, v};
        else
            h = {h[1], h[2], h[3], v};
        all_usable = all_usable && usable(v);
    }
    started_ = true;
    if (!all_usable && !blown_ && driver_.post) {
        const std::string line =
            name_ + ": the orbit blew up (a value is not a finite float): sending 0 until set or reset gives a finite state";
        driver_.post(driver_.context, line.c_str());
    }
    blown_ = !all_usable;
}

// t in [0, 1): how far the phase is through the current step period.
// h[3] is the latest value, h[0] the oldest.
double Voice::value(const std::array<double, 4>& h, double t) const {
    switch (interp_) {
    case Interp::none: return h[3];
    case Interp::linear: return h[2] + (h[3] - h[2]) * t;
    case Interp::cubic: {
        // Catmull-Rom from h[1] to h[2], its tangents from h[0] and h[3].
        const double c1 = h[2] - h[0];
        const double c2 = ((2.0 * h[0] - 5.0 * h[1]) + 4.0 * h[2]) - h[3];
        const double c3 = 3.0 * (h[1] - h[2]) + (h[3] - h[0]);
        return h[1] + (0.5 * t) * (c1 + t * (c2 + t * c3));
    }
    }
    return h[3];
}

void Voice::process(int n, const float* freq, float freq_value, double samplerate, float* const* out) {
    const std::size_t outlets = history_.size();
    for (int k = 0; k < n; ++k) {
        const double f = freq ? freq[k] : freq_value;  // read before any output overwrites it
        while (phase_ >= 1) {
            phase_ -= 1;
            step();
        }
        for (std::size_t j = 0; j < outlets; ++j) out[j][k] = sample_of(value(history_[j], phase_));
        const double increment = f / samplerate;
        if (increment > 0) phase_ += increment < max_steps ? increment : max_steps;
    }
}

}  // namespace vt::audio
