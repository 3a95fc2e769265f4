// Density pictures as an artist chooses them: the block path against the
// bang path, tone curves, colour maps and their bar, supersampling, the same
// bytes for any thread count; and movies, decoded back through libavformat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "classdata/classdata.h"
#include "explore/density.h"
#include "explore/movie.h"
#include "explore/plot.h"
#include "explore/video.h"
#include "harness.h"
#include "png.h"
#include "process.h"
#include "scratch.h"

namespace vt::test {
namespace {

// Reads the file byte for byte; binary mode keeps PNG and movie bytes from being altered by
// newline translation. A file that can't be opened gives an empty string and no error, so callers
// check the command's status or decode the result first.
std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A failed read is recorded with EXPECT rather than ASSERT, since ASSERT can't be used in a
// function that returns a value. The caller then carries on with whatever the facts hold, in a
// test already marked as failed.
classdata::Facts facts_of(const std::string& name) {
    classdata::Facts facts;
    std::string error;
    EXPECT_TRUE(classdata::read_facts(name, {VT_PLUGIN_DIR}, facts, error)) << error;
    return facts;
}

// The counts of a density picture as plot() makes them, bare, in a fixed window.
explore::PlotReport counts_of(const std::string& cls, long long points, int orbits, int threads,
                              std::vector<std::string> messages = {}) {
    explore::PlotTask task;
    task.setup = {cls, {}, std::move(messages)};
    task.points = points;
    // The bang side of the block path test throws away the same 100 steps; the two numbers must
    // stay equal or the orbits compared are shifted against each other.
    task.transient = 100;
    task.width = 96;
    task.height = 64;
    task.bare = true;
    // A fixed window keeps the bins independent of the points drawn. The size and the -3 to 3
    // range have to match the histogram that the block path test fills by hand.
    task.range_given = true;
    task.x0 = task.y0 = -3;
    task.x1 = task.y1 = 3;
    task.orbits = orbits;
    task.threads = threads;
    // The callers compare the raw bin counts in the report; the figure itself is only checked for
    // being there.
    task.keep_counts = true;
    task.progress = false;
    explore::PlotReport report;
    std::string error;
    auto fig = explore::plot(load(cls), facts_of(cls), task, report, error);
    EXPECT_TRUE(fig) << error;
    return report;
}

// Plots each class through plot(), then rebuilds the same histogram by stepping an instance one
// bang at a time. The two must agree bin by bin, which pins down the transient, the choice of axes
// and the number of points.
TEST(Density, BlockPathCountsWhatTheBangsSend) {
    // vt-henon and vt-clifford step through the block path, vt-logistic
    // draws x(n+1) against x(n); each against its bangs through the host.
    struct Case {
        const char* cls;
        // Outlets drawn across and up. Equal numbers mean a return map, each value against the one
        // before it. counts_of names no axes, so these must be the ones plot() picks by itself.
        int ax, ay;
    } cases[] = {{"vt-henon", 0, 1}, {"vt-clifford", 1, 0}, {"vt-logistic", 0, 0}, {"vt-lorenz", 0, 2}};
    for (const Case& c : cases) {
        // Without a block function there would be no block path to hold against the bangs, and the
        // comparison would prove nothing.
        ASSERT_NE(load(c.cls).block, nullptr) << c.cls;
        const long long points = 1000;  // not a multiple of a block
        explore::PlotReport report = counts_of(c.cls, points, 1, 1);
        std::string error;
        auto inst = explore::Instance::make(load(c.cls), explore::Setup{c.cls, {}, {}}, error);
        ASSERT_TRUE(inst) << error;
        explore::Histogram h(96, 64, -3, 3, -3, 3);
        for (int k = 0; k < 100; ++k) inst->bang();
        double prev = 0;
        // A return map needs one value before its first point, so it takes an extra bang here.
        // After the transient, bang 101 only fills prev, and the first point is (value 101, value
        // 102).
        if (c.ax == c.ay) inst->bang(), prev = inst->values()[0];
        for (long long k = 0; k < points; ++k) {
            inst->bang();
            const std::vector<double>& v = inst->values();
            if (c.ax == c.ay) {
                h.add(prev, v[0]);
                prev = v[0];
            } else {
                h.add(v[static_cast<std::size_t>(c.ax)], v[static_cast<std::size_t>(c.ay)]);
            }
        }
        EXPECT_EQ(report.counts, h.counts()) << c.cls;
        // Points outside the window leave no trace in the bins, so the total shows that none was
        // lost or stepped twice.
        EXPECT_EQ(report.drawn + report.outside, h.drawn() + h.outside()) << c.cls;
    }
}

// 70001 is 7 x 10000 + 1, so the points don't divide evenly among the orbits. The check on drawn
// shows that the odd point is kept and that all of them land inside the window.
TEST(Density, OrbitsCountTheSameOnAnyThreads) {
    // Seven orbits in groups walked in turn: the same counts for 1, 2, 3 and 8 threads.
    const explore::PlotReport one = counts_of("vt-clifford", 70001, 7, 1);
    for (int threads : {2, 3, 8}) EXPECT_EQ(counts_of("vt-clifford", 70001, 7, threads).counts, one.counts);
    EXPECT_EQ(one.drawn, 70001u);
}

TEST(Density, ToneCurvesOnAFixture) {
    // Lit bins of 1, 2, 2, 4 and 8 points, and an empty one.
    const std::vector<std::uint32_t> counts = {0, 1, 2, 2, 4, 8};
    struct Case {
        explore::Tone tone;
        double gamma;
        // Expected brightness at counts 1, 2, 4 and 8, where 8 is the largest. Log gives log n /
        // log 8, so 2 maps to 1/3. Linear gives n / 8, and sqrt its root. Eq gives the share of
        // lit bins holding at most n points: of five lit bins three hold 2 or fewer, hence 0.6.
        // Gamma raises the result to 1 / gamma, so linear with gamma 2 turns 2/8 into 0.5.
        double at1, at2, at4, at8;
    } cases[] = {
        {explore::Tone::log, 1, 0, 1 / 3.0, 2 / 3.0, 1},
        {explore::Tone::linear, 1, 0.125, 0.25, 0.5, 1},
        {explore::Tone::sqrt, 1, std::sqrt(0.125), 0.5, std::sqrt(0.5), 1},
        {explore::Tone::eq, 1, 0.2, 0.6, 0.8, 1},
        {explore::Tone::linear, 2, std::sqrt(0.125), 0.5, std::sqrt(0.5), 1},
    };
    for (const Case& c : cases) {
        const explore::ToneCurve curve(c.tone, c.gamma, counts);
        EXPECT_NEAR(curve.at(1), c.at1, 1e-12);
        EXPECT_NEAR(curve.at(2), c.at2, 1e-12);
        EXPECT_NEAR(curve.at(4), c.at4, 1e-12);
        EXPECT_NEAR(curve.at(8), c.at8, 1e-12);
        // Only the order and the range of the ticks are checked, not how many come back for the 4
        // asked for. They must lie between 1 and the largest count, since those are the counts the
        // curve covers.
        const std::vector<std::uint32_t> ticks = curve.ticks(4);
        ASSERT_FALSE(ticks.empty());
        EXPECT_TRUE(std::is_sorted(ticks.begin(), ticks.end()));
        EXPECT_GE(ticks.front(), 1u);
        EXPECT_LE(ticks.back(), 8u);
    }
    // Every count takes the top colour when none is above 1.
    for (explore::Tone t : {explore::Tone::log, explore::Tone::eq})
        EXPECT_EQ(explore::ToneCurve(t, 1, {0, 1, 1}).at(1), 1);
    // The log curve is today's tone: the same pixels as Histogram::tone().
    explore::Histogram h(3, 1, 0, 3, 0, 1);
    // Seven points in the first bin, two in the second and none in the third, so the comparison
    // below covers the top colour, one in between and an empty bin.
    for (int k = 0; k < 7; ++k) h.add(0.5, 0.5);
    h.add(1.5, 0.5);
    h.add(1.5, 0.5);
    const explore::ColourMap map(explore::ColourMap::light_on_dark);
    EXPECT_EQ(h.tone(map, {}), h.tone(map, {}, explore::ToneCurve(explore::Tone::log, 1, h.counts())));
    std::string error;
    explore::Tone t;
    EXPECT_FALSE(explore::tone_named("cube", t, error));
    EXPECT_NE(error.find("log, linear, sqrt and eq"), std::string::npos) << error;
    // Up to five digits a count is written out; from 100000 on it becomes a power of ten with at
    // most one decimal. 9960000 is 9.96e6, which rounds to 10.0e6 and has to carry over to 1e7
    // rather than print as 10e6.
    struct Label {
        std::uint64_t n;
        const char* text;
    } labels[] = {{1, "1"}, {99999, "99999"}, {100000, "1e5"}, {250000, "2.5e5"}, {9960000, "1e7"}};
    for (const Label& l : labels) EXPECT_EQ(explore::count_label(l.n), l.text);
}

TEST(Density, ColourMapsByNameForEitherBackground) {
    std::string error;
    // The kind given here is only a starting value; each successful colour_map() call replaces it.
    explore::ColourMap dark(explore::ColourMap::diverging), white(explore::ColourMap::diverging);
    for (const explore::NamedMap& m : explore::colour_maps()) {
        ASSERT_TRUE(explore::colour_map(m.name, explore::Style::dark, dark, error)) << m.name;
        ASSERT_TRUE(explore::colour_map(m.name, explore::Style::white, white, error)) << m.name;
        // Dark end first on a dark background, light end first on white.
        EXPECT_EQ(dark.table(), white.reversed().table()) << m.name;
        // Sums the three colour channels and leaves out the alpha byte on top. That is enough to
        // tell the dark end from the light one; the steps between the ends are not checked.
        auto grey = [](std::uint32_t p) { return ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255); };
        EXPECT_LT(grey(dark.table()[0]), grey(dark.table()[255])) << m.name;
    }
    // The published tables, end to end.
    ASSERT_TRUE(explore::colour_map("viridis", explore::Style::dark, dark, error));
    // Table entries are packed as alpha, red, green, blue from the top byte down, so this is
    // opaque 44 01 54.
    EXPECT_EQ(dark.table()[0], 0xff440154u);
    EXPECT_EQ(dark.table()[255], 0xfffde725u);
    // The defaults are the maps of before.
    ASSERT_TRUE(explore::colour_map("", explore::Style::white, white, error));
    // An empty name stands for the default map of the given style.
    EXPECT_EQ(white.table(), explore::ColourMap(explore::ColourMap::dark_on_white).table());
    EXPECT_FALSE(explore::colour_map("rainbow", explore::Style::dark, dark, error));
    EXPECT_NE(error.find("viridis"), std::string::npos) << error;
}

TEST(Density, SupersamplingAveragesInLinearLight) {
    // Black and white in a 2 x 2 box: half the light, sRGB 188, not 128.
    // Three reds and a black: three quarters of the light, 225.
    const std::vector<std::uint32_t> box = {0xff000000u, 0xffffffffu, 0xffff0000u, 0xffff0000u,
                                            0xffffffffu, 0xff000000u, 0xffff0000u, 0xff000000u};
    // The input is 4 wide and 2 high, stored row by row, so each box takes two neighbours from the
    // first row and the two below them: black, white, white, black on the left, and red, red, red,
    // black on the right.
    const std::vector<std::uint32_t> out = explore::reduce_box(box, 4, 2, 2);
    ASSERT_EQ(out.size(), 2u);
    // 0xbc is 188 and 0xe1 is 225. Alpha stays at 255, and the black pixel in the red box adds
    // nothing to green or blue.
    EXPECT_EQ(out[0], 0xffbcbcbcu);
    EXPECT_EQ(out[1], 0xffe10000u);
}

TEST(Density, LookOptionsOnTheCommandLine) {
    Scratch s;
    // The extra options come after the standing ones, so a case can give --size a second time and
    // have it count, as the bin limit case below does.
    auto plot = [&](std::vector<std::string> extra, const std::string& file) {
        std::vector<std::string> args = {"plot", "--preset", "classic", "--points", "200000", "--size", "240x160"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"-o", s.file(file), "vt-clifford"});
        return run_vt(args);
    };
    // The colour bar takes room from the plot; its top is the map's top colour.
    ASSERT_EQ(plot({"--colours", "viridis"}, "bar.png").status, 0);
    ASSERT_EQ(plot({"--colours", "viridis", "--no-legend"}, "plain.png").status, 0);
    // A column that runs down the map, light to dark, over most of the height.
    explore::ColourMap viridis(explore::ColourMap::diverging);
    std::string error;
    ASSERT_TRUE(explore::colour_map("viridis", explore::Style::dark, viridis, error));
    // Looks for a column whose pixels step through the viridis table from top to bottom without
    // ever going back up. A pixel that is not in the table gets index 256 and is skipped without
    // ending the run, so frames or ticks across the bar do no harm. In a picture 160 high the run
    // must exceed 80 pixels, which a column of scattered density colours is not expected to reach.
    auto has_bar = [&](const Png& p) {
        for (int x = 0; x < p.width; ++x) {
            // Starting at 256 lets the first map colour found in the column begin the run,
            // whatever its index.
            int run = 0, last = 256;
            for (int y = 0; y < p.height; ++y) {
                const auto& t = viridis.table();
                const int k = static_cast<int>(std::find(t.begin(), t.end(), p.at(x, y)) - t.begin());
                if (k < 256 && k <= last) ++run, last = k;
            }
            if (run > p.height / 2) return true;
        }
        return false;
    };
    EXPECT_TRUE(has_bar(read_png(s.file("bar.png"))));
    EXPECT_FALSE(has_bar(read_png(s.file("plain.png"))));
    // Each curve, a gamma and supersampling: a picture, the same for 1 and 3 threads.
    const std::vector<std::vector<std::string>> looks = {
        {"--tone", "linear"}, {"--tone", "sqrt", "--gamma", "2"}, {"--tone", "eq", "--colours", "magma"},
        {"--supersample", "3", "--orbits", "4"}, {"--background", "white", "--colours", "fire"}};
    for (const auto& look : looks) {
        std::vector<std::string> one = look, three = look;
        one.insert(one.end(), {"--threads", "1"});
        three.insert(three.end(), {"--threads", "3"});
        ASSERT_EQ(plot(one, "1.png").status, 0) << look[0];
        ASSERT_EQ(plot(three, "3.png").status, 0) << look[0];
        // Both runs were asserted to succeed first; otherwise two missing files would read as two
        // empty strings and compare equal.
        EXPECT_EQ(slurp(s.file("1.png")), slurp(s.file("3.png"))) << look[0];
    }
    // The list, and what is refused.
    RunResult list = run_vt({"plot", "--colours", "list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("viridis"), std::string::npos);
    // Each row must end with status 2 and its message. In the last one, 16384 x 16384 is exactly
    // 2^28 bins and would fit alone, but supersampling by 4 multiplies both sides and asks for
    // 2^32.
    struct Bad {
        std::vector<std::string> args;
        const char* message;
    } bad[] = {{{"--colours", "rainbow"}, "no colour map \"rainbow\""},
               {{"--tone", "cube"}, "--tone needs log, linear, sqrt or eq"},
               {{"--gamma", "0"}, "--gamma takes a number above 0"},
               {{"--supersample", "5"}, "--supersample needs"},
               {{"--series", "--tone", "eq"}, "go with density pictures and sweeps"},
               {{"--dpi", "0"}, "--dpi takes"},
               {{"--supersample", "4", "--size", "16384x16384"}, "at most 2^28 bins"}};
    for (const Bad& b : bad) {
        RunResult r = plot(b.args, "bad.png");
        EXPECT_EQ(r.status, 2) << b.message;
        EXPECT_NE(r.err.find(b.message), std::string::npos) << r.err;
    }
    // A vector page at its dpi: 240 x 160 pixels at 150 dpi are 115.2 x 76.8 pt.
    ASSERT_EQ(plot({}, "page.svg").status, 0);
    // A point is 1/72 inch, so 240 pixels at 150 dpi come to 240 x 72 / 150 = 115.2.
    EXPECT_NE(slurp(s.file("page.svg")).find("width=\"115.2pt\" height=\"76.8pt\""), std::string::npos);
}

// A small movie made by the library, and what decoding it finds.
std::string small_movie(explore::MovieFormat format, int frames, int channels, explore::MovieFacts& facts,
                        int threads = 2) {
    // The steps run in a fixed order: open the writer, hand over the whole sound track, settle the
    // window for the sweep, draw and write the frames, finish, then decode the bytes. Failures are
    // recorded without stopping, except where going on would use a null writer.
    explore::MovieTask task;
    explore::PlotTask& p = task.picture;
    p.setup = {"vt-henon", {}, {}};
    p.points = 20000;
    p.width = 64;
    p.height = 48;
    p.bare = true;
    task.sweeps = {{"a", 1.2, 1.4}};
    task.frames = frames;
    task.threads = threads;
    std::string error;
    explore::MovieSpec spec;
    spec.format = format;
    spec.width = 64;
    spec.height = 48;
    spec.fps = 10;
    spec.channels = channels;
    spec.palette = {0xff000000u, 0xffffffffu};
    auto writer = explore::MovieWriter::open(spec, error);
    EXPECT_TRUE(writer) << error;
    if (!writer) return {};
    // Samples per channel at 48000 a second and 10 frames a second: 4800 for each frame, so 12
    // frames give 57600. The buffer below holds that many for each channel.
    const long long samples = frames * 48000LL / 10;
    if (channels) {
        std::vector<float> sound(static_cast<std::size_t>(samples * channels));
        for (std::size_t k = 0; k < sound.size(); ++k) sound[k] = static_cast<float>(std::sin(k * 0.01) * 0.5);
        EXPECT_TRUE(writer->sound(sound, error)) << error;
    }
    const classdata::Facts facts_ = facts_of("vt-henon");
    EXPECT_TRUE(explore::movie_window(load("vt-henon"), facts_, task, error)) << error;
    // The frame number is ignored and the writer isn't told it, so frames have to arrive in order
    // however many threads draw them.
    EXPECT_TRUE(explore::movie_frames(
        load("vt-henon"), facts_, task,
        [&](int, const std::vector<std::uint32_t>& px) { return writer->frame(px, error); }, [](int) {}, error))
        << error;
    std::string bytes;
    // The movie's bytes are handed over only here, once the last frame is in.
    EXPECT_TRUE(writer->finish(bytes, error)) << error;
    EXPECT_TRUE(explore::read_movie(bytes, facts, error)) << error;
    return bytes;
}

TEST(Movie, DecodesToItsFramesAndSound) {
    struct Case {
        explore::MovieFormat format;
        int channels;
        const char* video;
        const char* audio;
        long long codec_frame;  // the sound encoder's frame: the track may end inside it
    } cases[] = {{explore::MovieFormat::mp4, 2, "h264", "aac", 1024},
                 {explore::MovieFormat::webm, 1, "vp9", "opus", 960},
                 {explore::MovieFormat::apng, 0, "apng", "", 0},
                 {explore::MovieFormat::gif, 0, "gif", "", 0}};
    for (const Case& c : cases) {
        explore::MovieFacts facts;
        const std::string bytes = small_movie(c.format, 12, c.channels, facts);
        EXPECT_EQ(facts.width, 64) << c.video;
        EXPECT_EQ(facts.height, 48) << c.video;
        EXPECT_EQ(facts.frames, 12) << c.video;
        EXPECT_EQ(facts.video_codec, c.video);
        EXPECT_EQ(facts.audio_codec, c.audio);
        EXPECT_EQ(facts.channels, c.channels);
        if (c.channels) {
            EXPECT_EQ(facts.samplerate, 48000);
            // 1.2 seconds of sound, to within one of the encoder's frames.
            EXPECT_GE(facts.sound_samples, 57600 - c.codec_frame) << c.video;
            EXPECT_LE(facts.sound_samples, 57600 + c.codec_frame) << c.video;
        }
        // The same frames make the same bytes, whatever the threads.
        explore::MovieFacts again;
        // Two threads against five. Comparing inside EXPECT_TRUE keeps a failure from printing
        // both movies in full.
        EXPECT_TRUE(bytes == small_movie(c.format, 12, c.channels, again, 5)) << c.video;
    }
}

TEST(Movie, MissingEncoderOddSizeAndSoundlessFormats) {
    std::string error;
    explore::MovieSpec spec;
    EXPECT_FALSE(explore::MovieWriter::open(spec, error, "no-such-encoder"));
    EXPECT_NE(error.find("this FFmpeg has no H.264 encoder (no-such-encoder)"), std::string::npos) << error;
    spec.width = 65;
    EXPECT_FALSE(explore::MovieWriter::open(spec, error));
    EXPECT_NE(error.find("even width and height"), std::string::npos) << error;
    // Puts the width back to its default, so that the odd size can't be the reason the next spec
    // is refused.
    spec = {};
    spec.format = explore::MovieFormat::gif;
    spec.channels = 1;
    EXPECT_FALSE(explore::MovieWriter::open(spec, error));
    EXPECT_NE(error.find("no sound track"), std::string::npos) << error;
    // The sweep eases in and out, from FROM to TO.
    const explore::MovieSweep s{"a", 1, 3};
    // Frames 0, 2 and 4 of 5 are the start, the middle and the end, and must hit 1, 2 and 3
    // exactly. A straight sweep would be at 1.5 in frame 1; easing in means it is still nearer to
    // 1 than to 2, which the last check asks for.
    EXPECT_EQ(explore::sweep_value(s, 0, 5), 1);
    EXPECT_EQ(explore::sweep_value(s, 2, 5), 2);
    EXPECT_EQ(explore::sweep_value(s, 4, 5), 3);
    EXPECT_LT(explore::sweep_value(s, 1, 5) - 1, 2 - explore::sweep_value(s, 1, 5));
}

// Runs the movie command once for a good file and then through its refusals, all in one scratch
// directory, so that the final count of files shows anything a refused run left behind.
TEST(Movie, CommandWritesAPlayableMovieOrNothing) {
    Scratch s;
    const std::string out = s.file("m.mp4");
    RunResult r = run_vt({"movie", "--sweep", "a", "1.3", "1.5", "--seconds", "1", "--fps", "8", "--size",
                          "96x64", "--points", "20000", "--sound", "-o", out, "vt-henon"});
    ASSERT_EQ(r.status, 0) << r.err;
    explore::MovieFacts facts;
    std::string error;
    ASSERT_TRUE(explore::read_movie(slurp(out), facts, error)) << error;
    EXPECT_EQ(facts.frames, 8);
    EXPECT_EQ(facts.channels, 2);
    // One second at 48000 samples, give or take one AAC frame of 1024, because the encoder works
    // in whole frames.
    EXPECT_NEAR(static_cast<double>(facts.sound_samples), 48000, 1024);
    struct Bad {
        std::vector<std::string> args;
        const char* file;
        const char* message;
    } bad[] = {{{}, "x.mp4", "give --sweep MSG FROM TO"},
               {{"--sweep", "a", "1", "1.2"}, "x.avi", "unknown extension .avi"},
               {{"--sweep", "a", "1", "1.2", "--sound"}, "x.gif", "no sound track"},
               {{"--sweep", "colour", "1", "1.2"}, "x.mp4", "no method for \"colour\""},
               {{"--sweep", "a", "1", "1.2", "--size", "95x64"}, "x.mp4", "even width and height"},
               {{"--sweep", "a", "1", "1.2", "--seconds", "0"}, "x.mp4", "--seconds takes"}};
    for (const Bad& b : bad) {
        std::vector<std::string> args = {"movie"};
        args.insert(args.end(), b.args.begin(), b.args.end());
        args.insert(args.end(), {"-o", s.file(b.file), "vt-henon"});
        RunResult e = run_vt(args);
        EXPECT_EQ(e.status, 2) << b.message;
        EXPECT_NE(e.err.find(b.message), std::string::npos) << e.err;
        // A refusal must come without leaving an empty or partial movie under the name asked for.
        EXPECT_FALSE(std::filesystem::exists(s.file(b.file))) << b.message;
    }
    EXPECT_EQ(s.files(), 1u);  // the movie, and no temporary file
}

}  // namespace
}  // namespace vt::test
