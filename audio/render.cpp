/*
 * Turns a script into blocks of interleaved frames. Script::check() and render() share start(),
 * which builds the instance and its voice and sends the opening messages: check() runs it on a
 * scratch instance, render() on a fresh one. render() then alternates between sending the timed
 * messages that are due and letting the voice fill a block for the sink. It reads samples and
 * outlets untested and expects timed in order, so check() must have passed first.
 */
#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "audio/attach.h"
#include "host/limits.h"
#include "explore/work.h"
#include "host/number.h"

namespace vt::audio {
namespace {

// The destructor body runs before the members go, so the voice behind the instance's sink still
// exists while the instance is destroyed. The script must outlive the Run.
struct Run {
    explicit Run(const Script& s) : script(s) {}
    const Script& script;
    Object* instance = nullptr;
    std::unique_ptr<Voice> voice;
    ~Run() {
        if (instance) host::destroy(instance);
    }
};

void post(void* context, const char* line) {
    std::fprintf(stderr, "%s: %s\n", static_cast<Run*>(context)->script.voice.c_str(), line);
}

// Makes the instance and its voice and sends the messages; false with a
// message when one is refused.
bool start(Run& r, std::string& error) {
    const Script& s = r.script;
    // What the instance sends before its voice exists goes nowhere.
    r.instance = host::create(*s.cls, s.atoms, {}, error);
    if (!r.instance) return false;
    r.voice = std::make_unique<Voice>(host::outlet_count(r.instance), s.cls->name,
                                      s.post.line ? s.post : Post{&r, post});
    attach(*r.voice, r.instance);
    // Set before the messages, so that a freq or interp among them overrides these two.
    r.voice->set_freq(freq_of(s.freq.value_or(s.samplerate / 2.0)));
    r.voice->set_interp(s.interp);
    for (const std::string& m : s.messages)
        if (!send(*r.voice, r.instance, m, error)) return false;
    for (const auto& [selector, value] : s.values)
        if (!host::send_value(r.instance, host::intern(selector), value, error)) return false;
    return true;
}

std::string list_text(const std::vector<int>& outlets) {
    std::string t;
    for (int j : outlets) t += (t.empty() ? "" : ",") + std::to_string(j);
    return t;
}

}  // namespace

bool Script::check(const Names& names, std::string& error) {
    if (samplerate < 1 || samplerate > limits::samplerate) {
        error = names.samplerate + " " + std::to_string(samplerate) + ": not a whole number of Hz from 1 to " +
                std::to_string(limits::samplerate);
        return false;
    }
    if (seconds && samples) {
        error = names.seconds + " and " + names.samples + " exclude each other";
        return false;
    }
    if (samples && (*samples < 0 || *samples > limits::samples)) {
        error = names.samples + " " + std::to_string(*samples) + ": not a count from 0 to " +
                std::to_string(limits::samples);
        return false;
    }
    // Written as a negation so that NaN, which fails both comparisons, is refused too.
    if (seconds && !(*seconds >= 0 && *seconds <= limits::seconds)) {
        error = names.seconds + " " + host::number_text(*seconds) + ": not a duration from 0 to " +
                host::number_text(limits::seconds);
        return false;
    }
    // Rounds to the nearest sample: 0.00001 s at 48000 Hz is 0.48 and becomes 0, a length for
    // which render() makes no frames.
    if (!samples) samples = std::llround(seconds.value_or(10) * static_cast<double>(samplerate));
    if (!freq) freq = samplerate / 2.0;
    for (const Timed& t : timed)
        if (t.sample < 0 || t.sample > limits::samples) {
            error = names.at + " " + std::to_string(t.sample) + ": not a sample from 0 to " +
                    std::to_string(limits::samples);
            return false;
        }
    // render() walks this list with one index, so it has to be in order; the stable sort keeps
    // messages for the same sample in the order given.
    std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) { return a.sample < b.sample; });

    // A scratch instance takes every message once.
    host::QuietConsole quiet;
    Run scratch(*this);
    if (!start(scratch, error)) return false;
    // No samples are made between these, so the state can differ from the one in render(), which
    // still tests each send.
    for (const Timed& t : timed)
        if (!send(*scratch.voice, scratch.instance, t.text, error)) {
            error = names.at + " " + std::to_string(t.sample) + " " + t.text + ": " + error;
            return false;
        }
    const int count = host::outlet_count(scratch.instance);
    if (count == 0) {
        error = cls->name + " has no outlets to render";
        return false;
    }
    if (!outlets) {
        outlets.emplace();
        for (int j = 0; j < count; ++j) outlets->push_back(j);
    }
    if (outlets->empty()) {
        error = names.outlets + ": name at least one outlet";
        return false;
    }
    for (int j : *outlets)
        if (j < 0 || j >= count) {
            error = names.outlets + " " + list_text(*outlets) + ": " + std::to_string(j) + " is not an outlet of " +
                    cls->name + ", which has outlets 0 to " + std::to_string(count - 1);
            return false;
        }
    if (outlets->size() > static_cast<std::size_t>(limits::channels)) {
        error = names.outlets + ": " + std::to_string(outlets->size()) + " channels, more than " +
                std::to_string(limits::channels) + ", the most a sound file of vt holds";
        return false;
    }
    return true;
}

