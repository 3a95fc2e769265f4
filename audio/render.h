// One instance at audio rate through our host and a voice: messages before
// the first sample and before given samples, a constant or a per-sample
// frequency, and the chosen outlets as interleaved frames. `vt render` and
// the Python module render through it, so that both make the same samples.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "audio/voice.h"
#include "host/host.h"

namespace vt::audio {

// A message delivered before that sample is made. Messages are kept as text
// and parsed when delivered: a parsed message's transient symbols last only
// until the next parse. `freq f` and `interp n` set the signal, as at the Pd
// object's inlet; every other message goes to the instance.
struct Timed {
    long long sample;
    std::string text;
};

struct Script {
    host::ClassDef* cls = nullptr;
    std::vector<Atom> atoms;            // the creation arguments
    std::vector<std::string> messages;  // before the first sample
    std::vector<Timed> timed;           // by sample, in order
    float freq = 0;
    std::vector<float> freq_signal;  // per sample, the last value holding past its end; empty: freq
    Interp interp = Interp::none;
    int samplerate = 48000;
    long long samples = 0;
    std::vector<int> outlets;  // the channels, in order
    // Value messages sent after `messages` with their numbers as full doubles.
    std::vector<std::pair<std::string, double>> values;
    std::string voice = "vt";  // what starts the lines the voice posts on standard error
};

// "none", "linear", "cubic" or 0, 1, 2.
bool interp_of(const std::string& s, Interp& out);

// Makes a scratch instance and sends it every message of the script, with
// the console quiet: false with the reason when one is refused (failed: the
// index of the timed message, -1 for the others). outlets: the instance's.
bool rehearse(const Script& s, int& outlets, int& failed, std::string& error);

// Renders the script into sink(frames, n), n interleaved frames of the
// chosen outlets at a time, which the sink may change in place; false with
// the reason when a message is refused, or when the sink returns false.
bool render(const Script& s, const std::function<bool(float* frames, int n)>& sink, std::string& error);

}  // namespace vt::audio
