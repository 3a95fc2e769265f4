// vt render: one instance at audio rate into a sound file, through the
// rendering of audio/render.h (its script checked there, the stepping and
// interpolation of audio/voice.h), which the Python module shares.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cfloat>
#include <cmath>

#include "audio/finish.h"
#include "audio/render.h"
#include "audio/soundfile.h"
#include "audio/voice.h"
#include "commands.h"
#include "files/output.h"

namespace vt::cli {
namespace {

// The options as read; plan_of() checks what they mean together.
struct Options {
    InstanceOptions inst;
    // Empty means that --freq-file was not given.
    std::string out, freq_file;
    std::vector<audio::Timed> at;
    std::vector<int> outlets;
    // freq and seconds reach the plan only when their options were given. gain is a plain factor,
    // not decibels.
    double freq = 0, seconds = 10, gain = 1, dc_hz = 5, fade_ms = 0;
    audio::Interp interp = audio::Interp::none;
    long long samplerate = 48000, samples = 0;
    // normalize_each is set only along with normalize, by the same option.
    bool normalize = false, normalize_each = false, dc_block = false;
};

// Everything checked and read before a file is opened.
struct Plan : audio::Script {
    int format = 0;
    double gain = 1;
    // Empty until render_file() fills it, from the measured peaks or from gain.
    std::vector<double> gains;  // one a channel, once known
    bool normalize = false, normalize_each = false;
    // Counted in frames at the output rate, where Options has the fade in milliseconds.
    audio::FinishSettings finish;
};

// Checks what the options mean together, loads the class and tries every
// message on a scratch instance, so that nothing is written when anything is wrong.
Plan plan_of(const Options& o, const host::SearchPath& path, const Parser& given) {
    Plan p;
    p.voice = voice();
    Prepared prep = prepare(o.inst, path);
    p.cls = prep.cls;
    std::string error;
    // The script takes the creation arguments as atoms, so their text is parsed here and refused
    // under the class's name.
    if (!explore::parse_args(prep.setup.args, p.atoms, error)) fail(USAGE, o.inst.name + ": " + error);
    // Messages stay as text in the script. Parsing here only sorts out those of kind none, which
    // --at drops as well.
    for (const std::string& m : prep.setup.messages) {
        host::Message parsed;
        if (host::parse_line(m, parsed, error) && parsed.kind != host::Message::Kind::none)
            p.messages.push_back(m);
    }
    // Passed on as numbers with their selectors, not as message text.
    for (const explore::Drive& d : prep.setup.exact) p.values.push_back({d.selector, d.value});
    p.samplerate = o.samplerate;
    // Copied only when given: an o.freq of 0 is a real setting that holds the output, so it cannot
    // also stand for the default of half the sample rate.
    if (given.given("--freq")) p.freq = o.freq;
    if (given.given("--freq") && !o.freq_file.empty()) fail(USAGE, "--freq and --freq-file exclude each other");
    p.interp = o.interp;
    if (given.given("--seconds")) p.seconds = o.seconds;
    if (given.given("--samples")) p.samples = o.samples;
    if (given.given("--outlets")) p.outlets = o.outlets;
    if (o.normalize && given.given("--gain")) fail(USAGE, "--normalize and --gain exclude each other");
    p.normalize = o.normalize;
    p.normalize_each = o.normalize_each;
    p.gain = o.gain;
    // The upper bound waits until here because --samplerate may follow --dc-block on the command
    // line.
    if (o.dc_block && o.dc_hz > static_cast<double>(p.samplerate))
        fail(USAGE,
             "--dc-block " + host::number_text(o.dc_hz) + ": not a frequency from 0 to the sample rate");
    if (!audio::format_of(o.out, p.format, error) || !files::writable(o.out, error)) fail(USAGE, error);
    p.timed = o.at;
    // Everything below dereferences p.samples and p.outlets, which the user may have left out, so
    // check() has to come first.
    if (!p.check({"--samplerate", "--seconds", "--samples", "--at", "--outlets"}, error)) fail(USAGE, error);
    p.finish.length = *p.samples;
    p.finish.dc_block = o.dc_block;
    p.finish.dc_hz = o.dc_hz;
    // Milliseconds to whole frames, rounded to the nearest: 10 ms at 48000 is 480 frames, 2.5 ms
    // at 44100 is 110.25 and becomes 110.
    p.finish.fade = std::llround(o.fade_ms * static_cast<double>(p.samplerate) / 1000);
    // The format takes these channels, this rate and this length, and the
    // file system the bytes a WAV file will need, before any work.
    std::uint64_t bytes = 0;
    const int channels = static_cast<int>(p.outlets->size()), rate = static_cast<int>(p.samplerate);
    if (!audio::check_format(o.out, p.format, channels, rate, *p.samples, bytes, error)) fail(USAGE, error);
    // A negative room means that the free space is not known, and bytes of 0 that no size was
    // worked out; either way the test is skipped. The sign is tested before the cast, which would
    // turn -1 into a huge number.
    const long long room = files::room(o.out);
    if (bytes > 0 && room >= 0 && bytes > static_cast<unsigned long long>(room))
        fail(IO, o.out + ": needs " + files::size_text(bytes) + ", and its file system has " +
                     files::size_text(static_cast<std::uint64_t>(room)) + " free");
    if (!o.freq_file.empty()) {
        // Read where it is given, refused where it is not a sound file; only
        // the frames the render reaches are kept.
        const int fd = ::open(o.freq_file.c_str(), O_RDONLY | O_CLOEXEC);
        // Opened only to see whether it can be read, and closed at once. That keeps an unreadable
        // file (IO) apart from a readable one that is not a sound file (USAGE).
        if (fd < 0) fail(IO, "--freq-file " + o.freq_file + ": cannot read: " + std::strerror(errno));
        close(fd);
        // No more frames than the output has can be used: 10 seconds at 48000 need at most 480000,
        // and limits::freq_frames caps longer renders.
        if (!audio::read_first_channel(o.freq_file, std::min<long long>(*p.samples, limits::freq_frames),
                                       p.freq_signal, error))
            fail(USAGE, "--freq-file " + error);
        // The last sample holds past the end of the file, so there must be at least one.
        if (p.freq_signal.empty()) fail(USAGE, "--freq-file " + o.freq_file + ": no samples");
    }
    return p;
}

// Renders straight into the file, or with --normalize runs the script twice: once to measure the
// peaks, once to write with the gains they give. The file is opened before either pass and counts
// as done only after commit().
int render_file(const Options& o, Plan& p) {
    std::string error;
    const int channels = static_cast<int>(p.outlets->size());
    const int rate = static_cast<int>(p.samplerate);
    // The output first: a target that cannot take the file is known before the work.
    audio::Writer file;
    if (!file.open(o.out, p.format, channels, rate, error)) fail(IO, "write error: " + error);
    if (p.normalize) {
        audio::Finish finish(p.finish, channels, rate);
        audio::Peaks peaks(channels);
        // The measuring pass writes nothing. Peaks are taken after finish.run(), so they include
        // the DC filter and the fades, just as the second pass will write them.
        const bool ok = audio::render(
            p,
            [&](float* f, int n) {
                finish.run(f, static_cast<std::size_t>(n));
                peaks.add(f, static_cast<std::size_t>(n));
                return true;
            },
            error);
        if (!ok) fail(USAGE, error);
        // The target is -1 dBFS, 10^(-1/20) or about 0.891, so a peak of 0.5 calls for a gain of
        // about 1.78.
        p.gains = audio::peak_gains(peaks.peak, std::pow(10.0, -1.0 / 20), p.normalize_each);
    }
    float peak = 0;
    const bool clipping = audio::clips(p.format);
    // A new Finish for the writing pass: the one above has already run to the end of the sound,
    // and its filter and fade position must start over.
    audio::Finish finish(p.finish, channels, rate);
    // Without --normalize every channel gets the same --gain.
    if (p.gains.empty()) p.gains.assign(p.outlets->size(), p.gain);
    // Gains that are all exactly 1 skip the multiplication.
    const bool scaling = std::any_of(p.gains.begin(), p.gains.end(), [](double g) { return g != 1; });
    std::string write_error;
    bool overflow = false;
    const bool ok = audio::render(
        p,
        [&](float* f, int n) {
            // Samples are interleaved, so n frames hold n times the number of channels.
            const std::size_t count = static_cast<std::size_t>(n) * p.outlets->size();
            finish.run(f, static_cast<std::size_t>(n));
            if (scaling)
                for (std::size_t k = 0; k < count; ++k) {
                    // k modulo the number of gains is the channel: in stereo, sample 5 takes gain
                    // 1. The product is a double and may not fit back into a float, as 1e38 times
                    // 10 does not. The test that follows then sets overflow and returns false,
                    // which stops the render.
                    const float scaled = static_cast<float>(f[k] * p.gains[k % p.gains.size()]);
                    // The gain itself would make an infinity of a finite sample.
                    if (std::isfinite(f[k]) && !std::isfinite(scaled)) return overflow = true, false;
                    // A sample that was already NaN or infinite gets here too, since only a finite
                    // one made infinite counts as overflow.
                    f[k] = scaled;
                }
            // Measured after scaling, on the values the file receives. A NaN leaves peak as it
            // was, because std::max keeps its first argument when the comparison is false.
            if (clipping)
                for (std::size_t k = 0; k < count; ++k) peak = std::max(peak, std::fabs(f[k]));
            return file.write(f, n, write_error);
        },
        error);
    if (!ok) {
        // Comes before the fail() calls, which do not return.
        file.abort();
        if (overflow)
            fail(USAGE, "--gain " + host::number_text(p.gain) +
                            ": the samples pass the range of a float (3.4e38); nothing written");
        // Overflow has been dealt with, so an empty write_error means that the render stopped by
        // itself and error has the reason; otherwise the file refused the samples.
        if (write_error.empty()) fail(USAGE, error);
        fail(IO, "write error: " + write_error);
    }
    if (!file.commit(error)) fail(IO, "write error: " + error);
    // Only a notice: the file is already committed and the status stays OK.
    if (clipping && peak > 1)
        say(o.out + ": the samples reach " + host::number_text(static_cast<double>(peak)) +
            " and this format clips at 1: try --normalize or --gain");
    return OK;
}

}  // namespace

// The option readers store into o and check each value alone. plan_of() then checks the values
// against each other and loads the class, and render_file() does the work, so a refused command
// line leaves no file opened for output.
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
                  // Split at the first space only, so '4800 freq 440' gives sample 4800 and the
                  // message "freq 440".
                  const std::size_t space = w[0].find(' ');
                  audio::Timed t;
                  Refusal part;
                  host::Message m;
                  std::string error;
                  // The reader's own refusal goes into part and is dropped, so a missing space and
                  // a bad number get the same advice.
                  if (space == std::string::npos ||
                      !Count{0, limits::samples}.read(w[0].substr(0, space), t.sample, part)) {
                      r = {"give the sample, then the message: --at '4800 reset'", ""};
                      return false;
                  }
                  t.text = w[0].substr(space + 1);
                  if (!one_line(t.text, r)) return false;
                  // Parsed now so that a bad message is refused with its option; what is kept is
                  // the text, not m.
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
                       if (audio::interp_of(w[0], o.interp)) return true;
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
                       // r.wrong is empty when the word was a number but outside the limits, as -1
                       // is; otherwise the reader's own reason is kept.
                       r = {r.wrong.empty() ? "out of range" : r.wrong,
                            "a duration from 0 to " + host::number_text(limits::seconds)};
                       return false;
                   }),
             "the length in seconds (default 10)");
    p.option("--samples", count(o.samples, 0, limits::samples), "the length in samples");
    p.option("--outlets", outlets(o.outlets),
             "the outlets to write, one channel each, in that order (default all)");
    p.option("--normalize",
             optional("all|each",
                      [&](std::span<const std::string> w, Refusal& r) {
                          // The word may be left out, so w can be empty and must be tested before
                          // w[0]; without a word it means "all".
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
                          // !(x >= 0) refuses NaN as well as negative numbers. Without a word
                          // dc_hz keeps its default of 5.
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
                       // The upper bound also keeps the later conversion to frames in range: at
                       // 48000 it comes to 4147200000, too many for 32 bits but well within a long
                       // long.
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
    Plan plan = plan_of(o, p.path(), p);
    return render_file(o, plan);
}

}  // namespace vt::cli
