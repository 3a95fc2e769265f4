/*
 * Plays a Script through one host instance and one Voice. start makes the instance, builds the
 * voice from its outlet count, connects the two and sends the opening messages; rehearse and
 * render share it, so both refuse the same ones. While samples are made, the voice can ask for a
 * step through bang, and the values the instance sends come back through the to_voice functions.
 * render cuts time at each timed message, so that a change takes effect exactly at its sample.
 */
#include "render.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace vt::audio {
namespace {

bool is_signal_message(const host::Message& m) {
    return m.kind == host::Message::Kind::message &&
           (m.selector->name == "freq" || m.selector->name == "interp");
}

bool signal_message(const host::Message& m, float& freq, Interp& interp, std::string& error) {
    // As in Pd, a left-out number is 0.
    double v = 0;
    if (!m.atoms.empty()) {
        if (atom_type(&m.atoms[0]) == ATOM_SYMBOL) {
            error = m.selector->name + " takes a number, not a symbol";
            return false;
        }
        v = atom_type(&m.atoms[0]) == ATOM_INT ? atom_int(&m.atoms[0]) : atom_float(&m.atoms[0]);
    }
    if (m.selector->name == "freq") {
        freq = static_cast<float>(v);
    } else {
        const long long n = static_cast<long long>(v);
        // The last test refuses fractions: 1.5 truncates to 1, which differs from 1.5. The range
        // test keeps the cast below within the three modes.
        if (n < 0 || n > 2 || n != v) {
            error = "interp takes 0 (none), 1 (linear) or 2 (cubic)";
            return false;
        }
        interp = static_cast<Interp>(n);
    }
    return true;
}

// The voice's driver holds the address of this object, so a Run must stay where it is while its
// voice lives. The destructor's body runs before the members go, so the instance is destroyed
// while the voice its sink points to still exists.
struct Run {
    explicit Run(const Script& s) : script(s) {}
    const Script& script;
    Object* instance = nullptr;
    std::unique_ptr<Voice> voice;
    float freq = 0;
    Interp interp = Interp::none;
    std::string error;
    ~Run() {
        if (instance) host::destroy(instance);
    }
};

void to_voice_float(void* voice, Object*, int outlet, double v) {
    static_cast<Voice*>(voice)->receive(outlet, v);
}
void to_voice_int(void* voice, Object*, int outlet, std::int32_t v) {
    static_cast<Voice*>(voice)->receive(outlet, v);
}
// Voice::make_steps calls this once per step when it has no block path, and reads the values the
// instance sent as soon as it returns.
void bang(void* context) {
    Run* r = static_cast<Run*>(context);
    host::send_bang(r->instance, r->error);
}
void post(void* context, const char* line) {
    std::fprintf(stderr, "%s: %s\n", static_cast<Run*>(context)->script.voice.c_str(), line);
}

// Takes one line of text either to the signal settings or to the instance. A new frequency is only
// stored in r.freq, which render hands to the next process call, while the interpolation mode is
// set on the voice at once.
bool deliver(Run& r, const std::string& text, std::string& error) {
    host::Message m;
    if (!host::parse_line(text, m, error)) return false;
    if (!is_signal_message(m)) return host::deliver(r.instance, m, error);
    Interp interp = r.interp;
    if (!signal_message(m, r.freq, interp, error)) return false;
    r.interp = interp;
    r.voice->set_interp(interp);
    return true;
}

// Makes the instance and sends the messages; false with a message when one is refused.
bool start(Run& r, std::string& error) {
    // What the instance sends before its voice exists goes nowhere.
    r.instance = host::create(*r.script.cls, r.script.atoms, {}, error);
    if (!r.instance) return false;
    r.voice =
        std::make_unique<Voice>(host::outlet_count(r.instance), Driver{&r, bang, post}, r.script.cls->name);
    // The sink must be in place before any message is sent, or the values a message makes the
    // instance send would miss the voice.
    host::set_sink(r.instance, {r.voice.get(), to_voice_float, to_voice_int});
    r.voice->set_block(r.instance, r.script.cls->block);
    r.freq = r.script.freq;
    r.interp = r.script.interp;
    r.voice->set_interp(r.interp);
    for (const std::string& m : r.script.messages)
        if (!deliver(r, m, error)) return false;
    // These skip the text parser, so a double arrives without being printed and read back.
    for (const auto& [selector, value] : r.script.values)
        if (!host::send_value(r.instance, host::intern(selector), value, error)) return false;
    return true;
}

}  // namespace

