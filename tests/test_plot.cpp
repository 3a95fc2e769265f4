// vt orbit and vt plot: tables equal to vt run's output, histograms, PNGs
// that read back, the same bytes for any thread count, and bad input.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "explore/density.h"
#include "png.h"
#include "process.h"
#include "scratch.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

// A final newline adds no empty last line and an empty text gives no lines, so the size can be
// compared directly with a number of rows or messages.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, so a caller comparing two files must also check that they are not empty.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What vt run prints for the message and then `bangs` bangs, as rows: the
// values of one bang, outlet 0 first, in csv.
std::vector<std::string> run_rows(const std::string& cls, const std::vector<std::string>& args,
                                  const std::string& message, int outlets, int skip, int bangs) {
    std::vector<std::string> cmd = {"run", cls};
    cmd.insert(cmd.end(), args.begin(), args.end());
    // The message goes in before the first bang and must print nothing itself: the output is cut
    // into groups of outlets lines from the top, so one extra line would shift every later row. An
    // empty message is just a blank input line.
    std::string input = message + "\n";
    for (int k = 0; k < skip + bangs; ++k) input += "bang\n";
    const auto lines = lines_of(run_vt(cmd, input).out);
    std::vector<std::string> rows;
    for (std::size_t k = 0; k + outlets <= lines.size(); k += outlets) {
        // Each line is an outlet number, a space and the value. Keying the cells by that number
        // makes the row independent of the order in which the outlets sent: "1 0.2" followed by "0
        // 0.1" still gives "0.1,0.2". The values stay text, so later comparisons cover the printed
        // digits too.
        std::map<int, std::string> cells;
        for (int o = 0; o < outlets; ++o) {
            const std::string& l = lines[k + o];
            cells[std::stoi(l.substr(0, l.find(' ')))] = l.substr(l.find(' ') + 1);
        }
        std::string row;
        for (int o = 0; o < outlets; ++o) row += (o ? "," : "") + cells[o];
        rows.push_back(row);
    }
    // The skipped bangs were run and parsed like the others and are dropped only here, which
    // matches --transient in vt orbit. There must be at least skip complete rows.
    return std::vector<std::string>(rows.begin() + skip, rows.end());
}

// vt orbit or vt plot with the options first and the class last, as the
// command line wants them: {"plot", CLASS, options...}.
RunResult class_last(std::vector<std::string> args) {
    // Moves the element at index 1 to the end and keeps the order of the rest: {"plot",
    // "vt-henon", "-n", "7"} becomes {"plot", "-n", "7", "vt-henon"}. It needs the command and the
    // class to be present; with just those two nothing moves. Creation arguments would end up
    // before the class, so tests that have them build the command themselves.
    std::rotate(args.begin() + 1, args.begin() + 2, args.end());
    return run_vt(args);
}

TEST(Orbit, RowsAreWhatRunPrints) {
    struct Case {
        const char* cls;
        std::vector<std::string> args;
        const char* message;
        int outlets;
    } cases[] = {
        {"vt-henon", {}, "set 0.1 0.2", 2},   {"vt-lorenz", {"1", "2", "3"}, "dt 0.02", 3},
        {"vt-collatz", {"27"}, "mode 1", 1},  {"vt-logistic", {"0.3"}, "lambda 3.99", 1},
        {"vt-navier-stokes", {}, "reset", 5}, {"vt-clifford", {"-1.7", "1.3", "-0.1", "-1.2"}, "x 0.5", 2},
    };
    for (const Case& c : cases) {
        // The class comes after the options and its creation arguments follow it, since values
        // such as -1.7 begin with a dash.
        std::vector<std::string> cmd = {"orbit", "-m", c.message, "-n", "40", "--transient", "5", c.cls};
        cmd.insert(cmd.end(), c.args.begin(), c.args.end());
        RunResult r = run_vt(cmd);
        ASSERT_EQ(r.status, 0) << c.cls << r.err;
        auto rows = lines_of(r.out);
        // One header line and 40 rows; the 5 transient bangs leave no rows. The header is erased
        // before the comparison because vt run prints none.
        ASSERT_EQ(rows.size(), 41u) << c.cls;
        rows.erase(rows.begin());
        EXPECT_EQ(rows, run_rows(c.cls, c.args, c.message, c.outlets, 5, 40)) << c.cls;
    }
}

