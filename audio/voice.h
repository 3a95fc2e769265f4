// An object at audio rate: a phase accumulator bangs the instance at an
// iteration frequency, and each sample sends the values the bangs sent,
// held or interpolated, as single-precision samples. Shared by the Pd signal
// objects, `vt render`, the SuperCollider UGens and the page, so that all
// send the same samples to the bit. It knows nothing of hosts: the driver
// bangs the instance and hands each value the instance sends to receive(),
// or the voice makes many steps at once through the instance's block path
// (plugin.h), with the same values.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "frame/frame.h"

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

// The sample of a value (frame.h): rounded once to single precision; 0 for
// NaN, infinities and any float of magnitude 2^65 or more or below 2^-63
// (denormals included), which Pd's own signal objects treat as garbage. The
// block path makes the same samples inside the object's loop.
using vt::sample_of;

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

    // From now on the voice makes its steps through the instance's block
    // path (embed::block_of(), ...) instead of the driver's bang; nullptr:
    // through the bang. Both send the same samples.
    void set_block(Object* instance, Block block) {
        instance_ = instance;
        block_ = block;
    }

    void set_interp(Interp i) { interp_ = i; }
    Interp interp() const { return interp_; }
    int outlets() const { return static_cast<int>(count_); }

    // n samples at the given rate. freq[k] is the iteration frequency at
    // sample k (freq == nullptr: the constant freq_value). Outlet j's sample
    // k goes to out[j][k * stride] (a stride of the channel count writes
    // interleaved frames); sample k may take the place of freq[k].
    void process(int n, const float* freq, float freq_value, double samplerate, float* const* out,
                 int stride = 1);

private:
    // The steps are made a chunk at a time, at most `capacity` steps and
    // samples. Each outlet has a row: its history, the last four values
    // (oldest first), then the values of the chunk's steps; the history of
    // the next chunk is the last four of the row.
    static constexpr int capacity = 256, history = block_history;
    double* row(std::size_t j) { return rows_.data() + j * (history + capacity); }
    bool make_steps(int steps, float* const* samples = nullptr);
    template <Interp I>
    void samples(int from, int n, float* const* out, std::size_t stride);
    template <Interp I>
    void one_step_each(int from, int n, float* const* out, std::size_t stride);
    template <Interp I>
    void samples_with_blow_ups(int from, int n, int steps, float* const* out, std::size_t stride);
    template <Interp I>
    void run(int n, const float* freq, float freq_value, double samplerate, float* const* out,
             std::size_t stride);
    [[gnu::cold, gnu::noinline]] void blew_up() const;

    Driver driver_;
    Object* instance_ = nullptr;
    Block block_ = nullptr;
    std::string blew_up_line_;  // made once, so that process() allocates nothing
    std::size_t count_;         // outlets
    Interp interp_ = Interp::none;
    double phase_ = 1;
    bool stepping_ = false, started_ = false, blown_ = false;
    std::vector<double> rows_;
    std::vector<double*> steps_;  // where each row's steps go
    std::vector<float*> cursor_;  // where a block path's samples go
    std::vector<double> sent_;    // this bang's values
    // Per sample of a chunk: the row index of the latest value, the phase.
    std::vector<int> latest_;
    std::vector<double> t_;
};

}  // namespace vt::audio
