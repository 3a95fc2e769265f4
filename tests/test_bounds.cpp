// Failing loudly, within bounds: the picture, sound and scan commands under
// hostile input, one table a command. Each case ends within a minute of
// processor time and a gigabyte of memory, with its status and one line
// (or its result), and leaves no temporary file.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "audio/soundfile.h"
#include "explore/density.h"
#include "explore/draw.h"
#include "explore/instance.h"
#include "harness.h"
#include "png.h"
#include "process.h"
#include "scratch.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

// Rows of the tables fill these fields in order, and the defaults of the last two let a row stop
// after its message. A row that sets most_kb must therefore give check as well, if only as {}, as
// the plot of 4000000 points does.
struct Case {
    std::vector<std::string> args;  // the command and its words; F(name) files are in the scratch directory
    int status;
    // Matched as a part of the line, so a row can name just the telling words. The empty string is
    // the stricter choice: standard error must then be empty too.
    std::string says;                                  // in the one line on standard error; "" for none
    std::function<void(const RunResult&)> check = {};  // what else the result must be
    // Counted in kilobytes, so 1 << 20 is 1048576 kB. A row can lower it: 4000000 points held as
    // two doubles take 64000000 bytes before the program itself is counted, so a limit of 64 << 10
    // kB shows that they are not all kept.
    long most_kb = 1 << 20;                            // resident memory, at most (1 GiB)
};

constexpr int kMostSeconds = 60;

// Runs each case with the scratch directory's files for F(...) words.
void run_cases(const Scratch& s, const std::vector<Case>& cases) {
    // The cases of a table run in order in one scratch directory, and what one of them writes
    // stays there for the next. A failed expectation does not stop the loop, so one run shows the
    // failures of the whole table.
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        std::string line;
        for (std::string& a : args) {
            // The word must be F(...) from end to end: F(a.wav) has 8 characters, and the 5 from
            // the third on are the name. The test for the prefix comes first because back() may
            // not be called on an empty word.
            if (a.rfind("F(", 0) == 0 && a.back() == ')') a = s.file(a.substr(2, a.size() - 3));
            // Long words are cut in the trace alone, and the program gets them whole. The list of
            // 20000 outlets in Render is 39999 characters, which would bury the message of a
            // failure.
            line += " " + (a.size() > 60 ? a.substr(0, 60) + "..." : a);
        }
        SCOPED_TRACE("vt" + line);
        const RunResult r = run_program(VT_PROGRAM, args, "", {}, kMostSeconds);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.says.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
            // Exactly one line break means one whole line: a message without its line break fails
            // here, and so does a second line after the expected one.
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
        // The limit itself already fails: a case must stay below it.
        EXPECT_LT(r.max_rss_kb, c.most_kb);
        // Runs after the program has ended, so a check can open the files that it wrote.
        if (c.check) c.check(r);
        // Looked at after successes and refusals alike, since either could leave a half-written
        // output under its temporary name.
        for (const auto& e : fs::directory_iterator(s.dir))
            EXPECT_NE(e.path().filename().string().rfind(".vt-", 0), 0u) << "a temporary file is left";
    }
}

// Makes a check that opens the picture when it is called, not when the table is built. The scratch
// directory is held by reference and must outlive the table. The name is copied, because the loop
// in Plot builds it in a string that is gone before the cases run.
std::function<void(const RunResult&)> picture_of(const Scratch& s, const std::string& name, int w, int h) {
    return [&s, name, w, h](const RunResult&) {
        const Png im = read_png(s.file(name));
        EXPECT_EQ(im.width, w);
        EXPECT_EQ(im.height, h);
    };
}