TEST(Orbit, HeaderFormatsAndEvery) {
    RunResult csv = class_last({"orbit", "vt-henon", "-n", "7", "--every", "3"});
    EXPECT_EQ(csv.status, 0);
    auto rows = lines_of(csv.out);
    const auto all = run_rows("vt-henon", {}, "", 2, 0, 7);
    // Every third of 7 rows, counted from the first, leaves rows 0, 3 and 6.
    EXPECT_EQ(rows, (std::vector<std::string>{"x,y", all[0], all[3], all[6]}));
    RunResult tsv = class_last({"orbit", "vt-clifford", "-n", "2", "--format", "tsv"});
    // The columns follow the outlet order, which for this class puts y before x. 0.699999988079071
    // is 0.7 in single precision, printed as a double.
    EXPECT_EQ(tsv.out, "y\tx\n0\t0\n0.699999988079071\t1\n");
    EXPECT_EQ(lines_of(class_last({"orbit", "vt-collatz", "-n", "1"}).out)[0], "n + offset");
    RunResult bad = class_last({"orbit", "vt-henon", "--format", "json"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(class_last({"orbit", "vt-henon", "--preset", "none"}).status, 2);
}

TEST(Orbit, ClosedOutputEndsQuietlyWriteErrorsExitThree) {
    // Without pipefail the status would be that of head, which is 0 whatever happens to vt orbit.
    // The huge row count keeps the program writing after head has taken its two lines and closed
    // the pipe.
    RunResult piped = run_program("bash", {"-c", "set -o pipefail; '" VT_PROGRAM
                                                 "' orbit -n 10000000 vt-logistic | head -n 2 >/dev/null"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
    // On Linux each write to /dev/full fails with "No space left on device", which gives a write
    // error without filling a disk.
    RunResult full = run_program("bash", {"-c", "'" VT_PROGRAM "' orbit -n 100000 vt-logistic >/dev/full"});
    EXPECT_EQ(full.status, 3);
    EXPECT_EQ(full.err, "vt orbit: write error: No space left on device\n");
}

// A small fixed set of points: the bins they fall in, edges included.
TEST(Plot, HistogramCountsAFixture) {
    // Four columns over x from 0 to 4 and two rows over y from 0 to 2, so each bin is one unit
    // wide and high.
    explore::Histogram h(4, 2, 0, 4, 0, 2);
    const double nan = std::nan("");
    // The edges differ by axis: x 2 falls in column 2, to its right, and y 1 in the lower row. So
    // x 0 and y 2 are still inside, while x 4 and y 0 are outside. Of the 11 points 5 are drawn, 4
    // are outside, and the NaN and the infinite one are invalid and not counted as outside.
    const double points[][2] = {{0, 2},      {0.5, 1.5}, {3.999, 0.001}, {2, 1},   {2.5, 1.0001}, {4, 1},
                                {-0.001, 1}, {1, 0},     {1, 2.5},       {nan, 1}, {1, HUGE_VAL}};
    for (const auto& p : points) h.add(p[0], p[1]);
    // Row 0 is the top: y in (1, 2]; row 1: y in (0, 1].
    const std::uint32_t expected[2][4] = {{2, 0, 1, 0}, {0, 0, 1, 1}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(h.at(c, r), expected[r][c]) << r << "," << c;
    EXPECT_EQ(h.drawn(), 5u);
    EXPECT_EQ(h.outside(), 4u);
    EXPECT_EQ(h.invalid(), 2u);
    // Same grid as h. Its one point lands in the top left bin, which goes from 2 to 3, and the
    // invalid count stays as it was.
    explore::Histogram other(4, 2, 0, 4, 0, 2);
    other.add(0.1, 1.9);
    h.merge(other);
    EXPECT_EQ(h.at(0, 0), 3u);
    EXPECT_EQ(h.invalid(), 2u);
}

// The perceptual lightness (Oklab L) of an opaque ARGB pixel.
double lightness(std::uint32_t argb) {
    // Undoes the sRGB transfer curve, which is linear near black and a power above that, because
    // the mixing below holds for linear light only.
    auto lin = [](std::uint32_t c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double r = lin((argb >> 16) & 255), g = lin((argb >> 8) & 255), b = lin(argb & 255);
    const double l = 0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b;
    const double m = 0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b;
    const double s = 0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b;
    // The three weights add up to about 1, so black gives 0 and white about 1.
    return 0.2104542553 * std::cbrt(l) + 0.7936177850 * std::cbrt(m) - 0.0040720468 * std::cbrt(s);
}

// Lightness changes evenly along each map, over a wide span.
TEST(Plot, ColourMapsRiseFallAndDivergeEvenlyInLightness) {
    struct Case {
        explore::ColourMap::Kind kind;
        // The diverging map has two rows, since its lightness rises over the first half and falls
        // over the second; one row across the middle would fail the evenness check.
        int from, to;  // a stretch of the table over which lightness moves one way
        double span;   // at least this much, signed
    } cases[] = {
        {explore::ColourMap::light_on_dark, 0, 255, 0.7},
        {explore::ColourMap::dark_on_white, 0, 255, -0.6},
        {explore::ColourMap::diverging, 0, 127, 0.5},
        {explore::ColourMap::diverging, 128, 255, -0.5},
    };
    for (const Case& c : cases) {
        const explore::ColourMap map(c.kind);
        const double total = lightness(map.table()[c.to]) - lightness(map.table()[c.from]);
        // Dividing by the signed span tests size and direction at once: a change of -0.7 against
        // -0.6 gives about 1.17, while a change the wrong way gives a negative ratio.
        EXPECT_GT(total / c.span, 1) << c.kind;
        // Over 16 entries, so that the rounding to 8 bits averages out.
        const double window = total / (c.to - c.from) * 16;
        // The windows overlap and stay within the stretch. For a change of 0.7 over 255 steps each
        // should move by about 0.044, give or take a fifth of that.
        for (int k = c.from; k + 16 <= c.to; ++k) {
            const double step = lightness(map.table()[k + 16]) - lightness(map.table()[k]);
            EXPECT_NEAR(step, window, std::fabs(window) * 0.2) << c.kind << " at " << k;
        }
    }
    const explore::ColourMap light(explore::ColourMap::light_on_dark);
    // Values below the range and NaN take the first entry, values above it the last, so no input
    // indexes outside the table.
    EXPECT_EQ(light.at(-1), light.table()[0]);
    EXPECT_EQ(light.at(std::nan("")), light.table()[0]);
    EXPECT_EQ(light.at(2), light.table()[255]);
}

// The lit pixels of each column of a bare picture.
std::vector<int> lit_per_column(const Png& p) {
    std::vector<int> lit(static_cast<std::size_t>(p.width), 0);
    // The top left pixel stands for the background, so this works only for a picture without axes
    // whose orbit leaves that corner empty.
    const std::uint32_t background = p.pixels.at(0);
    for (int r = 0; r < p.height; ++r)
        for (int c = 0; c < p.width; ++c) lit[c] += p.pixels[r * p.width + c] != background;
    return lit;
}

TEST(Plot, PicturesReadBackWithTheirSizeAndPoints) {
    Scratch s;
    // A period-2 orbit: its (x(n), x(n+1)) pairs are two points.
    RunResult two = class_last({"plot", "vt-logistic", "-m", "lambda 3.2", "--bare", "--size", "64x48",
                                "--range", "0", "1", "0", "1", "--points", "1000", "-o", s.file("two.png")});
    ASSERT_EQ(two.status, 0) << two.err;
    Png p = read_png(s.file("two.png"));
    EXPECT_EQ(p.width, 64);
    EXPECT_EQ(p.height, 48);
    int lit = 0;
    for (int n : lit_per_column(p)) lit += n;
    // The two values a and b alternate, so the pairs are (a, b) and (b, a), one pixel each. A
    // third lit pixel would mean that the approach to the cycle was drawn too.
    EXPECT_EQ(lit, 2);
    // A sweep column per pixel: fixed points at lambda 2.5 and 2.8, two values at 3.1 and 3.4.
    RunResult sweep = class_last({"plot", "vt-logistic", "--sweep", "lambda", "2.5", "3.4", "--columns", "4",
                                  "--bare", "--size", "4x64", "--points", "50", "-o", s.file("sweep.png")});
    ASSERT_EQ(sweep.status, 0) << sweep.err;
    // Four columns from 2.5 to 3.4 are 0.3 apart, both ends included. The logistic map's fixed
    // point gives way to a cycle of two values above lambda 3, hence one lit pixel in the first
    // two columns and two in the others.
    EXPECT_EQ(lit_per_column(read_png(s.file("sweep.png"))), (std::vector<int>{1, 1, 2, 2}));
    // Too many points to keep: the extent comes from a first run of the same orbits.
    RunResult twice =
        class_last({"plot", "vt-logistic", "--sweep", "lambda", "2.5", "3.4", "--columns", "4", "--bare",
                    "--size", "4x64", "--points", "2100000", "-o", s.file("twice.png")});
    ASSERT_EQ(twice.status, 0) << twice.err;
    EXPECT_EQ(lit_per_column(read_png(s.file("twice.png"))), (std::vector<int>{1, 1, 2, 2}));
    // Axes and a title, and a series: a full picture of the asked size.
    for (auto args : {std::vector<std::string>{"vt-henon", "--points", "20000"}, {"vt-lorenz", "--series"}}) {
        // Puts the command in front so that the class is at index 1, where class_last looks for
        // it. Each args is a copy, so the loop may extend it.
        args.insert(args.begin(), "plot");
        for (const char* a : {"--size", "300x200", "-o"}) args.push_back(a);
        args.push_back(s.file("full.png"));
        RunResult r = class_last(args);
        ASSERT_EQ(r.status, 0) << r.err;
        Png q = read_png(s.file("full.png"));
        EXPECT_EQ(q.width, 300);
        EXPECT_EQ(q.height, 200);
    }
}

TEST(Plot, SameBytesForAnyThreadCount) {
    Scratch s;
    const std::vector<std::vector<std::string>> pictures = {
        {"vt-clifford", "--preset", "wings", "--orbits", "6", "--points", "300000"},
        {"vt-henon", "--sweep", "a", "1", "1.4", "--points", "100"},
    };
    for (const auto& picture : pictures) {
        std::string bytes[2];
        for (int k = 0; k < 2; ++k) {
            std::vector<std::string> args = {"plot"};
            args.insert(args.end(), picture.begin(), picture.end());
            // The first round uses one thread and the second four; everything else, the output
            // name included, is the same. The file is read before the next round overwrites it.
            for (const char* a : {"--size", "320x240", "--threads", k ? "4" : "1", "-o"}) args.push_back(a);
            args.push_back(s.file("t.png"));
            RunResult r = class_last(args);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");  // no progress bar: standard error is no terminal
            bytes[k] = slurp(s.file("t.png"));
        }
        // Two unreadable files would compare equal, so the bytes must also be there. Comparing
        // inside EXPECT_TRUE keeps a failure from printing whole PNGs.
        EXPECT_FALSE(bytes[0].empty());
        EXPECT_TRUE(bytes[0] == bytes[1]) << picture[0];
    }
}

TEST(Plot, BadInputExitsTwoAndWritesNothing) {
    Scratch s;
    const std::string out = s.file("bad.png");
    // The message is only a part of the expected error line, enough to tell which check refused
    // the input.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"vt-henon", "--axes", "0,2"}, "vt-henon has no outlet 2"},
        {{"vt-henon", "--axes", "x"}, "--axes needs outlet numbers"},
        {{"vt-henon", "--axes", "0,1,0"}, "--axes takes two outlets"},
        {{"vt-henon", "--sweep", "a", "1", "1.4", "--axes", "0,1"}, "--axes takes one outlet"},
        {{"vt-henon", "--range", "1", "0", "0", "1"}, "X0 < X1"},
        {{"vt-henon", "--range", "0", "1", "0", "nan"}, "X0 < X1"},
        {{"vt-henon", "--size", "0x100"}, "--size needs"},
        {{"vt-henon", "--size", "16385x100"}, "--size needs"},
        {{"vt-henon", "--size", "big"}, "--size needs"},
        {{"vt-henon", "-m", "a 3"}, "all NaN or infinite"},
        {{"vt-henon", "-m", "a 3", "--range", "0", "1", "0", "1"}, "all NaN or infinite"},
        {{"vt-henon", "--sweep", "a", "1.4", "1"}, "FROM < TO"},
        {{"vt-henon", "--sweep", "a", "1", "1.4", "--columns", "20000"}, "--columns needs"},
        {{"vt-henon", "--sweep", "colour", "0", "1"}, "no method for \"colour\""},
        {{"vt-henon", "--preset", "none"}, "no preset \"none\""},
        {{"vt-nosuch"}, "vt-nosuch"},
        {{"vt-duffing", "--orbits", "3"}, "--orbits needs a state"},
        {{"vt-henon", "--series", "--orbits", "3"}, "--orbits goes with density"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"plot"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("-o");
        args.push_back(out);
        RunResult r = class_last(args);
        EXPECT_EQ(r.status, 2) << c.message;
        // Exactly one line of error, so neither a usage text nor a second message may follow it.
        EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The scratch directory is shared by all the cases and must be empty after each, which
        // also catches a partial or temporary file under another name.
        EXPECT_TRUE(s.empty()) << c.message;
    }
    RunResult unwritable = class_last({"plot", "vt-henon", "-o", s.file("no/such/dir.png")});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_NE(unwritable.err.find("cannot write there"), std::string::npos) << unwritable.err;
    // Points outside the range are counted and reported, not an error.
    RunResult outside = class_last({"plot", "vt-henon", "--range", "0", "2", "-1", "1", "--points", "1000",
                                    "--transient", "0", "-o", out});
    EXPECT_EQ(outside.status, 0);
    EXPECT_NE(outside.err.find("points outside the range and 0 NaN or infinite, not drawn"),
              std::string::npos)
        << outside.err;
}

}  // namespace
}  // namespace vt::test