// The index in names is the enum's value, so the order of the names matters. out is left alone
// when nothing matches.
bool interp_of(const std::string& s, Interp& out) {
    static const char* const names[] = {"none", "linear", "cubic"};
    for (int k = 0; k < 3; ++k)
        if (s == names[k] || s == std::to_string(k)) {
            out = static_cast<Interp>(k);
            return true;
        }
    return false;
}

bool rehearse(const Script& s, int& outlets, int& failed, std::string& error) {
    // Declared before scratch and so destroyed after it, which keeps the console quiet while the
    // instance is destroyed too.
    host::QuietConsole quiet;
    Run scratch(s);
    failed = -1;
    bool ok = start(scratch, error);
    // The timed messages follow one another with no samples made between them, so a refusal that
    // depends on steps taken in between does not show here.
    for (std::size_t k = 0; ok && k < s.timed.size(); ++k) {
        ok = deliver(scratch, s.timed[k].text, error);
        if (!ok) failed = static_cast<int>(k);
    }
    outlets = scratch.instance ? host::outlet_count(scratch.instance) : 0;
    return ok;
}

// Each entry of s.outlets indexes the instance's outlets directly, so the caller must have them in
// range; rehearse reports the count.
bool render(const Script& s, const std::function<bool(float* frames, int n)>& sink, std::string& error) {
    Run r(s);
    if (!start(r, error)) return false;
    // Any size gives the same samples; large blocks make large writes.
    constexpr int block = 1 << 16;
    const int outlets = r.voice->outlets();
    const std::size_t channels = s.outlets.size();
    // The voice writes each outlet into its first channel of the frames; a
    // channel that repeats an outlet is copied from that one, and outlets
    // no channel takes go to a buffer that is not kept.
    std::vector<float> frames(channels * block), unused;
    std::vector<float*> out(static_cast<std::size_t>(outlets), nullptr);
    std::vector<std::size_t> first(channels);
    for (std::size_t c = 0; c < channels; ++c) {
        // For outlets 1, 0, 1 the voice writes outlet 1 to channel 0 and outlet 0 to channel 1;
        // first becomes 0, 1, 0, so channel 2 is copied from channel 0.
        float*& o = out[static_cast<std::size_t>(s.outlets[c])];
        if (!o) o = frames.data() + c;
        first[c] = static_cast<std::size_t>(o - frames.data());
    }
    for (float*& o : out)
        if (!o) {
            // As large as frames because process uses the same stride for every outlet. All the
            // outlets not taken can share it, since nobody reads it.
            if (unused.empty()) unused.resize(channels * block);
            o = unused.data();
        }
    std::vector<float> freq(block);
    std::size_t next = 0;
    bool ok = true;
    // With 100000 samples and one message at 70000, the runs are 65536, 4464 and 30000 samples
    // long. Messages due at or after the end are not sent.
    for (long long at = 0; at < s.samples && ok;) {
        // Sending everything due by now leaves the next message strictly later than at, so each
        // run has at least one sample and the loop advances.
        while (ok && next < s.timed.size() && s.timed[next].sample <= at)
            ok = deliver(r, s.timed[next++].text, error);
        if (!ok) break;
        long long end = std::min(s.samples, at + block);
        if (next < s.timed.size()) end = std::min(end, s.timed[next].sample);
        const int n = static_cast<int>(end - at);
        const float* f = nullptr;
        // With three values, sample 5 reads index 2, the last. While a signal is given the voice
        // takes its frequency from it, and r.freq has no effect.
        if (!s.freq_signal.empty()) {
            const long long size = static_cast<long long>(s.freq_signal.size());
            for (int k = 0; k < n; ++k)
                freq[static_cast<std::size_t>(k)] =
                    s.freq_signal[static_cast<std::size_t>(std::min(at + k, size - 1))];
            f = freq.data();
        }
        r.voice->process(n, f, r.freq, s.samplerate, out.data(), static_cast<int>(channels));
        // Done before the sink sees the frames, since the sink may change them in place.
        for (std::size_t c = 0; c < channels; ++c)
            if (first[c] != c)
                for (int k = 0; k < n; ++k) {
                    float* frame = frames.data() + static_cast<std::size_t>(k) * channels;
                    frame[c] = frame[first[c]];
                }
        // A sink that returns false ends the loop, and error is then left as it was.
        ok = sink(frames.data(), n);
        at = end;
    }
    return ok;
}

}  // namespace vt::audio