TEST(Bounds, Plot) {
    Scratch s;
    fs::create_directory(s.file("dir.png"));
    // The title and axis labels of a picture whose title is no valid UTF-8:
    // ink in the band of the title.
    auto titled = [&s](const RunResult&) {
        // The assertion on the width returns from this lambda alone, and the cases after it still
        // run. The corner pixel stands for the background, so ink is what differs from it in the
        // top 20 rows: 6000 pixels, of which more than 50 must be drawn on.
        const Png im = read_png(s.file("t.png"));
        ASSERT_EQ(im.width, 300);
        int ink = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < im.width; ++x) ink += im.at(x, y) != im.at(0, 0);
        EXPECT_GT(ink, 50) << "no title";
    };
    std::vector<Case> cases;
    // Pictures too small for their axes are drawn bare, at their size.
    for (const auto& [w, h] : {std::pair{10, 10}, {2, 2}, {1, 100}, {16384, 1}}) {
        // One string serves as the option and as the name of the file, so 16384x1 goes to
        // 16384x1.png and the four pictures do not overwrite each other.
        const std::string size = std::to_string(w) + "x" + std::to_string(h), file = size + ".png";
        cases.push_back({{"plot", "--size", size, "--points", "100", "-o", "F(" + file + ")", "vt-clifford"},
                         0,
                         "",
                         picture_of(s, file, w, h)});
    }
    // Status 0 may come with a line on standard error: between 1 and the next double above it lies
    // none of the million points, which is reported and still gives a picture. The range from
    // -1e308 to 1e308 is refused, because its width of 2e308 passes the largest double, about
    // 1.8e308, although both ends are finite.
    cases.insert(
        cases.end(),
        {
            {{"plot", "--size", "10x10", "--sweep", "lambda", "3", "4", "--points", "20", "-o", "F(e.png)",
              "vt-logistic"},
             0,
             "",
             picture_of(s, "e.png", 10, 10)},
            {{"plot", "--size", "20x20", "--series", "-o", "F(f.svg)", "vt-lorenz"}, 0, ""},
            // An orbit one unit in the last place wide: a picture, and no point outside it.
            {{"plot", "-m", "lambda 2.5", "--size", "200x150", "-o", "F(g.png)", "vt-logistic"}, 0, ""},
            {{"plot", "--series", "-m", "lambda 2.5", "--size", "200x150", "-o", "F(h.png)", "vt-logistic"},
             0,
             ""},
            {{"plot", "-m", "lambda 2.5", "--sweep", "seed", "0.3", "0.4", "--size", "200x150", "-o",
              "F(i.png)", "vt-logistic"},
             0,
             ""},
            {{"plot", "--range", "1", "1.0000000000000002", "0", "1", "--size", "200x150", "-o", "F(j.png)",
              "vt-logistic"},
             0,
             "1000000 points outside the range"},
            {{"plot", "--range", "-1e308", "1e308", "0", "1", "-o", "F(k.png)", "vt-logistic"},
             2,
             "beyond the range of a double"},
            // A series of many points in less memory than they would take (64 MB).
            {{"plot", "--series", "--points", "4000000", "--size", "200x100", "-o", "F(l.png)",
              "vt-logistic"},
             0,
             "",
             {},
             64 << 10},
            {{"plot", "--series", "--points", "4000000001", "-o", "F(l.png)", "vt-logistic"},
             2,
             "--points 4000000001: too large"},
            {{"plot", "--threads", "40000", "-o", "F(m.png)", "vt-henon"}, 2, "--threads 40000: too large"},
            // Invalid UTF-8 in the title: the title is drawn.
            {{"plot", "--series", "--points", "50", "-m", "a 1.4 \xff\xfe", "--size", "300x200", "-o",
              "F(t.png)", "vt-henon"},
             0,
             "",
             titled},
            // Outputs refused before the work, status 2; a line break in a message.
            {{"plot", "-o", "/nonexistent/x.png", "vt-henon"}, 2, "cannot write there"},
            {{"plot", "-o", "F(dir.png)", "vt-henon"}, 2, "Is a directory"},
            {{"plot", "-o", "/dev/null", "vt-henon"}, 2, "no extension"},
            {{"plot", "-m", "a 1.4\nb 0.3", "-o", "F(n.png)", "vt-henon"}, 2, "holds a line break"},
        });
    run_cases(s, cases);
}

