// The voice's stepping, interpolation and sample rule on a source that
// sends 0, 1, 2, ... (one value a bang), and vt render's files and errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "audio/finish.h"
#include "audio/soundfile.h"
#include "audio/voice.h"
#include "process.h"
#include "scratch.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

// An object whose bang k sends values[k] (the last one once past the end),
// or k itself, through the sink the voice hands back.
struct Counter {
    explicit Counter(std::vector<double> sent = {}) : values(std::move(sent)) {}
    Object object{nullptr, this};
    std::vector<double> values;
    int bangs = 0;
    std::vector<std::string> posts;
    embed::Sink sink;
    static void bang(Object* o) {
        auto* s = static_cast<Counter*>(o->host);
        const std::size_t k = static_cast<std::size_t>(s->bangs++);
        s->sink.on_float(s->sink.context, o, 0,
                         s->values.empty() ? static_cast<double>(k) : s->values[std::min(k, s->values.size() - 1)]);
    }
    static void post(void* c, const char* line) { static_cast<Counter*>(c)->posts.push_back(line); }
};

// n samples of the counter at freq / samplerate = ratio, through blocks of 64.
std::vector<float> run(audio::Interp interp, double ratio, int n, Counter& c) {
    audio::Voice v(1, "test~", {&c, Counter::post});
    c.sink = v.attach(&c.object, Counter::bang, nullptr);
    v.set_interp(interp);
    v.set_freq(static_cast<float>(ratio * 48000));
    std::vector<float> out(static_cast<std::size_t>(n));
    for (int at = 0; at < n; at += 64) {
        float* o = out.data() + at;
        v.process(std::min(64, n - at), nullptr, 48000, &o);
    }
    return out;
}

