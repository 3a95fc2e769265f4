#include "voice.h"

#include <cmath>

namespace vt::audio {

namespace {

// Finite and rounds to a finite float (false for NaN too).
bool usable(double v) { return std::fabs(v) < 0x1.ffffffp127; }

}  // namespace

Voice::Voice(int outlets, Driver driver, std::string name)
    : driver_(driver),
      blew_up_line_(name +
                    ": the orbit blew up (a value is not a finite float): sending 0 until set or reset gives a "
                    "finite state"),
      count_(static_cast<std::size_t>(outlets > 0 ? outlets : 0)),
      ring_(4 * count_, 0.0),
      coefficients_(count_),
      sent_(count_, 0.0) {}

void Voice::set_interp(Interp i) {
    interp_ = i;
    stale_ = true;
}

// What the sample formulas (see run() below) need beyond the history,
// computed once a step, when a sample first needs them.
void Voice::coefficients() {
    for (std::size_t j = 0; j < count_; ++j) {
        const double h[4] = {this->h(j, 0), this->h(j, 1), this->h(j, 2), this->h(j, 3)};
        Coefficients& c = coefficients_[j];
        if (interp_ == Interp::linear) {
            c.c1 = h[3] - h[2];
        } else if (interp_ == Interp::cubic) {
            // Catmull-Rom from h[1] to h[2], its tangents from h[0] and h[3].
            c.c1 = h[2] - h[0];
            c.c2 = ((2.0 * h[0] - 5.0 * h[1]) + 4.0 * h[2]) - h[3];
            c.c3 = 3.0 * (h[1] - h[2]) + (h[3] - h[0]);
        }
    }
    stale_ = false;
}

// One bang: the values it sends become the latest of each outlet's history,
// in the slot of the oldest. An outlet that sends nothing repeats its
// latest value (sent_ holds it). The first values, and the first usable
// ones after unusable ones, fill the whole history, so that interpolation
// starts flat instead of from zeros or NaN.
inline void Voice::step() {
    stepping_ = true;
    driver_.bang(driver_.context);
    stepping_ = false;
    const std::size_t m = count_;
    const double* sent = sent_.data();
    double* next = slot(latest_ + 1);
    bool all_usable = true;
    if (started_ && !blown_) {
        // Every latest value is usable: the history just moves on.
        for (std::size_t j = 0; j < m; ++j) {
            next[j] = sent[j];
            all_usable &= usable(sent[j]);
        }
    } else {
        const double* latest = slot(latest_);
        for (std::size_t j = 0; j < m; ++j) {
            const double v = sent[j];
            if (!started_ || (usable(v) && !usable(latest[j])))
                for (std::size_t s = 0; s < 4; ++s) slot(s)[j] = v;
            else
                next[j] = v;
            all_usable &= usable(v);
        }
    }
    latest_ = (latest_ + 1) & 3;
    started_ = true;
    stale_ = true;
    if (!all_usable && !blown_) blew_up();
    blown_ = !all_usable;
}

void Voice::blew_up() const {
    if (driver_.post) driver_.post(driver_.context, blew_up_line_.c_str());
}

// The samples of one value per outlet at out[j][at].
inline void Voice::write(const double* values, float* const* out, std::size_t at, bool frames) const {
    if (frames) {
        float* to = out[0] + at;
        for (std::size_t j = 0; j < count_; ++j) to[j] = sample_of(values[j]);
    } else {
        for (std::size_t j = 0; j < count_; ++j) out[j][at] = sample_of(values[j]);
    }
}

// The sample formulas; t in [0, 1) is how far the phase is through the
// current step period, h[3] the latest value, h[0] the oldest:
//   none    h[3]
//   linear  h[2] + (h[3] - h[2]) t
//   cubic   h[1] + (t / 2) (c1 + t (c2 + t c3)), Catmull-Rom with
//           c1 = h[2] - h[0], c2 = 2 h[0] - 5 h[1] + 4 h[2] - h[3],
//           c3 = 3 (h[1] - h[2]) + h[3] - h[0]   (grouped as in coefficients())
// Samples from k on, while each is one step made at its start: phase 1
// and an increment of exactly 1 (the phase goes to 0 and back to 1). The
// step and the samples in one pass, without the formulas. Returns the first
// sample not made: n, one with another increment, or one whose step sent an
// unusable value (the step is made and blown_ is set; the formula makes
// that sample).
template <Interp I>
int Voice::steps_at_start(int k, int n, const float* freq, double samplerate, float* const* out,
                          std::size_t stride, bool frames) {
    const std::size_t m = count_;
    for (; k < n; ++k) {
        if (freq && static_cast<double>(freq[k]) / samplerate != 1) break;
        stepping_ = true;
        driver_.bang(driver_.context);
        stepping_ = false;
        const double* sent = sent_.data();
        double* next = slot(latest_ + 1);
        // Not blown, every value in the history is usable (below 2^128), so
        // each coefficient is finite and the formula at t = 0 adds a zero
        // to h[start]: the same sample (-0 and +0 both give 0).
        const double* from = slot(latest_ + 2 + start_of(I));  // h[start] once next is the latest
        const std::size_t at = static_cast<std::size_t>(k) * stride;
        bool all_usable = true;
        if (frames) {
            float* to = out[0] + at;
            for (std::size_t j = 0; j < m; ++j) {
                next[j] = sent[j];
                all_usable &= usable(sent[j]);
                to[j] = sample_of(from[j]);
            }
        } else {
            for (std::size_t j = 0; j < m; ++j) {
                next[j] = sent[j];
                all_usable &= usable(sent[j]);
                out[j][at] = sample_of(from[j]);
            }
        }
        latest_ = (latest_ + 1) & 3;
        stale_ = true;
        if (!all_usable) {
            blew_up();
            blown_ = true;
            break;
        }
    }
    return k;
}

template <Interp I>
void Voice::run(int n, const float* freq, float freq_value, double samplerate, float* const* out,
                std::size_t stride) {
    const std::size_t m = count_;
    const double constant = static_cast<double>(freq_value) / samplerate;
    // Interleaved frames: outlet j's samples start at out[0] + j.
    bool frames = stride == m;
    for (std::size_t j = 0; j < m && frames; ++j) frames = out[j] == out[0] + j;
    double phase = phase_;
    for (int k = 0; k < n; ++k) {
        // Read before any output overwrites it.
        const double increment = freq ? static_cast<double>(freq[k]) / samplerate : constant;
        if (phase == 1 && increment == 1 && started_ && !blown_) {
            k = steps_at_start<I>(k, n, freq, samplerate, out, stride, frames);
            if (!blown_) {
                --k;  // k is n or has another increment
                continue;
            }
            // Sample k's step is made and its increment is 1 as well.
            phase = 0;
        }
        while (phase >= 1) {
            phase -= 1;
            step();
        }
        const std::size_t at = static_cast<std::size_t>(k) * stride;
        if (I == Interp::none || (phase == 0 && !blown_)) {
            // At the start of a step, as in steps_at_start().
            write(slot(latest_ + 1 + start_of(I)), out, at, frames);
        } else {
            if (stale_) coefficients();
            for (std::size_t j = 0; j < m; ++j) {
                const Coefficients& c = coefficients_[j];
                double v;
                if constexpr (I == Interp::linear)
                    v = h(j, 2) + c.c1 * phase;
                else
                    v = h(j, 1) + (0.5 * phase) * (c.c1 + phase * (c.c2 + phase * c.c3));
                out[j][at] = sample_of(v);
            }
        }
        if (increment > 0) phase += increment < max_steps ? increment : max_steps;
    }
    phase_ = phase;
}

void Voice::process(int n, const float* freq, float freq_value, double samplerate, float* const* out,
                    int stride) {
    const std::size_t s = static_cast<std::size_t>(stride);
    switch (interp_) {
    case Interp::none: run<Interp::none>(n, freq, freq_value, samplerate, out, s); break;
    case Interp::linear: run<Interp::linear>(n, freq, freq_value, samplerate, out, s); break;
    case Interp::cubic: run<Interp::cubic>(n, freq, freq_value, samplerate, out, s); break;
    }
}

}  // namespace vt::audio
