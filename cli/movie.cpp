// vt movie: a density picture per frame while parameters move, encoded as
// MP4, WebM, animated PNG or GIF, with the orbit's sound as its track.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/finish.h"
#include "audio/render.h"
#include "commands.h"
#include "explore/movie.h"
#include "explore/video.h"
#include "explore/work.h"
#include "files/output.h"
#include "host/number.h"
#include "look.h"

namespace vt::cli {
namespace {

constexpr int samplerate = 48000;

// The sound of the orbit as vt render makes it, the swept values sent as
// messages at each frame's first sample; its DC removed, faded in and out
// over 20 ms and each channel at its own peak. Interleaved frames.
std::vector<float> sound_track(const Prepared& prep, const explore::MovieTask& task, int fps,
                               const std::vector<int>& outlets, double freq, bool freq_given) {
    audio::Script s;
    s.voice = voice();
    s.cls = prep.cls;
    std::string error;
    if (!explore::parse_args(prep.setup.args, s.atoms, error)) fail(USAGE, prep.setup.cls + ": " + error);
    for (const std::string& m : prep.setup.messages) {
        host::Message parsed;
        if (host::parse_line(m, parsed, error) && parsed.kind != host::Message::Kind::none) s.messages.push_back(m);
    }
    for (const explore::Drive& d : prep.setup.exact) s.values.push_back({d.selector, d.value});
    const long long samples = static_cast<long long>(task.frames) * samplerate / fps;
    for (int k = 0; k < task.frames; ++k)
        for (const explore::MovieSweep& w : task.sweeps)
            s.timed.push_back({static_cast<long long>(k) * samplerate / fps,
                               w.selector + " " + host::number_text(explore::sweep_value(w, k, task.frames))});
    if (freq_given) s.freq = freq;
    s.samplerate = samplerate;
    s.samples = samples;
    s.outlets = outlets;
    if (!s.check({"samplerate", "--seconds", "samples", "--sweep", "--axes"}, error)) fail(USAGE, error);
    const int channels = static_cast<int>(outlets.size());
    audio::FinishSettings f;
    f.dc_block = true;
    f.fade = samplerate / 50;
    f.length = samples;
    audio::Finish finish(f, channels, samplerate);
    std::vector<float> out;
    out.reserve(static_cast<std::size_t>(samples) * static_cast<std::size_t>(channels));
    if (!audio::render(
            s,
            [&](float* frames, int n) {
                finish.run(frames, static_cast<std::size_t>(n));
                out.insert(out.end(), frames, frames + static_cast<std::ptrdiff_t>(n) * channels);
                return true;
            },
            error))
        fail(USAGE, error);
    audio::Peaks peaks(channels);
    peaks.add(out.data(), out.size() / static_cast<std::size_t>(channels));
    const std::vector<double> gains = audio::peak_gains(peaks.peak, std::pow(10.0, -1.0 / 20), true);
    for (std::size_t k = 0; k < out.size(); ++k)
        out[k] = static_cast<float>(out[k] * gains[k % static_cast<std::size_t>(channels)]);
    return out;
}

}  // namespace

int movie_command(Call& call) {
    Parser p(call, "[OPTION]... --sweep MSG FROM TO -o FILE CLASS [ARG]...",
             "Make a movie of CLASS's density while parameters move: a picture per frame, the value of "
             "each --sweep easing from FROM to TO over the frames. The file is MP4 (H.264), WebM (VP9), "
             "an animated PNG or a GIF, by its extension; --sound adds the orbit's sound as vt render "
             "makes it, its parameters moving in step with the frames. The same command writes the same "
             "bytes for any --threads.");
    InstanceOptions inst;
    add_instance_options(p, inst, "vt-henon");
    explore::MovieTask task;
    explore::PlotTask& pic = task.picture;
    pic.width = 1280;
    pic.height = 720;
    task.threads = explore::hardware_threads();
    std::string output, background = "dark";
    std::vector<double> range;
    double seconds = 10, freq = 0;
    int fps = 30;
    bool sound = false;
    Look look;
    p.group("Movie");
    p.option("--sweep",
             words("MSG FROM TO", 3,
                   [&](std::span<const std::string> w, Refusal& r) {
                       explore::MovieSweep s;
                       if (!Real{}.read(w[1], s.from, r) || !Real{}.read(w[2], s.to, r)) {
                           r.needs = "MSG FROM TO, two finite numbers";
                           return false;
                       }
                       s.selector = w[0];
                       task.sweeps.push_back(s);
                       return true;
                   }),
             "move the value of MSG from FROM to TO over the movie (repeatable: several move together)");
    p.option("--seconds", real(seconds, {}, "S"), "the length (default 10)");
    p.option("--fps", count(fps, 1, 120), "frames a second (default 30)");
    p.option("--sound", flag(sound),
             "a sound track (MP4, WebM): the outlets across and up as left and right, at 48000 samples "
             "a second");
    p.option("--freq", real(freq, Real{}, "HZ"), "--sound: steps a second (default: half the sample rate)");
    p.group("Picture");
    p.option("--points", count(pic.points, 1, limits::points), "points a frame (default 1000000)");
    p.option("--transient", count(pic.transient, 0, limits::bangs),
             "bangs sent first in each frame and not drawn (default 1000)");
    p.option("--axes", outlets(pic.axes), "the outlets across and up (default from the class data)");
    add_range_option(p, range, "the window of every frame (default: the extent of nine frames and a margin of 2 %)");
    p.group("Output");
    p.option("-o,--output", text(output, "FILE"), "the movie: FILE.mp4, FILE.webm, FILE.png or FILE.gif", true);
    p.option("--size", size(pic.width, pic.height), "the frame in pixels, default 1280x720");
    p.option("--bare", flag(pic.bare), "the picture alone: no axes, labels, title or colour bar");
    p.option("--background", choice(background, {"dark", "white"}), "the background (default dark)");
    add_look_options(p, look);
    p.option("--threads", count(task.threads, 1, static_cast<int>(limits::threads)),
             "worker threads (default: the cores); the movie is the same");
    p.parse();

    if (task.sweeps.empty()) fail(USAGE, "a movie moves a parameter: give --sweep MSG FROM TO");
    if (!(seconds > 0) || seconds > 3600) fail(USAGE, "--seconds takes a length above 0, up to 3600");
    task.frames = std::max(1, static_cast<int>(std::lround(seconds * fps)));
    if (!p.given("--points")) pic.points = 1000000;
    if (!p.given("--transient")) pic.transient = -1;
    if (!range.empty()) {
        pic.range_given = true;
        pic.x0 = range[0], pic.x1 = range[1], pic.y0 = range[2], pic.y1 = range[3];
    }
    if (pic.axes.size() > 2) fail(USAGE, "--axes takes two outlets, I,J");
    if (p.given("--freq") && !sound) fail(USAGE, "--freq goes with --sound");
    pic.style = background == "white" ? explore::Style::white : explore::Style::dark;
    apply_look(p, look, pic);
    std::string error;
    explore::MovieFormat format;
    if (!explore::movie_format(output, format, error)) fail(USAGE, error);
    if (sound && !explore::has_sound(format))
        fail(USAGE, output + ": an animated PNG or a GIF has no sound track: write .mp4 or .webm for --sound");
    if (!files::writable(output, error)) fail(USAGE, error);

    Prepared prep = prepare(inst, p.path());
    pic.setup = prep.setup;
    pic.preset = inst.preset;
    pic.preset_messages = prep.preset_messages;
    // Every swept message is tried on the first frame's values before the work.
    {
        auto probe = explore::Instance::make(*prep.cls, prep.setup, error);
        if (!probe) fail(USAGE, error);
        for (const explore::MovieSweep& s : task.sweeps)
            if (!probe->send_value(host::intern(s.selector), s.from, error)) fail(USAGE, error);
        if (sound && pic.axes.empty() && probe->outlets() < 1) fail(USAGE, inst.name + " has no outlet to sound");
    }
    explore::MovieSpec spec;
    spec.format = format;
    spec.width = pic.width;
    spec.height = pic.height;
    spec.fps = fps;
    explore::ColourMap map(explore::ColourMap::light_on_dark);
    if (!explore::colour_map(pic.colours, pic.style, map, error)) fail(USAGE, error);
    spec.palette.push_back(explore::background_of(pic.style).argb());
    for (int k = 0; k < 255; ++k) spec.palette.push_back(map.at(k / 254.0));
    std::vector<int> sounded;
    if (sound) {
        const classdata::Picture& pc = prep.facts.picture;
        auto probe = explore::Instance::make(*prep.cls, prep.setup, error);
        const int outs = probe ? probe->outlets() : 1;
        int ax = pc.given ? pc.x : 0, ay = pc.given ? pc.y : (outs > 1 ? 1 : 0);
        if (!pic.axes.empty()) ax = ay = pic.axes[0];
        if (pic.axes.size() > 1) ay = pic.axes[1];
        sounded = ax == ay ? std::vector<int>{ax} : std::vector<int>{ax, ay};
        spec.channels = static_cast<int>(sounded.size());
        spec.samplerate = samplerate;
    }
    auto writer = explore::MovieWriter::open(spec, error);
    if (!writer) fail(USAGE, error);
    if (sound && !writer->sound(sound_track(prep, task, fps, sounded, freq, p.given("--freq")), error))
        fail(USAGE, error);
    if (!explore::movie_window(*prep.cls, prep.facts, task, error)) fail(USAGE, error);
    const bool terminal = isatty(STDERR_FILENO);
    std::string encode_error;
    const bool drawn = explore::movie_frames(
        *prep.cls, prep.facts, task,
        [&](int, const std::vector<std::uint32_t>& pixels) { return writer->frame(pixels, encode_error); },
        [&](int done) {
            if (terminal)
                std::fprintf(stderr, "\r%s: frame %d of %d", voice().c_str(), done, task.frames);
        },
        error);
    if (terminal) std::fprintf(stderr, "\r%*s\r", static_cast<int>(voice().size()) + 32, "");
    explore::release_drawing();
    if (!drawn) fail(USAGE, encode_error.empty() ? error : encode_error);
    std::string bytes;
    if (!writer->finish(bytes, error)) fail(USAGE, error);
    if (!files::write_file(output, bytes, error)) fail(IO, error);
    return OK;
}

}  // namespace vt::cli
