// An object at audio rate: a phase accumulator bangs the instance at an
// iteration frequency, and each sample sends the values the bangs sent,
// held or interpolated, as single-precision samples. Shared by the Pd signal
// objects and `vt render`, so that both send the same samples to the bit.
// It knows nothing of hosts: the driver bangs the instance and hands each
// value the instance sends to receive().
#pragma once

#include <cmath>
#include <string>
#include <vector>

namespace vt::audio {

enum class Interp { none = 0, linear = 1, cubic = 2 };

// At most this many steps in one sample: a frequency above
// max_steps × samplerate steps as max_steps × samplerate.
constexpr int max_steps = 64;

struct Driver {
    void* context = nullptr;
    // Bangs the instance once; it sends its values (through receive), then steps.
    void (*bang)(void* context) = nullptr;
    // One console line.
    void (*post)(void* context, const char* line) = nullptr;
};

// The sample of a value: rounded once to single precision; 0 for NaN,
// infinities and any float of magnitude 2^65 or more or below 2^-63
// (denormals included), which Pd's own signal objects treat as garbage.
inline float sample_of(double v) {
    // Rounding is monotonic and 2^65 a float, so a double of 2^65 or more
    // rounds to one too (past the float range, to an infinity); NaN stays NaN.
    const float f = static_cast<float>(v);
    const float a = std::fabs(f);
    return a >= 0x1p-63f && a < 0x1p65f ? f : 0.0f;
}

class Voice {
public:
    // name: what console lines begin with ("vt-lorenz~").
    Voice(int outlets, Driver driver, std::string name);

    // A value the instance sends. Only values sent during a stepping bang
    // count; what a message makes it send (with `om` on) is not a step of
    // the signal and is left out.
    void receive(int outlet, double value) {
        if (stepping_ && static_cast<unsigned>(outlet) < count_)
            sent_[static_cast<std::size_t>(outlet)] = value;
    }

    void set_interp(Interp i);
    Interp interp() const { return interp_; }
    int outlets() const { return static_cast<int>(count_); }

    // n samples at the given rate. freq[k] is the iteration frequency at
    // sample k (freq == nullptr: the constant freq_value). Outlet j's sample
    // k goes to out[j][k * stride] (a stride of the channel count writes
    // interleaved frames); the outputs may share memory with freq.
    void process(int n, const float* freq, float freq_value, double samplerate, float* const* out,
                 int stride = 1);

private:
    // Each outlet's last four values are in a ring of four slots, a slot
    // holding one value per outlet: the latest in slot latest_, the oldest
    // in the slot after it.
    const double* slot(std::size_t s) const { return ring_.data() + (s & 3) * count_; }
    double* slot(std::size_t s) { return ring_.data() + (s & 3) * count_; }
    // Value i of outlet j's history, oldest first: h(j, 3) is the latest.
    double h(std::size_t j, std::size_t i) const { return slot(latest_ + 1 + i)[j]; }
    // The coefficients of the current interpolation over an outlet's history.
    struct Coefficients {
        double c1 = 0, c2 = 0, c3 = 0;
    };
    void step();
    [[gnu::cold, gnu::noinline]] void blew_up() const;
    void coefficients();
    void write(const double* values, float* const* out, std::size_t at, bool frames) const;
    // The history value the formula gives at t = 0.
    static constexpr std::size_t start_of(Interp i) {
        return i == Interp::none ? 3 : i == Interp::linear ? 2 : 1;
    }
    template <Interp I>
    int steps_at_start(int k, int n, const float* freq, double samplerate, float* const* out,
                       std::size_t stride, bool frames);
    template <Interp I>
    void run(int n, const float* freq, float freq_value, double samplerate, float* const* out,
             std::size_t stride);

    Driver driver_;
    std::string blew_up_line_;  // made once, so that process() allocates nothing
    std::size_t count_;  // outlets
    Interp interp_ = Interp::none;
    double phase_ = 1;
    std::size_t latest_ = 3;
    bool stepping_ = false, started_ = false, blown_ = false;
    bool stale_ = false;  // a step came after the coefficients were computed
    std::vector<double> ring_;
    std::vector<Coefficients> coefficients_;
    std::vector<double> sent_;  // this bang's values
};

}  // namespace vt::audio
