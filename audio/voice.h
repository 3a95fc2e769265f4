// An object at audio rate: a phase accumulator bangs the instance at an
// iteration frequency, and each sample sends the values the bangs sent,
// held or interpolated, as single-precision samples. Shared by the Pd signal
// objects, `vt render`, the SuperCollider UGens, the page and the Python
// module, so that all send the same samples to the bit. It knows nothing of
// hosts: a host attaches the voice to an instance with the class's block
// path and bang handler, gives the instance the sink attach() hands back,
// and calls process() for samples; the voice makes many steps at once
// through the block path (plugin.h), or bangs the instance once a step and
// takes what it sends through the sink, with the same values.
//
// One rule for the signal's own settings, in every host: the messages
// `freq F` and `interp N` (message()), the frequency of a number
// (freq_of()), and an input that cannot refuse (interp_input()).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/frame.h"
#include "host/embed.h"

namespace vt::audio {

enum class Interp { none = 0, linear = 1, cubic = 2 };

// At most this many steps in one sample: a frequency above
// max_steps × samplerate steps as max_steps × samplerate.
constexpr int max_steps = 64;

// Where the voice's console lines go: the host's console, with the line.
struct Post {
    void* context = nullptr;
    void (*line)(void* context, const char* line) = nullptr;
};

// The bang handler of an instance's class: sends the values, then steps.
using Bang = void (*)(Object* instance);

// The one line a voice posts when its orbit blows up, for the voice of that
// name ("vt-lorenz~: the orbit blew up ...").
std::string blew_up_line(std::string_view name);

// ---- freq and interp: the one rule of every audio host ------------------------

// `freq F`: the iteration frequency, F a number of Hz as a float; 0, a
// negative frequency or NaN holds the output. `interp N`: the interpolation,
// N exactly 0 (none), 1 (linear) or 2 (cubic). Without its number, with a
// symbol, or with another N, the message is refused with one line (these
// texts) and changes nothing; atoms after the first are ignored.
inline constexpr const char* freq_refusal = "freq takes a number, the iteration frequency in Hz";
inline constexpr const char* interp_refusal = "interp takes 0 (none), 1 (linear) or 2 (cubic)";
bool is_signal_message(std::string_view selector);

// A frequency given as a double (an option, an argument) as the voice takes
// it: rounded to a float, and past the float range an infinity, as Pd's float.
float freq_of(double hz);
// "none", "linear", "cubic" or 0, 1, 2 (an option's word).
bool interp_of(std::string_view word, Interp& out);
// An input that cannot refuse (a UGen's, read once a block): 2 and above
// cubic, 1 up to 2 linear, anything else (NaN too) none.
Interp interp_input(float v);

// The sample of a value (frame.h): rounded once to single precision; 0 for
// NaN, infinities and any float of magnitude 2^65 or more or below 2^-63
// (denormals included), which Pd's own signal objects treat as garbage. The
// block path makes the same samples inside the object's loop.
using vt::sample_of;

class Voice {
public:
    // name: what console lines begin with ("vt-lorenz~").
    Voice(int outlets, std::string name, Post post = {});

    // Attaches the voice to an instance: from now on it steps it through
    // the block path (nullptr: none), or else through the bang handler
    // (nullptr: none, and no steps), and takes what the instance sends
    // through the sink returned, which the host gives the instance. Both
    // paths send the same samples.
    embed::Sink attach(Object* instance, Bang bang, Block block);

    // `freq F` or `interp N` (is_signal_message()), with our atoms: true
    // when taken, else false with one line (freq_refusal, interp_refusal).
    bool message(std::string_view selector, const Atom* atoms, std::size_t count, std::string& error);

    // The frequency process() uses where it has no signal.
    void set_freq(float hz) { freq_ = hz; }
    float freq() const { return freq_; }
    void set_interp(Interp i) { interp_ = i; }
    Interp interp() const { return interp_; }
    int outlets() const { return static_cast<int>(count_); }
    // The steps made so far, and the value outlet j sent at the latest of
    // them (meaningful once steps() > 0): where the orbit is, for a host
    // that saves it.
    std::uint64_t steps() const { return steps_made_; }
    double latest(int j) const {
        return rows_[static_cast<std::size_t>(j) * (history + capacity) + (history - 1)];
    }

    // n samples at the given rate. freq[k] is the iteration frequency at
    // sample k (freq == nullptr: freq() throughout). Outlet j's sample k
    // goes to out[j][k * stride] (a stride of the channel count writes
    // interleaved frames); sample k may take the place of freq[k].
    void process(int n, const float* freq, double samplerate, float* const* out, int stride = 1);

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
    void run(int n, const float* freq, double samplerate, float* const* out, std::size_t stride);
    [[gnu::cold, gnu::noinline]] void blew_up() const;
    // A value the instance sends. Only values sent during a stepping bang
    // count; what a message makes it send (with `om` on) is not a step of
    // the signal and is left out.
    void receive(int outlet, double value) {
        if (stepping_ && static_cast<unsigned>(outlet) < count_)
            sent_[static_cast<std::size_t>(outlet)] = value;
    }
    static void on_float(void* voice, Object*, int outlet, double value) {
        static_cast<Voice*>(voice)->receive(outlet, value);
    }
    static void on_int(void* voice, Object*, int outlet, std::int32_t value) {
        static_cast<Voice*>(voice)->receive(outlet, value);
    }
    static void no_bang(Object*) {}

    Post post_;
    Object* instance_ = nullptr;
    Bang bang_ = no_bang;
    Block block_ = nullptr;
    std::string blew_up_line_;  // made once, so that process() allocates nothing
    std::size_t count_;         // outlets
    Interp interp_ = Interp::none;
    float freq_ = 0;
    double phase_ = 1;
    std::uint64_t steps_made_ = 0;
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
