// One instance at audio rate through our host and a voice: messages before
// the first sample and before given samples, a constant or a per-sample
// frequency, and the chosen outlets as interleaved frames. `vt render` and
// the Python module render through it, so that both make the same samples:
// each fills in a script, check() says what is wrong with it in the front
// end's own names and fills in the defaults, and render() makes the samples.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/voice.h"
#include "host/host.h"

namespace vt::audio {

// A message delivered before that sample is made. Messages are kept as text
// and parsed when delivered: a parsed message's transient symbols last only
// until the next parse. `freq f` and `interp n` set the signal, by the rule of
// voice.h; every other message goes to the instance.
struct Timed {
    long long sample;
    std::string text;
};

// What a front end calls the parts of a script in its errors: its options
// ("--samples") or its arguments ("samples").
struct Names {
    std::string samplerate, seconds, samples, at, outlets;
};

struct Script {
    host::ClassDef* cls = nullptr;
    std::vector<Atom> atoms;            // the creation arguments
    std::vector<std::string> messages;  // before the first sample
    // Value messages sent after `messages` with their numbers as full doubles.
    std::vector<std::pair<std::string, double>> values;
    std::vector<Timed> timed;    // before given samples; check() puts them in order
    std::optional<double> freq;  // Hz; check(): half the sample rate when not given
    std::vector<float> freq_signal;  // per sample, the last value holding past its end; empty: freq
    Interp interp = Interp::none;
    long long samplerate = 48000;
    std::optional<double> seconds;    // the length, one of the two; 10 seconds when neither
    std::optional<long long> samples;  // check(): the length in samples
    // The channels, the outlet of each in order; check(): every outlet when not given.
    std::optional<std::vector<int>> outlets;
    std::string voice = "vt";  // what starts the lines the voice posts on standard error
    Post post = {};            // where those lines go instead, when given (without the start)

    // Checks what the script means, against the limits of host/limits.h:
    // the rate, the length, the samples of the timed messages, the outlets
    // and the channels; tries every message on a scratch instance with the
    // console quiet; and fills in the frequency, the length and the outlets.
    // False with one line naming the part as `names` call it, as in
    // "--samples -4: not a count from 0 to 1099511627776" or "at 5 frob:
    // vt-henon: ...". Nothing is rendered before it has passed.
    bool check(const Names& names, std::string& error);
};

// Renders a checked script into sink(frames, n), n interleaved frames of the
// chosen outlets at a time, which the sink may change in place; false with
// the reason when a message is refused, or when the sink returns false.
bool render(const Script& s, const std::function<bool(float* frames, int n)>& sink, std::string& error);

}  // namespace vt::audio