TEST(Voice, SteppingAndInterpolationOnARamp) {
    struct Case {
        audio::Interp interp;
        double ratio;
        std::vector<float> first;  // the first samples
    } cases[] = {
        // Sample 0 sends what the first bang sends; a step every 4 samples.
        {audio::Interp::none, 0.25, {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}},
        // Linear lags one step: from the previous value to the latest.
        {audio::Interp::linear, 0.25, {0, 0, 0, 0, 0, 0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75, 2}},
        // Catmull-Rom lags two steps; from a flat start its first segments dip.
        {audio::Interp::cubic,
         0.25,
         {0, 0, 0, 0, 0, -0.0234375, -0.0625, -0.0703125, 0, 0.1796875, 0.4375, 0.7265625, 1, 1.25}},
        {audio::Interp::none, 1, {0, 1, 2, 3, 4}},
        // Two steps a sample, and the cap: at most 64 steps in one sample.
        {audio::Interp::none, 2, {0, 2, 4, 6}},
        {audio::Interp::none, 1e9, {0, 64, 128, 192}},
        {audio::Interp::none, std::numeric_limits<double>::infinity(), {0, 64, 128}},
        // Zero, negative and NaN frequencies hold after the first bang.
        {audio::Interp::linear, 0, {0, 0, 0, 0}},
        {audio::Interp::none, -1, {0, 0, 0}},
        {audio::Interp::cubic, std::nan(""), {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Counter source;
        const std::vector<float> got = run(c.interp, c.ratio, 200, source);
        EXPECT_EQ(std::vector<float>(got.begin(), got.begin() + static_cast<long>(c.first.size())), c.first)
            << "interp " << static_cast<int>(c.interp) << " at " << c.ratio;
    }
    // Once the ramp is under way the cubic reproduces it exactly, two steps late.
    Counter source;
    const std::vector<float> cubic = run(audio::Interp::cubic, 0.25, 200, source);
    for (int s = 16; s < 200; ++s)
        EXPECT_EQ(cubic[static_cast<std::size_t>(s)], s / 4 - 2 + (s % 4) / 4.0f) << s;
    Counter held;
    run(audio::Interp::none, 0, 200, held);
    EXPECT_EQ(held.bangs, 1);
}

TEST(Voice, UnsafeValuesSendZeroAndPostOncePerBlowUp) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    Counter c{{1, nan, inf, nan, 2, -inf, 1e300, 3, 5}};
    const std::vector<float> got = run(audio::Interp::none, 1, 9, c);
    EXPECT_EQ(got, (std::vector<float>{1, 0, 0, 0, 2, 0, 0, 3, 5}));
    EXPECT_EQ(c.posts.size(), 2u);
    // The first finite value after a blow-up starts the interpolation afresh.
    Counter d{{1, nan, 4, 6}};
    EXPECT_EQ(run(audio::Interp::linear, 0.5, 8, d), (std::vector<float>{1, 1, 0, 0, 4, 4, 4, 5}));
}

// Every sample, also where a step starts (where the voice takes the value
// itself instead of the formula), is the formula over the history, on values
// that make the coefficients large, tiny, zero of either sign or unusable.
TEST(Voice, EachSampleIsTheFormulaOverTheHistory) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    const std::vector<double> values = {3e38,  -3e38,   1e-30, -0.0, 0.0, 2.5, 1e300, 7,
                                        -7,    0x1p-64, 3e38,  nan,  1,   2,   -inf,  4,
                                        -1e38, 1e38,    -1e38, 0.1,  0.2, 0.3};
    const auto usable = [](double v) { return std::fabs(v) < 0x1.ffffffp127; };
    for (audio::Interp interp : {audio::Interp::linear, audio::Interp::cubic})
        for (double ratio : {1.0, 0.5, 0.75}) {
            // The history and its rules, the formulas of voice.cpp term by term.
            double h[4] = {}, phase = 1;
            bool started = false, blown = false;
            std::size_t b = 0;
            std::vector<float> want;
            for (int k = 0; k < 60; ++k) {
                while (phase >= 1) {
                    phase -= 1;
                    const double v = values[std::min(b++, values.size() - 1)];
                    if (!started || (blown && usable(v) && !usable(h[3])))
                        h[0] = h[1] = h[2] = h[3] = v;
                    else
                        h[0] = h[1], h[1] = h[2], h[2] = h[3], h[3] = v;
                    started = true;
                    blown = !usable(v);
                }
                double v;
                if (interp == audio::Interp::linear) {
                    v = h[2] + (h[3] - h[2]) * phase;
                } else {
                    const double c1 = h[2] - h[0], c2 = ((2.0 * h[0] - 5.0 * h[1]) + 4.0 * h[2]) - h[3],
                                 c3 = 3.0 * (h[1] - h[2]) + (h[3] - h[0]);
                    v = h[1] + (0.5 * phase) * (c1 + phase * (c2 + phase * c3));
                }
                want.push_back(audio::sample_of(v));
                phase += ratio;
            }
            Counter c{values};
            const std::vector<float> got = run(interp, ratio, 60, c);
            for (std::size_t k = 0; k < want.size(); ++k)
                EXPECT_EQ(std::memcmp(&got[k], &want[k], sizeof(float)), 0)
                    << "interp " << static_cast<int>(interp) << " at " << ratio << ", sample " << k << ": "
                    << got[k] << " for " << want[k];
        }
}

TEST(Voice, SampleRule) {
    struct Case {
        double value;
        float sample;
    } cases[] = {
        {0.1, 0.1f},         {-3e19, -3e19f}, {0x1p64, 0x1p64f}, {0x1p65, 0}, {1e300, 0},        {-1e40, 0},
        {0x1p-63, 0x1p-63f}, {0x1p-64, 0},    {1e-40, 0},        {-0.0, 0},   {std::nan(""), 0},
    };
    for (const Case& c : cases) {
        const float s = audio::sample_of(c.value);
        EXPECT_EQ(std::memcmp(&s, &c.sample, sizeof s), 0) << c.value << " gave " << s;
    }
}

