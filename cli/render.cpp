// vt render: one instance at audio rate into a sound file, through the
// shared stepping and interpolation of audio/voice.h.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

#include "audio/finish.h"
#include "audio/soundfile.h"
#include "audio/voice.h"
#include "commands.h"
#include "explore/lyapunov.h"

namespace vt::cli {
namespace {

// A message at a sample: delivered before that sample is made. Messages are
// kept as text and parsed when delivered: a parsed message's transient
// symbols last only until the next parse.
struct Timed {
    long long sample;
    std::string text;
};

// The options as read; plan_of() checks what they mean together.
struct Options {
    InstanceOptions inst;
    std::string out, freq_file, outlets;
    std::vector<Timed> at;
    double freq = 0, seconds = 10, gain = 1, dc_hz = 5, fade_ms = 0;
    audio::Interp interp = audio::Interp::none;
    long long samplerate = 48000, samples = 0;
    bool normalize = false, normalize_each = false, dc_block = false;
};

// Everything checked and read before a file is opened.
struct Plan {
    host::ClassDef* cls = nullptr;
    std::vector<Atom> atoms;
    std::vector<std::string> messages;
    std::vector<explore::Drive> exact;
    std::vector<Timed> timed;
    float freq = 0;
    std::vector<float> freq_signal;  // per sample; the last value holds past its end
    audio::Interp interp = audio::Interp::none;
    int samplerate = 48000;
    long long samples = 0;
    std::vector<int> outlets;
    int format = 0;
    double gain = 1;
    std::vector<double> gains;  // one a channel, once known
    bool normalize = false, normalize_each = false;
    audio::FinishSettings finish;
};

bool interp_of(const std::string& s, audio::Interp& out) {
    static const char* const names[] = {"none", "linear", "cubic"};
    for (int k = 0; k < 3; ++k)
        if (s == names[k] || s == std::to_string(k)) {
            out = static_cast<audio::Interp>(k);
            return true;
        }
    return false;
}

// `freq f` and `interp n` belong to the signal, as on the Pd object's inlet.
bool is_signal_message(const host::Message& m) {
    return m.kind == host::Message::Kind::message &&
           (m.selector->name == "freq" || m.selector->name == "interp");
}

bool signal_message(const host::Message& m, float& freq, audio::Interp& interp, std::string& error) {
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
        if (n < 0 || n > 2 || n != v) {
            error = "interp takes 0 (none), 1 (linear) or 2 (cubic)";
            return false;
        }
        interp = static_cast<audio::Interp>(n);
    }
    return true;
}

struct Render {
    const Plan& plan;
    Object* instance = nullptr;
    std::unique_ptr<audio::Voice> voice;
    float freq;
    audio::Interp interp;
    std::string error;
};

void to_voice_float(void* voice, Object*, int outlet, double v) {
    static_cast<audio::Voice*>(voice)->receive(outlet, v);
}
void to_voice_int(void* voice, Object*, int outlet, std::int32_t v) {
    static_cast<audio::Voice*>(voice)->receive(outlet, v);
}
void bang(void* context) {
    Render* r = static_cast<Render*>(context);
    host::send_bang(r->instance, r->error);
}
void post(void*, const char* line) { say(line); }

bool deliver(Render& r, const std::string& text, std::string& error) {
    host::Message m;
    if (!host::parse_line(text, m, error)) return false;
    if (!is_signal_message(m)) return host::deliver(r.instance, m, error);
    audio::Interp interp = r.interp;
    if (!signal_message(m, r.freq, interp, error)) return false;
    r.interp = interp;
    r.voice->set_interp(interp);
    return true;
}

// Makes the instance and sends the messages; false with a message when one is refused.
bool start(Render& r, std::string& error) {
    // What the instance sends before its voice exists goes nowhere.
    host::set_output_sink({});
    r.instance = host::create(*r.plan.cls, r.plan.atoms, error);
    if (!r.instance) return false;
    r.voice = std::make_unique<audio::Voice>(host::outlet_count(r.instance), audio::Driver{&r, bang, post},
                                             r.plan.cls->name);
    host::set_output_sink({r.voice.get(), to_voice_float, to_voice_int});
    r.freq = r.plan.freq;
    r.interp = r.plan.interp;
    r.voice->set_interp(r.interp);
    for (const std::string& m : r.plan.messages)
        if (!deliver(r, m, error)) return false;
    for (const explore::Drive& d : r.plan.exact)
        if (!host::send_value(r.instance, host::intern(d.selector), d.value, error)) return false;
    return true;
}

// Renders the whole file, block by block, into `sink` (interleaved frames
// of the chosen outlets); false when the sink fails.
template <class Sink>
bool render(const Plan& plan, Sink&& sink, std::string& error) {
    Render r{plan, nullptr, nullptr, 0, audio::Interp::none, {}};
    const bool started = start(r, error);
    if (!started) {
        if (r.instance) host::destroy(r.instance);
        host::set_output_sink({});
        return false;
    }
    // Any size gives the same samples; large blocks make large writes.
    constexpr int block = 1 << 16;
    const int outlets = r.voice->outlets();
    const std::size_t channels = plan.outlets.size();
    // When the channels are the outlets in order, the voice writes the
    // frames itself; otherwise it writes one buffer per outlet.
    bool in_order = channels == static_cast<std::size_t>(outlets);
    for (std::size_t c = 0; c < channels && in_order; ++c) in_order = plan.outlets[c] == static_cast<int>(c);
    std::vector<float> frames(channels * block),
        buffers(in_order ? 0 : static_cast<std::size_t>(outlets) * block);
    std::vector<float*> out(static_cast<std::size_t>(outlets));
    for (std::size_t j = 0; j < out.size(); ++j)
        out[j] = in_order ? frames.data() + j : buffers.data() + j * block;
    std::vector<float> freq(block);
    std::size_t next = 0;
    bool ok = true;
    for (long long at = 0; at < plan.samples && ok;) {
        while (ok && next < plan.timed.size() && plan.timed[next].sample <= at)
            ok = deliver(r, plan.timed[next++].text, error);
        if (!ok) break;
        long long end = std::min(plan.samples, at + block);
        if (next < plan.timed.size()) end = std::min(end, plan.timed[next].sample);
        const int n = static_cast<int>(end - at);
        const float* f = nullptr;
        if (!plan.freq_signal.empty()) {
            const long long size = static_cast<long long>(plan.freq_signal.size());
            for (int k = 0; k < n; ++k)
                freq[static_cast<std::size_t>(k)] =
                    plan.freq_signal[static_cast<std::size_t>(std::min(at + k, size - 1))];
            f = freq.data();
        }
        if (in_order) {
            r.voice->process(n, f, r.freq, plan.samplerate, out.data(), static_cast<int>(channels));
        } else {
            r.voice->process(n, f, r.freq, plan.samplerate, out.data());
            for (std::size_t c = 0; c < channels; ++c) {
                const float* from = out[static_cast<std::size_t>(plan.outlets[c])];
                for (int k = 0; k < n; ++k) frames[static_cast<std::size_t>(k) * channels + c] = from[k];
            }
        }
        ok = sink(frames.data(), n);
        at = end;
    }
    host::destroy(r.instance);
    host::set_output_sink({});
    return ok;
}

// An interrupted render leaves no temporary file behind.
const char* interrupted_temp = nullptr;
void on_signal(int sig) {
    if (interrupted_temp) unlink(interrupted_temp);
    _exit(128 + sig);
}

// A double as Pd's float: past the float range it is an infinity.
float to_float(double v) {
    return std::fabs(v) > FLT_MAX && std::isfinite(v) ? std::copysign(INFINITY, static_cast<float>(v))
                                                      : static_cast<float>(v);
}

// Checks what the options mean together, loads the class and tries every
// message on a scratch instance, so that nothing is written when anything is wrong.
Plan plan_of(const Options& o, const host::SearchPath& path, bool freq_given, bool seconds_given,
             bool samples_given, bool gain_given) {
    Plan p;
    Prepared prep = prepare(o.inst, path);
    p.cls = prep.cls;
    std::string error;
    if (!explore::parse_args(prep.setup.args, p.atoms, error)) fail(USAGE, o.inst.name + ": " + error);
    p.messages = prep.setup.messages;
    p.exact = prep.setup.exact;
    p.samplerate = static_cast<int>(o.samplerate);
    p.freq = freq_given ? to_float(o.freq) : static_cast<float>(p.samplerate) / 2;
    if (freq_given && !o.freq_file.empty()) fail(USAGE, "--freq and --freq-file exclude each other");
    if (!o.freq_file.empty()) {
        audio::Sound s;
        if (!audio::read(o.freq_file, s, error)) fail(USAGE, "--freq-file " + error);
        if (s.length() == 0) fail(USAGE, "--freq-file " + o.freq_file + ": no samples");
        for (std::int64_t k = 0; k < s.length(); ++k)
            p.freq_signal.push_back(s.frames[static_cast<std::size_t>(k * s.channels)]);
    }
    p.interp = o.interp;
    if (seconds_given && samples_given) fail(USAGE, "--seconds and --samples exclude each other");
    p.samples = samples_given ? o.samples : std::llround(o.seconds * p.samplerate);
    if (o.normalize && gain_given) fail(USAGE, "--normalize and --gain exclude each other");
    p.normalize = o.normalize;
    p.normalize_each = o.normalize_each;
    p.gain = o.gain;
    p.finish.length = p.samples;
    p.finish.dc_block = o.dc_block;
    p.finish.dc_hz = o.dc_hz;
    if (o.dc_block && o.dc_hz > p.samplerate)
        fail(USAGE,
             "--dc-block " + explore::number_text(o.dc_hz) + ": not a frequency from 0 to the sample rate");
    p.finish.fade = std::llround(o.fade_ms * p.samplerate / 1000);
    if (!audio::format_of(o.out, p.format, error)) fail(USAGE, error);
    p.timed = o.at;
    std::stable_sort(p.timed.begin(), p.timed.end(),
                     [](const Timed& a, const Timed& b) { return a.sample < b.sample; });

    // A scratch instance takes every message once, with the console quiet.
    host::set_console_sink([](void*, const char*) {}, nullptr);
    Render scratch{p, nullptr, nullptr, 0, audio::Interp::none, {}};
    bool ok = start(scratch, error);
    for (const Timed& t : p.timed) {
        if (!ok) break;
        ok = deliver(scratch, t.text, error);
        if (!ok) error = "--at " + std::to_string(t.sample) + " " + t.text + ": " + error;
    }
    host::set_console_sink(nullptr, nullptr);
    const int outlets = scratch.instance ? host::outlet_count(scratch.instance) : 0;
    if (scratch.instance) host::destroy(scratch.instance);
    host::set_output_sink({});
    if (!ok) fail(USAGE, error);
    if (outlets == 0) fail(USAGE, o.inst.name + " has no outlets to render");

    if (o.outlets.empty()) {
        for (int j = 0; j < outlets; ++j) p.outlets.push_back(j);
    } else {
        Refusal r;
        if (!OutletList{outlets, o.inst.name}.read(o.outlets, p.outlets, r))
            refuse("--outlets", o.outlets, r);
    }
    return p;
}

int render_file(const Options& o, Plan& p) {
    std::string error;
    const int channels = static_cast<int>(p.outlets.size());
    if (p.normalize) {
        audio::Finish finish(p.finish, channels, p.samplerate);
        audio::Peaks peaks(channels);
        const bool ok = render(
            p,
            [&](float* f, int n) {
                finish.run(f, static_cast<std::size_t>(n));
                peaks.add(f, static_cast<std::size_t>(n));
                return true;
            },
            error);
        if (!ok) fail(USAGE, error);
        p.gains = audio::peak_gains(peaks.peak, std::pow(10.0, -1.0 / 20), p.normalize_each);
    }
    audio::Writer file;
    if (!file.open(o.out, p.format, channels, p.samplerate, error)) fail(USAGE, error);
    file.reserve(p.samples);
    interrupted_temp = file.temp_path().c_str();
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, on_signal);
    float peak = 0;
    const bool clipping = audio::clips(p.format);
    audio::Finish finish(p.finish, channels, p.samplerate);
    if (p.gains.empty()) p.gains.assign(p.outlets.size(), p.gain);
    const bool scaling = std::any_of(p.gains.begin(), p.gains.end(), [](double g) { return g != 1; });
    std::string write_error;
    const bool ok = render(
        p,
        [&](float* f, int n) {
            const std::size_t count = static_cast<std::size_t>(n) * p.outlets.size();
            finish.run(f, static_cast<std::size_t>(n));
            if (scaling)
                for (std::size_t k = 0; k < count; ++k)
                    f[k] = static_cast<float>(f[k] * p.gains[k % p.gains.size()]);
            if (clipping)
                for (std::size_t k = 0; k < count; ++k) peak = std::max(peak, std::fabs(f[k]));
            return file.write(f, n, write_error);
        },
        error);
    if (!ok) {
        file.abort();
        interrupted_temp = nullptr;
        if (write_error.empty()) fail(USAGE, error);
        fail(IO, "write error: " + write_error);
    }
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
    interrupted_temp = nullptr;
    if (!file.commit(error)) fail(IO, "write error: " + error);
    if (clipping && peak > 1)
        say(o.out + ": the samples reach " + explore::number_text(static_cast<double>(peak)) +
            " and this format clips at 1: try --normalize or --gain");
    return OK;
}

}  // namespace

