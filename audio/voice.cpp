#include "voice.h"

#include <cmath>

namespace vt::audio {

namespace {

// Finite and rounds to a finite float (false for NaN too).
bool usable(double v) { return std::fabs(v) < 0x1.ffffffp127; }

}  // namespace

Voice::Voice(int outlets, Driver driver, std::string name)
    : driver_(driver),
      name_(std::move(name)),
      outlets_(static_cast<std::size_t>(outlets > 0 ? outlets : 0)),
      sent_(outlets_.size(), 0.0) {}

void Voice::set_interp(Interp i) {
    interp_ = i;
    stale_ = true;
}

// What the sample formulas (see run() below) need beyond the history,
// computed once a step, when a sample first needs them.
inline void Voice::coefficients(Track& t) const {
    const std::array<double, 4> h{this->h(t, 0), this->h(t, 1), this->h(t, 2), this->h(t, 3)};
    if (interp_ == Interp::linear) {
        t.c1 = h[3] - h[2];
    } else if (interp_ == Interp::cubic) {
        // Catmull-Rom from h[1] to h[2], its tangents from h[0] and h[3].
        t.c1 = h[2] - h[0];
        t.c2 = ((2.0 * h[0] - 5.0 * h[1]) + 4.0 * h[2]) - h[3];
        t.c3 = 3.0 * (h[1] - h[2]) + (h[3] - h[0]);
    }
}

// One bang: the values it sends become the latest of each outlet's history,
// in the ring slot of the oldest. An outlet that sends nothing repeats its
// latest value (sent_ holds it). The first values, and the first usable
// ones after unusable ones, fill the whole history, so that interpolation
// starts flat instead of from zeros or NaN.
inline void Voice::step() {
    stepping_ = true;
    driver_.bang(driver_.context);
    stepping_ = false;
    const std::size_t next = (latest_ + 1) & 3;
    bool all_usable = true;
    if (started_ && !blown_) {
        // Every latest value is usable: the history just moves on.
        for (std::size_t j = 0; j < outlets_.size(); ++j) {
            const double v = sent_[j];
            outlets_[j].ring[next] = v;
            all_usable &= usable(v);
        }
    } else {
        for (std::size_t j = 0; j < outlets_.size(); ++j) {
            Track& t = outlets_[j];
            const double v = sent_[j];
            if (!started_ || (usable(v) && !usable(t.ring[latest_])))
                t.ring = {v, v, v, v};
            else
                t.ring[next] = v;
            all_usable &= usable(v);
        }
    }
    latest_ = next;
    started_ = true;
    stale_ = true;
    if (!all_usable && !blown_) blew_up();
    blown_ = !all_usable;
}

void Voice::blew_up() const {
    if (!driver_.post) return;
    const std::string line =
        name_ + ": the orbit blew up (a value is not a finite float): sending 0 until set or reset gives a finite state";
    driver_.post(driver_.context, line.c_str());
}

// The sample formulas; t in [0, 1) is how far the phase is through the
// current step period, h[3] the latest value, h[0] the oldest:
//   none    h[3]
//   linear  h[2] + (h[3] - h[2]) t
//   cubic   h[1] + (t / 2) (c1 + t (c2 + t c3)), Catmull-Rom with
//           c1 = h[2] - h[0], c2 = 2 h[0] - 5 h[1] + 4 h[2] - h[3],
//           c3 = 3 (h[1] - h[2]) + h[3] - h[0]   (grouped as in coefficients())
template <Interp I>
void Voice::run(int n, const float* freq, float freq_value, double samplerate, float* const* out, std::size_t stride) {
    const std::size_t outlets = outlets_.size();
    Track* tracks = outlets_.data();
    const double constant = static_cast<double>(freq_value) / samplerate;
    // The value the formula gives at t = 0.
    constexpr std::size_t start = I == Interp::none ? 3 : I == Interp::linear ? 2 : 1;
    double phase = phase_;
    for (int k = 0; k < n; ++k) {
        // Read before any output overwrites it.
        const double increment = freq ? static_cast<double>(freq[k]) / samplerate : constant;
        while (phase >= 1) {
            phase -= 1;
            step();
        }
        const std::size_t at = static_cast<std::size_t>(k) * stride;
        if (I == Interp::none || (phase == 0 && !blown_)) {
            // Not blown, every value in the history is usable (below 2^128),
            // so each coefficient is finite and the formula at t = 0 adds a
            // zero to h[start]: the same sample (-0 and +0 both give 0).
            const std::size_t slot = (latest_ + 1 + start) & 3;
            for (std::size_t j = 0; j < outlets; ++j) out[j][at] = sample_of(tracks[j].ring[slot]);
        } else {
            if (stale_) {
                for (std::size_t j = 0; j < outlets; ++j) coefficients(tracks[j]);
                stale_ = false;
            }
            for (std::size_t j = 0; j < outlets; ++j) {
                const Track& o = tracks[j];
                double v;
                if constexpr (I == Interp::linear)
                    v = h(o, 2) + o.c1 * phase;
                else
                    v = h(o, 1) + (0.5 * phase) * (o.c1 + phase * (o.c2 + phase * o.c3));
                out[j][at] = sample_of(v);
            }
        }
        if (increment > 0) phase += increment < max_steps ? increment : max_steps;
    }
    phase_ = phase;
}

void Voice::process(int n, const float* freq, float freq_value, double samplerate, float* const* out, int stride) {
    const std::size_t s = static_cast<std::size_t>(stride);
    switch (interp_) {
    case Interp::none: run<Interp::none>(n, freq, freq_value, samplerate, out, s); break;
    case Interp::linear: run<Interp::linear>(n, freq, freq_value, samplerate, out, s); break;
    case Interp::cubic: run<Interp::cubic>(n, freq, freq_value, samplerate, out, s); break;
    }
}

}  // namespace vt::audio