// The one rule of freq and interp, as every audio host applies it: a
// message takes its first atom, a number, or is refused with one line and
// changes nothing; an input that cannot refuse clamps.
TEST(Voice, FreqAndInterpRule) {
    const Atom none{};
    const Atom i2 = embed::int_atom(2), i3 = embed::int_atom(3), f1 = embed::float_atom(1.0f),
               half = embed::float_atom(1.5f), big = embed::float_atom(3e38f), word = embed::symbol_atom("fast"),
               minus = embed::int_atom(-100);
    struct Case {
        const char* selector;
        std::vector<Atom> atoms;
        bool taken;
        float freq;  // after it, from 440
        audio::Interp interp;  // after it, from none
    } cases[] = {
        {"freq", {i2}, true, 2, audio::Interp::none},
        {"freq", {big, word}, true, 3e38f, audio::Interp::none},
        {"freq", {minus}, true, -100, audio::Interp::none},
        {"freq", {}, false, 440, audio::Interp::none},
        {"freq", {word}, false, 440, audio::Interp::none},
        {"freq", {none}, false, 440, audio::Interp::none},
        {"interp", {i2}, true, 440, audio::Interp::cubic},
        {"interp", {f1, word}, true, 440, audio::Interp::linear},
        {"interp", {i3}, false, 440, audio::Interp::none},
        {"interp", {half}, false, 440, audio::Interp::none},
        {"interp", {minus}, false, 440, audio::Interp::none},
        {"interp", {word}, false, 440, audio::Interp::none},
        {"interp", {}, false, 440, audio::Interp::none},
    };
    for (const Case& c : cases) {
        audio::Voice v(1, "test~");
        v.set_freq(440);
        std::string error;
        EXPECT_EQ(v.message(c.selector, c.atoms.data(), c.atoms.size(), error), c.taken) << c.selector;
        EXPECT_EQ(v.freq(), c.freq) << c.selector;
        EXPECT_EQ(v.interp(), c.interp) << c.selector;
        if (!c.taken) {
            EXPECT_EQ(error, std::string(c.selector) == "freq" ? audio::freq_refusal : audio::interp_refusal);
        }
    }
    EXPECT_TRUE(audio::is_signal_message("freq") && audio::is_signal_message("interp"));
    EXPECT_FALSE(audio::is_signal_message("interpolate"));
    EXPECT_EQ(audio::freq_of(1e300), INFINITY);
    EXPECT_EQ(audio::freq_of(-1e39), -INFINITY);
    EXPECT_EQ(audio::freq_of(0.1), 0.1f);
    EXPECT_TRUE(std::isnan(audio::freq_of(NAN)));
    const std::pair<float, audio::Interp> inputs[] = {
        {0, audio::Interp::none},   {0.99f, audio::Interp::none},   {1, audio::Interp::linear},
        {1.5f, audio::Interp::linear}, {2, audio::Interp::cubic},   {7, audio::Interp::cubic},
        {-3, audio::Interp::none},  {NAN, audio::Interp::none},     {INFINITY, audio::Interp::cubic},
    };
    for (const auto& [v, want] : inputs) EXPECT_EQ(audio::interp_input(v), want) << v;
}