// What vt plot --series draws from many points: the picture of the whole
// polyline, to within a few pixels' worth of antialiasing.
TEST(Bounds, ASeriesThroughThePixelColumnsLooksAsTheWholeLine) {
    Scratch s;
    // About 83 points fall on each of the 240 columns, so the command has far more points than
    // pixels to draw them in.
    const int points = 20000, w = 240, h = 120;
    const RunResult r =
        run_vt({"plot", "--series", "--bare", "--points", std::to_string(points), "--size",
                std::to_string(w) + "x" + std::to_string(h), "-o", s.file("reduced.png"), "vt-logistic"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The same orbit, every point of it, drawn as one polyline.
    std::string error;
    // Made in this process from the same class with no settings of its own, so that it starts from
    // the defaults, as the command above does.
    auto inst = explore::Instance::make(load("vt-logistic"), explore::Setup{"vt-logistic", {}, {}}, error);
    ASSERT_TRUE(inst) << error;
    std::vector<double> xs, ys;
    explore::Extent e;
    for (int k = 0; k < points; ++k) {
        // The bang comes before the value is read, so the point at 0 is the first step of the
        // orbit and not its starting value. An orbit shifted by one step would give another
        // picture.
        inst->bang();
        xs.push_back(k);
        ys.push_back(inst->values()[0]);
        e.add(k, ys.back());
    }
    // Done once the last point is in, so that the margin is a share of the final height. The view
    // must agree with the one the command chooses: another margin would shift the whole curve and
    // count as a difference.
    e.pad(0.03);
    explore::Figure fig(w, h, explore::Style::dark, true);
    // The last point has the abscissa points - 1, here 19999, so the curve runs from edge to edge
    // as in the reduced picture.
    fig.set_view({0, points - 1.0, ""}, {e.y0, e.y1, ""});
    fig.curve(xs, ys, fig.palette(0), 1);
    ASSERT_TRUE(fig.write(s.file("whole.png"), error)) << error;
    const Png a = read_png(s.file("reduced.png")), b = read_png(s.file("whole.png"));
    // Two pictures of different width could not be compared pixel by pixel, so the test stops
    // here.
    ASSERT_EQ(a.width, b.width);
    double diff = 0;
    // Shifts of 0, 8 and 16 take the three colour channels out of a pixel. Each is made an int
    // before the subtraction, so that a darker pixel gives a negative difference for abs and not a
    // wrapped unsigned number.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 24; c += 8)
                diff += std::abs(static_cast<int>((a.at(x, y) >> c) & 255) -
                                 static_cast<int>((b.at(x, y) >> c) & 255));
    // Divided by the largest sum there could be, 240 * 120 * 3 * 255 = 22032000. The limit of 0.02
    // thus allows a sum of about 440000 over the picture: enough for soft edges that differ,
    // spread over many pixels.
    EXPECT_LT(diff / (w * h * 3 * 255.0), 0.02) << "mean difference of a channel";
}

TEST(Bounds, Render) {
    Scratch s;
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the program looks for it.
    std::ofstream(s.file("text.wav")) << "not a sound file";
    // Outlet 0 named 20000 times: a repeated outlet counts as a channel of its own, so the limit
    // of 1024 channels is passed by a class with few outlets.
    std::string outlets = "0";
    for (int k = 1; k < 20000; ++k) outlets += ",0";
    // Many rows sit just past a limit: 86401 seconds against 86400, and 9 channels for FLAC.
    // Status 3 is for a file that cannot be read, such as none.wav. A file that is read but is no
    // sound, text.wav, gives 2 like a bad option.
    const std::vector<Case> cases = {
        {{"render", "--samples", "9223372036854775807", "-o", "F(a.wav)", "vt-lorenz"}, 2, "too large"},
        {{"render", "--seconds", "86401", "-o", "F(a.wav)", "vt-lorenz"}, 2, "a duration from 0 to 86400"},
        {{"render", "--normalize", "--outlets", outlets, "-o", "F(a.wav)", "vt-logistic"},
         2,
         "20000 channels, more than 1024"},
        {{"render", "--outlets", "0,0,0,0,0,0,0,0,0", "-o", "F(a.flac)", "vt-logistic"},
         2,
         "FLAC cannot hold 9 channels at 48000 Hz"},
        {{"render", "--samplerate", "1000000", "--seconds", "1", "-o", "F(r.ogg)", "vt-lorenz"},
         2,
         "Ogg Vorbis cannot hold 3 channels at 1000000 Hz"},
        {{"render", "--gain", "1e300", "--seconds", "1", "-o", "F(a.wav)", "vt-lorenz"},
         2,
         "--gain 1e+300: the samples pass the range of a float"},
        {{"render", "-m", "freq", "-o", "F(a.wav)", "vt-lorenz"},
         2,
         "vt-lorenz: \"freq\": freq takes a number, the iteration frequency in Hz"},
        {{"render", "--at", "100 interp", "-o", "F(a.wav)", "vt-lorenz"},
         2,
         "--at 100 interp: vt-lorenz: \"interp\": interp takes 0 (none), 1 (linear) or 2 (cubic)"},
        {{"render", "-m", "dt 0.01\ndt 0.02", "-o", "F(a.wav)", "vt-lorenz"}, 2, "holds a line break"},
        {{"render", "--freq-file", "F(none.wav)", "-o", "F(a.wav)", "vt-lorenz"}, 3, "none.wav: cannot read"},
        {{"render", "--freq-file", "F(text.wav)", "-o", "F(a.wav)", "vt-lorenz"}, 2, "text.wav"},
        {{"render", "--samples", "10", "-o", "/nonexistent/a.wav", "vt-lorenz"}, 2, "cannot write there"},
        {{"render", "--samples", "1000", "--gain", "2", "-o", "F(ok.wav)", "vt-lorenz"},
         0,
         "",
         [&s](const RunResult&) {
             // The file is read back, because status 0 alone would not show that it holds the 1000
             // samples asked for.
             audio::Sound got;
             std::string error;
             ASSERT_TRUE(audio::read(s.file("ok.wav"), got, error)) << error;
             EXPECT_EQ(got.length(), 1000);
         }},
    };
    run_cases(s, cases);
    // The refused rows share the name a.wav and the one that succeeds writes ok.wav, so a single
    // look at the end covers them. A new row that succeeds must not write a.wav.
    EXPECT_FALSE(fs::exists(s.file("a.wav"))) << "nothing written";
}

// A WAV file past what RIFF counts is RF64; the format knows the bytes.
TEST(Bounds, SoundFormatsBeforeTheWork) {
    // Hides the Case of the tables above within this test, which calls the audio functions
    // directly and starts no program.
    struct Case {
        const char* file;
        int channels, rate;
        std::int64_t frames;
        bool ok;
        const char* type;  // the format after the check
        // The samples alone, at 4 bytes each: 1000 frames of 3 channels are 12000 bytes. With
        // 1100000000 frames of one channel they are 4400000000, past the 4294967295 that 32 bits
        // can count. The row for Ogg expects 0.
        std::uint64_t bytes;
    } cases[] = {
        {"a.wav", 3, 48000, 1000, true, "WAV", 1000 * 12},
        {"a.wav", 1, 1000000, 1100000000, true, "RF64", 4400000000ull},
        {"a.wav", 3, 48000, 400000000, true, "RF64", 4800000000ull},
        {"a.flac", 3, 48000, std::int64_t{1} << 37, false, "", 0},
        {"a.flac", 9, 48000, 10, false, "", 0},
        {"a.ogg", 2, 1000000, 10, false, "", 0},
        {"a.ogg", 2, 48000, 10, true, "OGG", 0},
    };
    for (const Case& c : cases) {
        // format_of sees just the name, so a.wav starts out the same in its three rows. The check
        // that follows knows the number of frames and may change the format to RF64.
        int format = 0;
        std::string error;
        ASSERT_TRUE(audio::format_of(c.file, format, error));
        std::uint64_t bytes = 0;
        EXPECT_EQ(audio::check_format(c.file, format, c.channels, c.rate, c.frames, bytes, error), c.ok)
            << c.file << error;
        // A refused row ends here; its type and bytes are fillers.
        if (!c.ok) continue;
        // The mask keeps the container and drops the bits for the sample encoding, which would
        // make a plain comparison fail.
        const bool rf64 = (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64;
        EXPECT_EQ(rf64, std::string(c.type) == "RF64") << c.file << " " << c.frames;
        // The header's few bytes besides the samples.
        EXPECT_GE(bytes, c.bytes);
        // Room for a header of less than 200 bytes, so 12000 bytes of samples may give up to
        // 12199. Where 0 is expected the bound is 1, and together with the line above the result
        // must be exactly 0.
        EXPECT_LT(bytes, c.bytes + (c.bytes ? 200 : 1));
    }
}

TEST(Bounds, Lyapunov) {
    Scratch s;
    fs::create_directory(s.file("dir.shard"));
    const std::vector<std::string> plane = {"--plane", "lambda", "3",   "4",       "lambda", "3",
                                            "4",       "--size", "4x3", "--steps", "50"};
    // Puts the plane between the two lists, so options that come with the command go in front and
    // the output and the class go last. The first list is taken by value, and the caller's words
    // stay as they were.
    auto with = [&](std::vector<std::string> front, std::vector<std::string> back) {
        front.insert(front.end(), plane.begin(), plane.end());
        front.insert(front.end(), back.begin(), back.end());
        return front;
    };
    // Both ends of a sweep can be finite and their distance not: from -1e308 to 1e308 it
    // overflows. The same ends reversed are refused for their order instead. From 3 to
    // 3.0000000000000004, the next double, there is no room for three distinct points, yet the
    // picture must still come out.
    const std::vector<Case> cases = {
        {{"lyapunov", "--sweep", "lambda", "3", "4", "--points", "2000000000", "vt-logistic"},
         2,
         "--points 2000000000: too large"},
        {{"lyapunov", "--sweep", "lambda", "3", "4", "--threads", "40000", "vt-logistic"},
         2,
         "--threads 40000: too large"},
        {with({"lyapunov"}, {"--threads", "100000", "-o", "F(p.png)", "vt-logistic"}), 2,
         "--threads 100000: too large"},
        {{"lyapunov", "--sweep", "lambda", "-1e308", "1e308", "--points", "3", "vt-logistic"},
         2,
         "TO - FROM is beyond"},
        {{"lyapunov", "--sweep", "lambda", "1e308", "-1e308", "--points", "3", "vt-logistic"},
         2,
         "FROM is not below TO"},
        {{"lyapunov", "--plane", "lambda", "3", "4", "lambda", "-1e308", "1e308", "-o", "F(p.png)",
          "vt-logistic"},
         2,
         "beyond the range of a double"},
        {{"lyapunov", "--exact", "dt 0", "--steps", "1000", "vt-lorenz"},
         0,
         "",
         [](const RunResult& r) {
             // With a time step of 0 the exponent per time would be a division by 0. The report
             // has to give the reason in words, and no nan may show anywhere in it.
             EXPECT_NE(r.out.find("per time  none: the time step dt is 0\n"), std::string::npos) << r.out;
             EXPECT_EQ(r.out.find("nan"), std::string::npos) << r.out;
         }},
        {{"lyapunov", "--sweep", "lambda", "3", "3.0000000000000004", "--points", "3", "--steps", "100", "-o",
          "F(s.png)", "vt-logistic"},
         0,
         "",
         picture_of(s, "s.png", 900, 560)},
        {with({"lyapunov", "-m", "seed 0.3\nseed 0.4"},
              {"--shard", "0/2", "-o", "F(a.shard)", "vt-logistic"}),
         2, "holds a line break"},
        {with({"lyapunov"}, {"vt-logistic", "0.3\n"}), 2, "holds a line break"},
        {with({"lyapunov"}, {"--shard", "0/1", "-o", "F(dir.shard)", "vt-logistic"}), 2, "Is a directory"},
        {with({"lyapunov"}, {"--shard", "0/1", "-o", "/nonexistent/a.shard", "vt-logistic"}), 2,
         "cannot write there"},
        {{"lyapunov", "--sweep", "lambda", "3", "4", "--points", "3", "--steps", "10", "-o",
          "/nonexistent/x.png", "vt-logistic"},
         2,
         "cannot write there"},
    };
    run_cases(s, cases);
}

TEST(Bounds, Merge) {
    Scratch s;
    // Two shards of one plane.
    for (const char* k : {"0", "1"}) {
        // Real shards, written by the command itself: 3 columns and 2 rows split in two leave one
        // row each, and 3 doubles are the 24 bytes that the messages below speak of.
        const RunResult r = run_vt({"lyapunov", "--plane", "lambda", "3", "4", "lambda", "3", "4", "--size",
                                    "3x2", "--steps", "50", "--shard", std::string(k) + "/2", "-o",
                                    s.file("s" + std::string(k)), "vt-logistic"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // The two lines that the forged headers share; each file adds its own claims, and the empty
    // line ends the header.
    const std::string head = "vt lyapunov shard 1\ncommand x\n";
    std::ofstream(s.file("huge")) << head << "shard 0 1\nsize 20000 20000\nrows 0 20000\n\n";
    // These sizes pass the header's limits, unlike 20000 by 20000 above, but no values follow. The
    // header promises 16000 * 16000 * 8 = 2048000000 bytes, more than the memory a case may use,
    // so the length must be compared before room is made for them.
    std::ofstream(s.file("claims")) << head << "shard 0 1\nsize 16000 16000\nrows 0 16000\n\n";
    // The product of the two sizes, times 8 bytes, overflows even 64 bits, so the sizes must be
    // refused before they are multiplied into a length.
    std::ofstream(s.file("int")) << head << "shard 0 1\nsize 2147483647 2147483647\nrows 0 2147483647\n\n";
    std::ofstream(s.file("count")) << head << "shard 0 10000000\nsize 10 10\nrows 0 0\n\n";
    // A proper first shard of 10000, one row of one value. The other 9999 are missing, and the
    // message names 8 of them and counts the remaining 9991, so that it stays one short line.
    std::ofstream(s.file("many"), std::ios::binary) << head << "shard 0 10000\nsize 1 10000\nrows 0 1\n\n"
                                                    << std::string(8, '\0');
    const std::string one = [&] {
        std::ifstream in(s.file("s0"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // One double more than the header promises, 32 bytes for 24. The file below has one less, 16.
    // The headers are those of a real shard, so the length alone is at fault.
    std::ofstream(s.file("long"), std::ios::binary) << one << std::string(8, '\0');
    std::ofstream(s.file("short"), std::ios::binary) << one.substr(0, one.size() - 8);
    fs::create_directory(s.file("dir"));
    // The first row gives the shards in reverse, and their order must not matter. Files that
    // cannot be read end with status 3, those that are read and found wrong with 2.
    const std::vector<Case> cases = {
        {{"merge", "-o", "F(m.png)", "F(s1)", "F(s0)"}, 0, ""},
        {{"merge", "-o", "F(m.png)", "F(huge)"}, 2, "huge: a damaged header"},
        {{"merge", "-o", "F(m.png)", "F(int)"}, 2, "int: a damaged header"},
        {{"merge", "-o", "F(m.png)", "F(claims)"}, 2, "claims: holds 0 bytes of values, not 2048000000"},
        {{"merge", "-o", "F(m.png)", "F(count)"}, 2, "count: a damaged header"},
        {{"merge", "-o", "F(m.png)", "F(many)"},
         2,
         "missing shards 1, 2, 3, 4, 5, 6, 7, 8 and 9991 more of 10000"},
        {{"merge", "-o", "F(m.png)", "F(s0)", "F(long)"}, 2, "long: holds 32 bytes of values, not 24"},
        {{"merge", "-o", "F(m.png)", "F(short)", "F(s1)"}, 2, "short: holds 16 bytes of values, not 24"},
        {{"merge", "-o", "F(m.png)", "F(dir)"}, 3, "cannot read " + s.file("dir") + ": Is a directory"},
        {{"merge", "-o", "F(m.png)", "F(none)"}, 3, "cannot read"},
        {{"merge", "-o", "/nonexistent/m.png", "F(s0)", "F(s1)"}, 2, "cannot write there"},
    };
    run_cases(s, cases);
}

TEST(Bounds, Search) {
    Scratch s;
    std::ofstream(s.file("file")) << "not a directory";
    // The second row shows that a range within a double is not enough: its ends must also fit a
    // float, whose largest value is about 3.4e38.
    const std::vector<Case> cases = {
        {{"search", "--vary", "a,b", "--range", "-1.2", "1.2", "--render", "F(file)", "vt-lyapunov"},
         2,
         "--render " + s.file("file") + ": not a directory"},
        {{"search", "--vary", "lambda", "--range", "-1e308", "1e308", "vt-logistic"},
         2,
         "past ±3.4028234663852886e+38"},
        {{"search", "--vary", "lambda", "--range", "3", "4", "--seed", "-1", "vt-logistic"},
         2,
         "--seed -1: not a count"},
    };
    run_cases(s, cases);
    // A search of a million settings prints its first finds at once.
    const RunResult r = run_program(
        "bash",
        {"-c",
         "set -o pipefail; \"$0\" search --count 1000000 --vary lambda --range 3 4 vt-logistic | head -n 2",
         VT_PROGRAM},
        "", {}, kMostSeconds);
    // The reader gone, with SIGPIPE ignored as here: a write error.
    EXPECT_EQ(r.status, 3) << r.err;
    // The shell's pipefail makes the status above that of vt and not of head, which succeeds. head
    // leaves after two lines, so the search has to notice the failed write and stop long before
    // its million settings are done.
    EXPECT_EQ(r.err, "vt search: write error: Broken pipe\n");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
}

TEST(Bounds, Orbit) {
    Scratch s;
    // The first count lies past 64 bits, where a careless conversion would wrap or stop at the
    // largest value. In 0x3 a decimal reader could take the 0 and drop the rest; the whole word
    // has to be a number.
    const std::vector<Case> cases = {
        {{"orbit", "-n", "99999999999999999999", "vt-logistic"}, 2, "-n 99999999999999999999: too large"},
        {{"orbit", "-n", "0x3", "vt-logistic"}, 2, "-n 0x3: not a number"},
        {{"orbit", "-m", "lambda 3\nlambda 4", "vt-logistic"}, 2, "holds a line break"},
    };
    run_cases(s, cases);
}

}  // namespace
}  // namespace vt::test