bool render(const Script& s, const std::function<bool(float* frames, int n)>& sink, std::string& error) {
    Run r(s);
    if (!start(r, error)) return false;
    // Any size gives the same samples; large blocks make large writes, up
    // to 4 MiB of frames, and none is longer than the sound.
    const std::size_t channels = s.outlets->size();
    // With 2 channels the quotient is 524288 and the cap of 65536 frames decides; with 32 it is
    // 32768. A length of 0 still gives a block of 1.
    const int block = static_cast<int>(std::clamp<long long>(
        std::min<long long>(*s.samples, static_cast<long long>((1u << 20) / std::max<std::size_t>(channels, 1))), 1,
        1 << 16));
    const int outlets = r.voice->outlets();
    const std::vector<int>& chosen = *s.outlets;
    const long long length = *s.samples;
    // The voice writes each outlet into its first channel of the frames; a
    // channel that repeats an outlet is copied from that one, and outlets
    // no channel takes go to a buffer that is not kept.
    std::vector<float> frames(channels * block), unused;
    std::vector<float*> out(static_cast<std::size_t>(outlets), nullptr);
    std::vector<std::size_t> first(channels);
    // For chosen outlets 1,1,0, outlet 1 writes to channel 0 and outlet 0 to channel 2, and first
    // becomes 0, 0, 2.
    for (std::size_t c = 0; c < channels; ++c) {
        float*& o = out[static_cast<std::size_t>(chosen[c])];
        if (!o) o = frames.data() + c;
        first[c] = static_cast<std::size_t>(o - frames.data());
    }
    for (float*& o : out)
        if (!o) {
            // As large as frames because the voice writes here with the same stride; the outlets
            // not chosen share it.
            if (unused.empty()) unused.resize(channels * block);
            o = unused.data();
        }
    std::vector<float> freq(block);
    std::size_t next = 0;
    bool ok = true;
    for (long long at = 0; at < length && ok;) {
        explore::poll_stop();
        // A message at or past the length is never sent, since the loop ends first.
        while (ok && next < s.timed.size() && s.timed[next].sample <= at)
            ok = send(*r.voice, r.instance, s.timed[next++].text, error);
        if (!ok) break;
        long long end = std::min(length, at + block);
        // Ends the block where the next message is due, which is past at, so n is at least 1. With
        // 100000 stereo samples and a message at 1000, blocks start at 0, 1000 and 66536.
        if (next < s.timed.size()) end = std::min(end, s.timed[next].sample);
        const int n = static_cast<int>(end - at);
        const float* f = nullptr;
        // With a signal the voice does not use its own frequency, so freq messages change no
        // sample. Past the end the last value holds: with 3 values, sample 5 reads index 2.
        if (!s.freq_signal.empty()) {
            const long long size = static_cast<long long>(s.freq_signal.size());
            for (int k = 0; k < n; ++k)
                freq[static_cast<std::size_t>(k)] =
                    s.freq_signal[static_cast<std::size_t>(std::min(at + k, size - 1))];
            f = freq.data();
        }
        r.voice->process(n, f, static_cast<double>(s.samplerate), out.data(), static_cast<int>(channels));
        for (std::size_t c = 0; c < channels; ++c)
            if (first[c] != c)
                for (int k = 0; k < n; ++k) {
                    float* frame = frames.data() + static_cast<std::size_t>(k) * channels;
                    frame[c] = frame[first[c]];
                }
        // A false from the sink ends the loop; error is not set here.
        ok = sink(frames.data(), n);
        at = end;
    }
    return ok;
}

}  // namespace vt::audio