// The fades: 0 at the first and last sample, rising as a raised cosine, 1
// between; a fade longer than half the file meets in the middle.
TEST(Finish, FadesAndPeakGains) {
    EXPECT_EQ(audio::fade_gain(0, 1000, 100), 0);
    EXPECT_EQ(audio::fade_gain(999, 1000, 100), 0);
    EXPECT_DOUBLE_EQ(audio::fade_gain(50, 1000, 100), 0.5);
    EXPECT_DOUBLE_EQ(audio::fade_gain(949, 1000, 100), 0.5);
    EXPECT_DOUBLE_EQ(audio::fade_gain(25, 1000, 100), audio::fade_gain(974, 1000, 100));
    EXPECT_EQ(audio::fade_gain(100, 1000, 100), 1);
    EXPECT_EQ(audio::fade_gain(899, 1000, 100), 1);
    EXPECT_DOUBLE_EQ(audio::fade_gain(5, 20, 400), 0.5);
    EXPECT_EQ(audio::fade_gain(7, 1000, 0), 1);

    // Frames in blocks of any size get the same fades as in one.
    const audio::FinishSettings fades{false, 5, 30, 200};
    std::vector<float> whole(400, 1.0f), pieces = whole;
    audio::Finish(fades, 2, 48000).run(whole.data(), 200);
    audio::Finish in_pieces(fades, 2, 48000);
    for (std::size_t at = 0; at < 200; at += 7)
        in_pieces.run(pieces.data() + 2 * at, std::min<std::size_t>(7, 200 - at));
    EXPECT_EQ(whole, pieces);
    for (std::size_t k = 0; k < 200; ++k) {
        EXPECT_EQ(whole[2 * k], static_cast<float>(audio::fade_gain(static_cast<std::int64_t>(k), 200, 30)));
        EXPECT_EQ(whole[2 * k], whole[2 * k + 1]);
    }

    audio::Peaks peaks(3);
    const float frames[] = {0.5f, -2, 0, -1, 1, 0};
    peaks.add(frames, 2);
    EXPECT_EQ(peaks.peak, (std::vector<float>{1, 2, 0}));
    EXPECT_EQ(audio::peak_gains(peaks.peak, 1, false), (std::vector<double>{0.5, 0.5, 0.5}));
    EXPECT_EQ(audio::peak_gains(peaks.peak, 1, true), (std::vector<double>{1, 0.5, 1}));
}

// The high-pass on a step: the coefficient of [hip~ HZ], the first sample
// the step itself times the gain, then a decay to 0; HZ 0 or less passes
// the signal.
TEST(Finish, HighPassOnAStep) {
    audio::HighPass h(5, 48000);
    EXPECT_EQ(h.coefficient(), static_cast<float>(1 - 5 * (2 * 3.14159) / 48000));
    std::vector<float> step(48000, 1.0f);
    h.run(step.data(), step.size());
    EXPECT_EQ(step[0], static_cast<float>(0.5 * (1 + h.coefficient())));
    for (std::size_t k = 1; k < step.size(); ++k) ASSERT_LE(step[k], step[k - 1]) << k;
    EXPECT_LT(step[2000], step[1000]);
    EXPECT_EQ(step.back(), 0) << "in single precision the decay ends at 0 within a second";
    for (double hz : {0.0, -3.0}) {
        audio::HighPass pass(hz, 48000);
        std::vector<float> same{0.25f, -1, 3};
        pass.run(same.data(), same.size());
        EXPECT_EQ(same, (std::vector<float>{0.25f, -1, 3})) << hz;
    }
}

// What the options do to a file: DC gone, each channel at its own peak,
// silence at both ends.
TEST(Render, DcBlockFadeAndNormalizeEach) {
    Scratch s;
    const auto rendered = [&](std::vector<std::string> options, const std::string& cls) {
        std::vector<std::string> args{"render", "--seconds", "4", "-o", s.file("f.wav")};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(cls);
        const RunResult r = run_vt(args);
        EXPECT_EQ(r.status, 0) << r.err;
        audio::Sound got;
        std::string error;
        EXPECT_TRUE(audio::read(s.file("f.wav"), got, error)) << error;
        return got;
    };
    const auto mean = [](const audio::Sound& a, int c) {
        double sum = 0;
        for (std::int64_t k = 0; k < a.length(); ++k)
            sum += a.frames[static_cast<std::size_t>(k * a.channels + c)];
        return sum / static_cast<double>(a.length());
    };
    const auto peaks = [](const audio::Sound& a) {
        audio::Peaks p(a.channels);
        p.add(a.frames.data(), static_cast<std::size_t>(a.length()));
        return p.peak;
    };
    const double dbfs = std::pow(10.0, -1.0 / 20);
    // vt-logistic's x moves in 0 to 1 about 0.6; vt-lorenz's z about 24.
    EXPECT_GT(mean(rendered({"--freq", "880"}, "vt-logistic"), 0), 0.5);
    EXPECT_LT(std::fabs(mean(rendered({"--freq", "880", "--dc-block", "5"}, "vt-logistic"), 0)), 0.01);
    const audio::Sound lorenz =
        rendered({"--freq", "8000", "--dc-block", "--normalize", "each"}, "vt-lorenz");
    EXPECT_LT(std::fabs(mean(lorenz, 2)), 0.02);
    for (float p : peaks(lorenz)) EXPECT_NEAR(p, dbfs, 1e-6);
    const std::vector<float> common = peaks(rendered({"--freq", "8000", "--normalize"}, "vt-lorenz"));
    EXPECT_NEAR(*std::max_element(common.begin(), common.end()), dbfs, 1e-6);
    EXPECT_LT(common[0], 0.5 * dbfs) << "x is the quietest when z sets the gain";
    const audio::Sound faded = rendered({"--fade", "50", "--outlets", "0"}, "vt-henon");
    EXPECT_EQ(faded.frames.front(), 0);
    EXPECT_EQ(faded.frames.back(), 0);
    EXPECT_NE(faded.frames[2400], 0);
    // Left out, a value takes no class: --dc-block and --normalize just before it.
    EXPECT_EQ(rendered({"--dc-block", "vt-lorenz", "1", "1"}, "1").channels, 3);
    EXPECT_EQ(rendered({"--normalize", "vt-henon", "0.5"}, "0.5").channels, 2);
}