int render_command(Call& call) {
    Parser p(call, "[OPTION]... -o FILE CLASS [ARG]...",
             "Run one instance of CLASS at audio rate and write its outlets to a sound file, one channel "
             "per outlet: the samples the Pd object CLASS~ sends for the same settings. The file is WAV "
             "(32-bit float), FLAC (24-bit) or Ogg (Vorbis), by its extension.");
    Options o;
    add_instance_options(p, o.inst, "vt-lorenz");
    p.group("Sound");
    p.option(
        "--at",
        words("'N MSG'", 1,
              [&](std::span<const std::string> w, Refusal& r) {
                  const std::size_t space = w[0].find(' ');
                  Timed t;
                  Refusal part;
                  host::Message m;
                  std::string error;
                  if (space == std::string::npos ||
                      !Count{0, limits::samples}.read(w[0].substr(0, space), t.sample, part)) {
                      r = {"give the sample, then the message: --at '4800 reset'", ""};
                      return false;
                  }
                  t.text = w[0].substr(space + 1);
                  if (!host::parse_line(t.text, m, error)) {
                      r = {error, ""};
                      return false;
                  }
                  if (m.kind != host::Message::Kind::none) o.at.push_back(t);
                  return true;
              }),
        "a message sent before sample N (repeatable); 'freq HZ' and 'interp N' set the signal, as -m does");
    p.option("--freq", real(o.freq, Real{false}, "HZ"),
             "the iteration frequency (default: half the sample rate), rounded to a float as in Pd; 0, "
             "negative or nan holds the output");
    p.option("--freq-file", text(o.freq_file, "FILE"),
             "the iteration frequency per sample from the first channel of a sound file; its last sample "
             "holds past its end");
    p.option("--interp",
             words("none|linear|cubic", 1,
                   [&](std::span<const std::string> w, Refusal& r) {
                       if (interp_of(w[0], o.interp)) return true;
                       r = {"not an interpolation", "none, linear or cubic"};
                       return false;
                   }),
             "the interpolation between steps (default none: hold)");
    p.option("--samplerate", count(o.samplerate, 1, limits::samplerate, "HZ"),
             "samples per second (default 48000)");
    p.option("--seconds",
             words("X", 1,
                   [&](std::span<const std::string> w, Refusal& r) {
                       if (Real{}.read(w[0], o.seconds, r) && o.seconds >= 0 && o.seconds <= limits::seconds)
                           return true;
                       r = {r.wrong.empty() ? "out of range" : r.wrong, "a duration from 0 to 86400"};
                       return false;
                   }),
             "the length (default 10)");
    p.option("--samples", count(o.samples, 0, limits::samples), "the length in samples");
    p.option("--outlets", text(o.outlets, "I,J"),
             "the outlets to write, one channel each, in that order (default all)");
    p.option("--normalize",
             optional("all|each",
                      [&](std::span<const std::string> w, Refusal& r) {
                          if (!w.empty() && w[0] != "all" && w[0] != "each") {
                              r = {"all (one gain for every channel, the default) or each", ""};
                              return false;
                          }
                          o.normalize = true;
                          o.normalize_each = !w.empty() && w[0] == "each";
                          return true;
                      }),
             "scale the peak of the whole file to -1 dBFS (all, the default), or each channel's own peak "
             "(each); two passes");
    p.option("--dc-block",
             optional("HZ",
                      [&](std::span<const std::string> w, Refusal& r) {
                          if (!w.empty() && (!Real{}.read(w[0], o.dc_hz, r) || !(o.dc_hz >= 0))) {
                              r = {"not a frequency from 0 to the sample rate", ""};
                              return false;
                          }
                          o.dc_block = true;
                          return true;
                      }),
             "remove DC with a one-pole high-pass at HZ (default 5), as [hip~ HZ] after the Pd object");
    p.option("--fade",
             words("MS", 1,
                   [&](std::span<const std::string> w, Refusal& r) {
                       if (!Real{}.read(w[0], o.fade_ms, r) || !(o.fade_ms >= 0) || o.fade_ms > 86400000) {
                           r = {"not a duration in milliseconds", ""};
                           return false;
                       }
                       return true;
                   }),
             "a raised-cosine fade in and out of MS milliseconds each");
    p.option("--gain", real(o.gain, Real{}, "X"), "multiply every sample by X");
    p.group("Output");
    p.option("-o,--output", text(o.out, "FILE"), "the sound file: FILE.wav, FILE.flac or FILE.ogg", true);
    p.parse();
    Plan plan = plan_of(o, p.path(), p.given("--freq"), p.given("--seconds"), p.given("--samples"),
                        p.given("--gain"));
    return render_file(o, plan);
}

}  // namespace vt::cli
