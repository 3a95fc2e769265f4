#include "voice.h"

#include <algorithm>
#include <cfloat>

namespace vt::audio {

namespace {

// Finite and rounds to a finite float (false for NaN too).
inline bool usable(double v) { return rounds_to_finite(static_cast<float>(v)); }

// Whether n values are all usable, in a loop the compiler vectorizes.
bool all_usable(const double* v, int n) {
    unsigned bad = 0;
    for (int i = 0; i < n; ++i) bad |= usable(v[i]) ? 0u : 1u;
    return bad == 0;
}

// Whether n values are all the same (false for NaN).
bool all_equal(const float* v, int n) {
    unsigned other = 0;
    for (int i = 0; i < n; ++i) other |= v[i] == v[0] ? 0u : 1u;
    return other == 0;
}

// The sample formulas; t in [0, 1) is how far the phase is through the
// current step period, h[0] the latest value, h[-3] the oldest:
//   none    h[0]
//   linear  h[-1] + (h[0] - h[-1]) t
//   cubic   h[-2] + (t / 2) (c1 + t (c2 + t c3)), Catmull-Rom from h[-2]
//           to h[-1], with c1 = h[-1] - h[-3], c2 = 2 h[-3] - 5 h[-2] +
//           4 h[-1] - h[0], c3 = 3 (h[-2] - h[-1]) + h[0] - h[-3]
//           (grouped as written below)
// At t = 0 the formula gives h[-I] whenever the four values are usable
// (each coefficient is finite, and a zero is added: -0 and +0 both give
// the sample 0).
template <Interp I>
inline double value_at(const double* h, double t) {
    if constexpr (I == Interp::none) {
        return h[0];
    } else if constexpr (I == Interp::linear) {
        const double c1 = h[0] - h[-1];
        return h[-1] + c1 * t;
    } else {
        const double h0 = h[-3], h1 = h[-2], h2 = h[-1], h3 = h[0];
        const double c1 = h2 - h0;
        const double c2 = ((2.0 * h0 - 5.0 * h1) + 4.0 * h2) - h3;
        const double c3 = 3.0 * (h1 - h2) + (h3 - h0);
        return h1 + (0.5 * t) * (c1 + t * (c2 + t * c3));
    }
}

}  // namespace

std::string blew_up_line(std::string_view name) {
    return std::string(name) +
           ": the orbit blew up (a value is not a finite float): sending 0 until set or reset gives a finite "
           "state";
}

bool is_signal_message(std::string_view selector) { return selector == "freq" || selector == "interp"; }

float freq_of(double hz) {
    return std::fabs(hz) > FLT_MAX && std::isfinite(hz) ? std::copysign(INFINITY, static_cast<float>(hz))
                                                        : static_cast<float>(hz);
}

bool interp_of(std::string_view word, Interp& out) {
    static const char* const names[] = {"none", "linear", "cubic"};
    static const char* const numbers[] = {"0", "1", "2"};
    for (int k = 0; k < 3; ++k)
        if (word == names[k] || word == numbers[k]) {
            out = static_cast<Interp>(k);
            return true;
        }
    return false;
}

Interp interp_input(float v) { return v >= 2 ? Interp::cubic : v >= 1 ? Interp::linear : Interp::none; }

Voice::Voice(int outlets, std::string name, Post post)
    : post_(post),
      blew_up_line_(blew_up_line(name)),
      count_(static_cast<std::size_t>(outlets > 0 ? outlets : 0)),
      rows_(count_ * (history + capacity), 0.0),
      steps_(count_),
      cursor_(count_),
      sent_(count_, 0.0),
      latest_(capacity),
      t_(capacity) {
    for (std::size_t j = 0; j < count_; ++j) steps_[j] = row(j) + history;
}

embed::Sink Voice::attach(Object* instance, Bang bang, Block block) {
    instance_ = instance;
    bang_ = bang ? bang : no_bang;
    block_ = block;
    return {this, on_float, on_int};
}

bool Voice::message(std::string_view selector, const Atom* atoms, std::size_t count, std::string& error) {
    const bool freq = selector == "freq";
    const int type = count > 0 ? static_cast<int>(atom_type(&atoms[0])) : static_cast<int>(ATOM_NONE);
    double v = 0;
    if (type == ATOM_INT)
        v = atom_int(&atoms[0]);
    else if (type == ATOM_FLOAT)
        v = atom_float(&atoms[0]);
    if (freq && (type == ATOM_INT || type == ATOM_FLOAT)) {
        freq_ = static_cast<float>(v);
        return true;
    }
    if (!freq && (type == ATOM_INT || type == ATOM_FLOAT) && (v == 0 || v == 1 || v == 2)) {
        interp_ = static_cast<Interp>(static_cast<int>(v));
        return true;
    }
    error = freq ? freq_refusal : selector == "interp" ? interp_refusal : std::string(selector) + " is not freq or interp";
    return false;
}

void Voice::blew_up() const {
    if (post_.line) post_.line(post_.context, blew_up_line_.c_str());
}

// The values of so many steps into the rows, after the history: through
// the block path, or a bang each; with samples, the block path also makes
// each value's sample there. Returns whether every value is usable. An
// outlet that sends nothing in a bang repeats its latest value (sent_ holds
// it).
bool Voice::make_steps(int steps, float* const* samples) {
    steps_made_ += static_cast<std::uint64_t>(steps);
    if (block_) return block_(instance_, steps, steps_.data(), samples);
    for (int i = 0; i < steps; ++i) {
        stepping_ = true;
        bang_(instance_);
        stepping_ = false;
        for (std::size_t j = 0; j < count_; ++j) steps_[j][i] = sent_[j];
    }
    bool every = true;
    for (std::size_t j = 0; j < count_; ++j) every &= all_usable(steps_[j], steps);
    return every;
}

// Samples from..from+n of a chunk, the formula over each row as it stands,
// where every value of the chunk and of the history is usable.
template <Interp I>
void Voice::samples(int from, int n, float* const* out, std::size_t stride) {
    for (std::size_t j = 0; j < count_; ++j) {
        const double* r = row(j);
        float* o = out[j] + static_cast<std::size_t>(from) * stride;
        for (int k = 0; k < n; ++k)
            o[static_cast<std::size_t>(k) * stride] = sample_of(value_at<I>(r + latest_[k], t_[k]));
    }
}

// The same where each sample is one step made at its start (phase 1, an
// increment of 1): t is 0 throughout, and sample k is the value I steps
// before step k's.
template <Interp I>
void Voice::one_step_each(int from, int n, float* const* out, std::size_t stride) {
    constexpr int lag = static_cast<int>(I);
    for (std::size_t j = 0; j < count_; ++j) {
        const double* s = steps_[j] - lag;
        float* o = out[j] + static_cast<std::size_t>(from) * stride;
        if (stride == 1)
            for (int k = 0; k < n; ++k) o[k] = sample_of(s[k]);
        else
            for (int k = 0; k < n; ++k) o[static_cast<std::size_t>(k) * stride] = sample_of(s[k]);
    }
}

// The general case: a step whose values are not all usable posts one line
// when the step before had usable values (a blow-up), and in each outlet's
// history the first value, and the first usable one after an unusable one,
// fill the whole history, so that interpolation starts flat instead of from
// zeros or NaN.
template <Interp I>
void Voice::samples_with_blow_ups(int from, int n, int steps, float* const* out, std::size_t stride) {
    for (int i = 0; i < steps; ++i) {
        bool all_usable = true;
        for (std::size_t j = 0; j < count_; ++j) all_usable &= usable(steps_[j][i]);
        if (!all_usable && !blown_) blew_up();
        blown_ = !all_usable;
    }
    for (std::size_t j = 0; j < count_; ++j) {
        double* r = row(j);
        double h[history] = {r[0], r[1], r[2], r[3]};
        bool started = started_;
        int e = history;  // the next value of the row to take in
        float* o = out[j] + static_cast<std::size_t>(from) * stride;
        for (int k = 0; k < n; ++k) {
            for (; e <= latest_[k]; ++e) {
                const double v = r[e];
                if (!started || (usable(v) && !usable(h[3]))) {
                    h[0] = h[1] = h[2] = h[3] = v;
                } else {
                    h[0] = h[1];
                    h[1] = h[2];
                    h[2] = h[3];
                    h[3] = v;
                }
                started = true;
            }
            o[static_cast<std::size_t>(k) * stride] = sample_of(value_at<I>(h + 3, t_[k]));
        }
        std::copy(h, h + history, r);
    }
    if (steps > 0) started_ = true;
}

// A phase accumulator, starting at 1: at each sample, while the phase is at
// least 1 it takes 1 off and steps; then the sample; then it adds freq /
// samplerate (at most max_steps; nothing for 0, a negative frequency or
// NaN). The steps of a chunk of samples are planned first and made at once.
template <Interp I>
void Voice::run(int n, const float* freq, double samplerate, float* const* out, std::size_t stride) {
    double phase = phase_;
    for (int from = 0; from < n;) {
        const int most = std::min(n - from, capacity);
        // A signal that holds one value through the chunk (a Pd inlet
        // without a signal) is that constant: the same increments.
        const float* f = freq && !all_equal(freq + from, most) ? freq + from : nullptr;
        const double constant = static_cast<double>(f || !freq ? freq_ : freq[from]) / samplerate;
        int k = 0, steps = 0;
        bool fast;
        if (!f && constant == 1 && phase == 1) {
            // The phase goes to 0 and back to 1 at each sample.
            steps = k = most;
            if (I == Interp::none && stride == 1 && block_ && started_ && !blown_) {
                // Sample k is step k's value: the block path makes it, and
                // keeps the values of the last steps only (the history),
                // unless one is not usable.
                for (std::size_t j = 0; j < count_; ++j) cursor_[j] = out[j] + from;
                fast = make_steps(steps, cursor_.data());
            } else {
                fast = make_steps(steps) && started_ && !blown_;
                if (fast) one_step_each<I>(from, k, out, stride);
            }
            if (!fast)
                for (int s = 0; s < k; ++s) {
                    latest_[static_cast<std::size_t>(s)] = history + s;
                    t_[static_cast<std::size_t>(s)] = 0;
                }
        } else {
            for (; k < most; ++k) {
                // Read before any output overwrites it.
                const double increment = f ? static_cast<double>(f[k]) / samplerate : constant;
                int c = 0;
                double p = phase;
                while (p >= 1) {
                    p -= 1;
                    ++c;
                }
                if (steps + c > capacity) break;
                steps += c;
                latest_[static_cast<std::size_t>(k)] = history + steps - 1;
                t_[static_cast<std::size_t>(k)] = p;
                phase = p;
                if (increment > 0) phase += increment < max_steps ? increment : max_steps;
            }
            fast = make_steps(steps) && started_ && !blown_;
            if (fast) samples<I>(from, k, out, stride);
        }
        if (fast) {
            // The last four values of each row are the next chunk's history.
            for (std::size_t j = 0; j < count_ && steps > 0; ++j) {
                double* r = row(j);
                std::copy(r + steps, r + steps + history, r);
            }
        } else {
            samples_with_blow_ups<I>(from, k, steps, out, stride);
        }
        from += k;
    }
    phase_ = phase;
}

void Voice::process(int n, const float* freq, double samplerate, float* const* out, int stride) {
    const std::size_t s = static_cast<std::size_t>(stride);
    switch (interp_) {
    case Interp::none: run<Interp::none>(n, freq, samplerate, out, s); break;
    case Interp::linear: run<Interp::linear>(n, freq, samplerate, out, s); break;
    case Interp::cubic: run<Interp::cubic>(n, freq, samplerate, out, s); break;
    }
}

}  // namespace vt::audio
