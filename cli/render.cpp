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
#include <utility>

#include "audio/finish.h"
#include "audio/render.h"
#include "audio/soundfile.h"
#include "audio/voice.h"
#include "command.h"

namespace vt::cli {
namespace {

struct Options {
    std::string name, out;
    std::vector<std::string> args, messages, at;
    std::string freq, freq_file, interp = "none", samplerate = "48000", seconds, samples, outlets, gain;
    std::string dc_block, fade, normalize;  // given without a value: "", else the value
    bool dc_given = false, normalize_given = false;
};

// Everything checked and read before a file is opened.
struct Plan : audio::Script {
    int format = 0;
    double gain = 1;
    std::vector<double> gains;  // one a channel, once known
    bool normalize = false, normalize_each = false;
    audio::FinishSettings finish;
};

bool number(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && !text.empty();
}

bool whole(const std::string& text, long long& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && !text.empty();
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

int fail(const std::string& message, int status) {
    std::fprintf(stderr, "vt render: %s\n", message.c_str());
    return status;
}

// Checks every option, loads the class and tries every message on a scratch
// instance, so that nothing is written when anything is wrong.
int plan_of(const Options& o, const host::SearchPath& path, Plan& p) {
    p.cls = load_or_report(o.name, path);
    if (!p.cls) return USAGE;
    std::string error;
    for (const std::string& arg : o.args) {
        std::vector<Atom> some;
        if (!host::parse_atoms(arg, some, error)) return fail(o.name + ": creation argument " + error, USAGE);
        p.atoms.insert(p.atoms.end(), some.begin(), some.end());
    }
    long long rate;
    if (!whole(o.samplerate, rate) || rate < 1 || rate > 1000000)
        return fail("--samplerate " + o.samplerate + ": not a whole number of Hz from 1 to 1000000", USAGE);
    p.samplerate = static_cast<int>(rate);
    p.freq = static_cast<float>(p.samplerate) / 2;
    if (!o.freq.empty() && !o.freq_file.empty())
        return fail("--freq and --freq-file exclude each other", USAGE);
    if (!o.freq.empty()) {
        double f;
        if (!number(o.freq, f)) return fail("--freq " + o.freq + ": not a number", USAGE);
        p.freq = to_float(f);
    }
    if (!o.freq_file.empty()) {
        audio::Sound s;
        if (!audio::read(o.freq_file, s, error)) return fail("--freq-file " + error, USAGE);
        if (s.length() == 0) return fail("--freq-file " + o.freq_file + ": no samples", USAGE);
        for (std::int64_t k = 0; k < s.length(); ++k)
            p.freq_signal.push_back(s.frames[static_cast<std::size_t>(k * s.channels)]);
    }
    if (!audio::interp_of(o.interp, p.interp))
        return fail("--interp " + o.interp + ": none, linear or cubic", USAGE);
    if (!o.seconds.empty() && !o.samples.empty())
        return fail("--seconds and --samples exclude each other", USAGE);
    if (!o.samples.empty()) {
        if (!whole(o.samples, p.samples) || p.samples < 0)
            return fail("--samples " + o.samples + ": not a count", USAGE);
    } else {
        double s = 10;
        if (!o.seconds.empty() && (!number(o.seconds, s) || !(s >= 0) || s > 86400))
            return fail("--seconds " + o.seconds + ": not a duration from 0 to 86400", USAGE);
        p.samples = std::llround(s * p.samplerate);
    }
    if (o.normalize_given && !o.gain.empty()) return fail("--normalize and --gain exclude each other", USAGE);
    p.normalize = o.normalize_given;
    p.normalize_each = o.normalize == "each";
    if (!o.normalize.empty() && o.normalize != "each" && o.normalize != "all")
        return fail("--normalize " + o.normalize + ": all (one gain for every channel, the default) or each",
                    USAGE);
    p.finish.length = p.samples;
    p.finish.dc_block = o.dc_given;
    if (!o.dc_block.empty() &&
        (!number(o.dc_block, p.finish.dc_hz) || !(p.finish.dc_hz >= 0) || p.finish.dc_hz > p.samplerate))
        return fail("--dc-block " + o.dc_block + ": not a frequency from 0 to the sample rate", USAGE);
    if (!o.fade.empty()) {
        double ms;
        if (!number(o.fade, ms) || !(ms >= 0) || ms > 86400000)
            return fail("--fade " + o.fade + ": not a duration in milliseconds", USAGE);
        p.finish.fade = std::llround(ms * p.samplerate / 1000);
    }
    if (!o.gain.empty() && (!number(o.gain, p.gain) || !std::isfinite(p.gain)))
        return fail("--gain " + o.gain + ": not a finite number", USAGE);
    if (!audio::format_of(o.out, p.format, error)) return fail(error, USAGE);

    for (const std::string& text : o.messages) {
        host::Message m;
        if (!host::parse_line(text, m, error)) return fail("-m " + text + ": " + error, USAGE);
        if (m.kind != host::Message::Kind::none) p.messages.push_back(text);
    }
    for (const std::string& text : o.at) {
        const std::size_t space = text.find(' ');
        audio::Timed t;
        if (space == std::string::npos || !whole(text.substr(0, space), t.sample) || t.sample < 0)
            return fail("--at " + text + ": give the sample, then the message: --at '4800 reset'", USAGE);
        t.text = text.substr(space + 1);
        host::Message m;
        if (!host::parse_line(t.text, m, error)) return fail("--at " + text + ": " + error, USAGE);
        if (m.kind != host::Message::Kind::none) p.timed.push_back(t);
    }
    std::stable_sort(p.timed.begin(), p.timed.end(),
                     [](const audio::Timed& a, const audio::Timed& b) { return a.sample < b.sample; });

    // A scratch instance takes every message once.
    int outlets = 0, failed = -1;
    if (!audio::rehearse(p, outlets, failed, error)) {
        if (failed >= 0) {
            const audio::Timed& t = p.timed[static_cast<std::size_t>(failed)];
            error = "--at " + std::to_string(t.sample) + " " + t.text + ": " + error;
        }
        return fail(error, USAGE);
    }
    if (outlets == 0) return fail(o.name + " has no outlets to render", USAGE);

    if (o.outlets.empty()) {
        for (int j = 0; j < outlets; ++j) p.outlets.push_back(j);
    } else {
        std::istringstream in(o.outlets);
        std::string item;
        while (std::getline(in, item, ',')) {
            long long j;
            if (!whole(item, j) || j < 0 || j >= outlets)
                return fail("--outlets " + o.outlets + ": " + o.name + " has outlets 0 to " +
                                std::to_string(outlets - 1),
                            USAGE);
            p.outlets.push_back(static_cast<int>(j));
        }
        if (p.outlets.empty()) return fail("--outlets: name at least one outlet", USAGE);
    }
    return OK;
}

// An option whose value may be left out takes the next word when more words
// follow: a class name there is the class, not the value.
Options with_class(Options o, const host::SearchPath& path) {
    std::string error;
    for (std::string* value : {&o.dc_block, &o.normalize}) {
        if (value->empty() || !host::valid_class_name(*value) || !load_quietly(*value, path, error)) continue;
        o.args.insert(o.args.begin(), o.name);
        o.name = std::exchange(*value, "");
    }
    return o;
}

int run(const Options& given, const host::SearchPath& path) {
    const Options o = with_class(given, path);
    Plan p;
    if (const int status = plan_of(o, path, p); status != OK) return status;
    std::string error;
    const int channels = static_cast<int>(p.outlets.size());
    if (p.normalize) {
        audio::Finish finish(p.finish, channels, p.samplerate);
        audio::Peaks peaks(channels);
        const bool ok = audio::render(
            p,
            [&](float* f, int n) {
                finish.run(f, static_cast<std::size_t>(n));
                peaks.add(f, static_cast<std::size_t>(n));
                return true;
            },
            error);
        if (!ok) return fail(error, USAGE);
        p.gains = audio::peak_gains(peaks.peak, std::pow(10.0, -1.0 / 20), p.normalize_each);
    }
    audio::Writer file;
    if (!file.open(o.out, p.format, static_cast<int>(p.outlets.size()), p.samplerate, error))
        return fail(error, USAGE);
    file.reserve(p.samples);
    interrupted_temp = file.temp_path().c_str();
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, on_signal);
    float peak = 0;
    const bool clipping = audio::clips(p.format);
    audio::Finish finish(p.finish, channels, p.samplerate);
    if (p.gains.empty()) p.gains.assign(p.outlets.size(), p.gain);
    const bool scaling = std::any_of(p.gains.begin(), p.gains.end(), [](double g) { return g != 1; });
    std::string write_error;
    const bool ok = audio::render(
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
    if (!ok && write_error.empty()) return fail(error, USAGE);
    if (!ok) {
        file.abort();
        return fail("write error: " + write_error, IO);
    }
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
    interrupted_temp = nullptr;
    if (!file.commit(error)) return fail("write error: " + error, IO);
    if (clipping && peak > 1)
        std::fprintf(
            stderr,
            "vt render: %s: the samples reach %g and this format clips at 1: try --normalize or --gain\n",
            o.out.c_str(), static_cast<double>(peak));
    return OK;
}

}  // namespace

Command add_render(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "render",
        "run one instance of CLASS at audio rate and write its outlets to a sound file, one channel per "
        "outlet, the samples the Pd object CLASS~ sends for the same settings");
    auto o = std::make_shared<Options>();
    cmd->add_option("CLASS", o->name, "the class, e.g. vt-lorenz")->required();
    cmd->add_option("ARG", o->args, "creation arguments (numbers or symbols)");
    cmd->add_option("-m", o->messages,
                    "a message sent before rendering, as typed in vt run (repeatable); "
                    "'freq HZ' and 'interp N' set the signal")
        ->type_name("MSG")
        ->allow_extra_args(false);
    cmd->add_option("--at", o->at, "'SAMPLE MSG': a message sent before that sample (repeatable)")
        ->type_name("'N MSG'")
        ->allow_extra_args(false);
    cmd->add_option("--freq", o->freq,
                    "the iteration frequency in Hz (default: half the sample rate); "
                    "0, negative or nan holds the output")
        ->type_name("HZ");
    cmd->add_option("--freq-file", o->freq_file,
                    "the iteration frequency per sample from the first channel of a "
                    "sound file; its last sample holds past its end")
        ->type_name("FILE");
    cmd->add_option("--interp", o->interp, "none (hold, default), linear or cubic")->type_name("MODE");
    cmd->add_option("--samplerate", o->samplerate, "samples per second (default 48000)")->type_name("N");
    cmd->add_option("--seconds", o->seconds, "the length (default 10)")->type_name("S");
    cmd->add_option("--samples", o->samples, "the length in samples")->type_name("N");
    cmd->add_option("--outlets", o->outlets, "the outlets to write, one channel each (default all)")
        ->type_name("0,1,...");
    CLI::Option* normalize =
        cmd->add_option("--normalize", o->normalize,
                        "scale the peak of the whole file to -1 dBFS (all, the default), or each channel's "
                        "own peak (each)")
            ->type_name("[each]")
            ->expected(0, 1);
    CLI::Option* dc_block =
        cmd->add_option("--dc-block", o->dc_block,
                        "remove DC with a one-pole high-pass at HZ (default 5), as [hip~ HZ] after the Pd "
                        "object")
            ->type_name("[HZ]")
            ->expected(0, 1);
    cmd->add_option("--fade", o->fade, "a raised-cosine fade in and out of MS milliseconds each")
        ->type_name("MS");
    cmd->add_option("--gain", o->gain, "multiply every sample by G")->type_name("G");
    cmd->add_option("-o", o->out, ".wav (32-bit float), .flac (24-bit) or .ogg (Vorbis)")
        ->type_name("FILE")
        ->required();
    cmd->fallthrough();
    return {cmd, [=](const host::SearchPath& path) {
                o->normalize_given = normalize->count() > 0;
                o->dc_given = dc_block->count() > 0;
                return run(*o, path);
            }};
}

}  // namespace vt::cli