// The channels are the outlets asked for, in that order, a repeated one
// too: the same samples as the outlets of the whole render, past the first
// block of frames.
TEST(Render, ChannelsAreTheOutletsInTheirOrder) {
    Scratch s;
    const std::vector<std::string> common = {"render", "--freq",    "30000", "--interp",
                                             "cubic",  "--samples", "70000"};
    std::vector<std::string> all = common, some = common;
    all.insert(all.end(), {"-o", s.file("all.wav"), "vt-lorenz"});
    some.insert(some.end(), {"--outlets", "2,2,0", "-o", s.file("some.wav"), "vt-lorenz"});
    for (const auto& args : {all, some}) {
        const RunResult r = run_vt(args);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    audio::Sound a, b;
    std::string error;
    ASSERT_TRUE(audio::read(s.file("all.wav"), a, error)) << error;
    ASSERT_TRUE(audio::read(s.file("some.wav"), b, error)) << error;
    ASSERT_EQ(a.channels, 3);
    ASSERT_EQ(b.channels, 3);
    ASSERT_EQ(a.length(), b.length());
    const int from[] = {2, 2, 0};
    for (std::int64_t k = 0; k < b.length(); ++k)
        for (int c = 0; c < 3; ++c) {
            const float x = b.frames[static_cast<std::size_t>(k * 3 + c)];
            const float y = a.frames[static_cast<std::size_t>(k * 3 + from[c])];
            ASSERT_EQ(std::memcmp(&x, &y, sizeof x), 0) << "channel " << c << ", frame " << k;
        }
}

TEST(Render, WritesTheRateChannelsAndLengthAsked) {
    Scratch s;
    struct Case {
        std::vector<std::string> options;
        std::string file;
        int channels, rate;
        std::int64_t length;
    } cases[] = {
        {{"vt-lorenz", "--samples", "1000"}, "a.wav", 3, 48000, 1000},
        {{"vt-lorenz", "--outlets", "2,0", "--seconds", "0.5", "--samplerate", "44100", "--normalize"},
         "b.flac",
         2,
         44100,
         22050},
        {{"vt-henon", "--seconds", "0.25", "--gain", "0.5", "--interp", "cubic"}, "c.ogg", 2, 48000, 12000},
    };
    for (const Case& c : cases) {
        // Options first, then the class.
        std::vector<std::string> args{"render"};
        args.insert(args.end(), c.options.begin() + 1, c.options.end());
        args.insert(args.end(), {"-o", s.file(c.file), c.options.front()});
        const RunResult r = run_vt(args);
        EXPECT_EQ(r.status, 0) << r.err;
        audio::Sound got;
        std::string error;
        ASSERT_TRUE(audio::read(s.file(c.file), got, error)) << error;
        EXPECT_EQ(got.channels, c.channels) << c.file;
        EXPECT_EQ(got.samplerate, c.rate) << c.file;
        EXPECT_EQ(got.length(), c.length) << c.file;
    }
    // Normalized: the peak at -1 dBFS, within FLAC's 24-bit step.
    audio::Sound b;
    std::string error;
    ASSERT_TRUE(audio::read(s.file("b.flac"), b, error));
    float peak = 0;
    for (float f : b.frames) peak = std::max(peak, std::fabs(f));
    EXPECT_NEAR(peak, std::pow(10.0, -1.0 / 20), 1.0 / (1 << 23));
    EXPECT_EQ(s.files(), 3u) << "no temporary file is left";
}

TEST(Render, BadOptionsExitTwoAndWriteNothing) {
    Scratch s;
    const std::string out = s.file("x.wav");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"vt-lorenz", "--outlets", "3"}, "has outlets 0 to 2"},
        {{"vt-lorenz", "--outlets", "0,x"}, "x is not an outlet number"},
        {{"vt-lorenz", "--outlets", "2,1,3"}, "--outlets 2,1,3: 3 is not an outlet of vt-lorenz, which has outlets 0 to 2"},
        {{"vt-lorenz", "--freq", "fast"}, "--freq fast: not a number"},
        {{"vt-lorenz", "--interp", "spline"}, "none, linear or cubic"},
        {{"vt-lorenz", "--samples", "-4"}, "not a count"},
        {{"vt-lorenz", "--seconds", "1", "--samples", "4"}, "exclude each other"},
        {{"vt-lorenz", "--gain", "2", "--normalize"}, "exclude each other"},
        {{"vt-lorenz", "--normalize", "peak"}, "--normalize peak: all"},
        {{"vt-lorenz", "--dc-block", "-1"}, "--dc-block -1: not a frequency"},
        {{"vt-lorenz", "--dc-block", "5hz"}, "--dc-block 5hz: not a frequency"},
        {{"vt-lorenz", "--fade", "x"}, "--fade x: not a duration"},
        {{"vt-lorenz", "--samplerate", "0"}, "--samplerate 0"},
        {{"vt-lorenz", "-m", "nosuch 1"}, "no method"},
        {{"vt-lorenz", "--at", "100 nosuch"}, "--at 100 nosuch: "},
        {{"vt-lorenz", "--at", "reset"}, "give the sample, then the message"},
        {{"vt-lorenz", "-m", "interp 3"}, "vt-lorenz: \"interp 3\": interp takes 0 (none), 1 (linear) or 2 (cubic)"},
        {{"vt-lorenz", "-m", "interp linear"}, "interp takes 0 (none), 1 (linear) or 2 (cubic)"},
        {{"vt-lorenz", "-m", "freq fast"}, "vt-lorenz: \"freq fast\": freq takes a number, the iteration frequency in Hz"},
        {{"vt-nosuch"}, "no vt-nosuch.so"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"render"};
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        args.insert(args.end(), {"-o", out, c.args.front()});
        const RunResult r = run_vt(args);
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    for (const std::string& file : {s.file("x.mp3"), s.file("x"), s.file("no/such/dir/x.wav")}) {
        const RunResult r = run_vt({"render", "-o", file, "vt-lorenz"});
        EXPECT_EQ(r.status, 2) << file;
        EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
    }
    EXPECT_EQ(s.files(), 0u);
}

// A file that cannot grow (the file size limit) is a write error: exit 3,
// one line, and neither the file nor its temporary name remains.
TEST(Render, WriteErrorExitsThree) {
    Scratch s;
    const RunResult r = run_program(
        "sh", {"-c", "trap '' XFSZ; ulimit -f 16; exec \"$0\" render --seconds 2 -o \"$1\" vt-lorenz",
               VT_PROGRAM, s.file("big.wav")});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("vt render: write error: "), std::string::npos) << r.err;
    EXPECT_EQ(s.files(), 0u);
}

}  // namespace
}  // namespace vt::test
