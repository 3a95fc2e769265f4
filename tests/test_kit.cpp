// The command kit (cli/kit.h): its readers, the parsing rules of every
// command (a table of the cases that changed), help in 80 columns, one voice,
// commands run in-process, vt without cairo and libsndfile, and pictures as
// PNG, SVG or PDF by the extension.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "commands.h"
#include "explore/work.h"
#include "output.h"
#include "process.h"
#include "scratch.h"

namespace vt::test {
namespace {

using namespace vt::cli;

// Splits with getline, so a final newline adds no empty last line: "a\nb\n" gives 2 lines, empty
// text gives none, and a blank line in the middle is kept as an empty string. The checks that an
// error is exactly one line rest on this.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Binary mode keeps every byte, which the comparisons of whole PDF files need. A file that cannot
// be opened reads as an empty string, so callers check the command's status first.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The table drives Count alone; the checks after it take Real, Size and OutletList in turn, then
// the two tests that tell a number from an option on the command line.
TEST(Kit, ReadersKeepTheirLimits) {
    // The value decides, not the spelling: 2.5e3 is the whole number 2500 and 1.0 is 1, while 1e-1
    // is 0.1 and refused. A negative text where the lower limit is 0 is "not a count", but 0 under
    // a lower limit of 1 is "too small". 9223372036854775807 must be read exactly: as a double it
    // would round to 2^63, the same as the refused row after it.
    struct CountCase {
        const char* text;
        long long lo, hi;
        bool ok;
        long long value;
        const char* wrong;
    } counts[] = {
        {"1000000", 1, 4000000000LL, true, 1000000, ""},
        {"1e6", 1, 4000000000LL, true, 1000000, ""},
        {"2.5e3", 0, 10000, true, 2500, ""},
        {"1.0", 0, 10, true, 1, ""},
        {"-0", 0, 10, true, 0, ""},
        {"+7", 0, 10, true, 7, ""},
        {"1.5", 0, 10, false, 0, "not a whole number"},
        {"1e-1", 0, 10, false, 0, "not a whole number"},
        {"0x10", 0, 100, false, 0, "not a number"},
        {"ten", 0, 100, false, 0, "not a number"},
        {"", 0, 100, false, 0, "not a number"},
        {"-4", 0, 100, false, 0, "not a count"},
        {"0", 1, 100, false, 0, "too small"},
        {"1e30", 1, 4000000000LL, false, 0, "too large"},
        {"99999999999999999999", 0, 1000, false, 0, "too large"},
        {"9223372036854775807", 0, INT64_MAX, true, INT64_MAX, ""},
        {"9223372036854775808", 0, INT64_MAX, false, 0, "too large"},
        {"-3", -5, 5, true, -3, ""},
    };
    for (const CountCase& c : counts) {
        long long v = 0;
        // Fresh for each row, so that the check of r.wrong below also shows that an accepted text
        // leaves no reason behind.
        Refusal r;
        const Count limits{c.lo, c.hi};
        EXPECT_EQ(limits.read(c.text, v, r), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        EXPECT_EQ(r.wrong, c.wrong) << c.text;
    }
    // needs() words the limits for the user; command errors carry such text in brackets after the
    // reason, as in "(-n needs a whole number from 0 to".
    const Count sides{1, 16384};
    EXPECT_EQ(sides.needs(), "a whole number from 1 to 16384");
    double x = 0;
    // One Refusal serves all the reads below. Look at r.wrong only straight after the read that
    // failed, since the next refusal replaces it.
    Refusal r;
    // Plain Real{} takes finite decimal numbers only. 1e999 overflows a double and is refused, and
    // so are hexadecimal and a leading blank, both of which strtod would accept.
    EXPECT_TRUE(Real{}.read("-.5", x, r) && x == -0.5);
    EXPECT_TRUE(Real{}.read("2e-3", x, r) && x == 2e-3);
    // Real{false} lifts the finite rule: infinities and nan are then values like others.
    EXPECT_TRUE(Real{false}.read("-inf", x, r) && std::isinf(x) && x < 0);
    EXPECT_TRUE(Real{false}.read("nan", x, r) && std::isnan(x));
    EXPECT_FALSE(Real{}.read("inf", x, r));
    EXPECT_EQ(r.wrong, "not a finite number");
    EXPECT_FALSE(Real{}.read("1e999", x, r));
    EXPECT_FALSE(Real{}.read("0x1p3", x, r));
    EXPECT_FALSE(Real{}.read(" 1", x, r));
    int w = 0, h = 0;
    // The x separates two counts, each read by the rules above: 1e3x500 is 1000 by 500. The limit
    // is 16384 a side, so 16385 is one too many, and the reason names the side at fault.
    EXPECT_TRUE(Size{}.read("1e3x500", w, h, r) && w == 1000 && h == 500);
    EXPECT_FALSE(Size{}.read("16385x10", w, h, r));
    EXPECT_EQ(r.wrong, "the width 16385 is too large");
    EXPECT_FALSE(Size{}.read("big", w, h, r));
    std::vector<int> outlets;
    // The order given is kept, not sorted: "2,0" yields 2 and then 0.
    EXPECT_TRUE(OutletList{}.read("2,0", outlets, r) && outlets == (std::vector<int>{2, 0}));
    // With 3 outlets the valid numbers are 0 to 2, so 3 is the first one out of range. The name is
    // there only to be quoted in the refusal.
    const OutletList lorenz{3, "vt-lorenz"};
    EXPECT_FALSE(lorenz.read("0,3", outlets, r));
    EXPECT_EQ(r.wrong, "3 is not an outlet of vt-lorenz, which has outlets 0 to 2");
    // A leading minus does not make an option when the whole text reads as a number. So -inf is a
    // number, but -inf5, in the next loop, is an option.
    for (const char* number : {"3", "-7", ".5", "-.5", "1.", "1e6", "-1e39", "inf", "-inf", "nan", "-nan"})
        EXPECT_TRUE(is_number(number) && !is_option(number)) << number;
    for (const char* option : {"-x", "--points", "-inf5", "-e5"}) EXPECT_TRUE(is_option(option)) << option;
    // Not an option does not mean a number: a lone minus, a text with a blank in it and a class
    // name must all pass as plain arguments.
    for (const char* argument : {"-", "-1 2", "vt-lorenz", "5"})
        EXPECT_FALSE(is_option(argument)) << argument;
}

// What changed with the kit, and what stayed: each row the status and the
// line vt gives now; `was` is what it did before.
TEST(CommandLine, OldAndNewParsingCases) {
    Scratch s;
    // The plot rows that name a picture write it here, inside the scratch directory. Only the row
    // with 1e6 points gets as far as drawing; the others must be refused with status 2.
    const std::string png = s.file("x.png");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;  // each must appear, in its stream ("" for anything)
        const char* was;
    } cases[] = {
        // After the class a number is an argument, whatever its sign.
        {{"run", "vt-lorenz", "-inf", "1", "1"},
         0,
         "2 1\n1 1\n0 0.1\n",
         "",
         "2: the option -inf comes after vt-lorenz"},
        {{"run", "vt-lorenz", "-nan", "-1e5", "-.5"},
         0,
         "2 -0.5\n1 -1e+05\n",
         "",
         "2: the option -nan comes after"},
        {{"run", "vt-collatz", "-3", "100"}, 0, "0 97\n", "", "0, the same"},
        // -- stays as it is.
        {{"run", "vt-collatz", "--", "-3", "100"}, 0, "0 97\n", "", "0, the same"},
        {{"run", "vt-henon", "--", "-x"}, 0, "1 1\n", "", "0, the same"},
        // A misspelt option is unknown wherever it stands, with the nearest real one.
        {{"plot", "--pionts", "10", "-o", png, "vt-clifford"},
         2,
         "",
         "vt plot: unknown option --pionts; did you mean --points?",
         "2: the option -o comes after 10"},
        {{"plot", "-o", png, "vt-clifford", "--pionts", "10"},
         2,
         "",
         "vt plot: unknown option --pionts; did you mean --points?",
         "2: the option --pionts comes after vt-clifford"},
        {{"plot", "-o", png, "vt-clifford", "--points", "10"},
         2,
         "",
         "vt plot: the option --points comes after vt-clifford",
         "2, the same"},
        {{"run", "vt-henon", "-x"},
         2,
         "",
         "vt run: unknown option -x (an argument that begins with - goes after --)",
         "2: the option -x comes after vt-henon"},
        // Counts in exponent notation; not a whole number or out of range, refused with the limit.
        {{"orbit", "-n", "1e1", "vt-henon"},
         0,
         "0.7959999804496763,0.18000001430511503\n",
         "",
         "2: could not convert"},
        {{"orbit", "-n", "1.5", "vt-henon"},
         2,
         "",
         "vt orbit: -n 1.5: not a whole number (-n needs a whole number from 0 to",
         "2: could not convert"},
        {{"orbit", "-n", "0x3", "vt-henon"}, 2, "", "vt orbit: -n 0x3: not a number", "0: read as hex"},
        {{"orbit", "-n", "99999999999999999999", "vt-henon"},
         2,
         "",
         "vt orbit: -n 99999999999999999999: too large",
         "2: out of range"},
        {{"plot", "--points", "1e6", "--size", "100x100", "-o", png, "vt-henon"},
         0,
         "",
         "",
         "2: could not convert"},
        // The instance options for every command that drives an instance.
        {{"run", "-m", "a 1.3", "vt-henon"}, 0, "1 1\n0 1\n", "", "2: the option -m is unknown"},
        {{"run", "--preset", "wings", "vt-clifford"}, 0, "", "", "2: the option --preset is unknown"},
        {{"orbit", "-n", "1", "--exact", "a 1.3", "vt-henon"}, 0, "x,y\n1,1\n", "", "2: unknown --exact"},
        {{"run", "--exact", "colour 1", "vt-henon"},
         2,
         "",
         "\"colour\" is not a message that takes one float",
         "2: unknown --exact"},
        // The parser's own messages in the house voice.
        {{"run"}, 2, "", "vt run: CLASS is required", "2: CLASS is required"},
        {{"plot", "--range", "0", "1", "vt-henon"},
         2,
         "",
         "vt plot: --range needs 4 values: X0 X1 Y0 Y1",
         "2: --range: 4 required"},
        {{"list", "extra"},
         2,
         "",
         "vt list: an argument too many: extra",
         "2: The following argument was not expected"},
        {{"plto"}, 2, "", "vt: unknown command 'plto'; did you mean plot?", "2: unknown command 'plto'"},
    };
    // Every row gets one bang on standard input, which is what makes the classes under run answer.
    // In the collatz rows the arguments -3 and 100 then give 97, which shows that the minus sign
    // reached the class.
    for (const Case& c : cases) {
        // The command line put together again, so that a failure names its row.
        std::string what = "vt";
        for (const std::string& a : c.args) what += " " + a;
        const RunResult r = run_vt(c.args, "bang\n");
        EXPECT_EQ(r.status, c.status) << what << " (was " << c.was << ")\n" << r.err;
        // A search, not a comparison: a row may quote just the telling part of the output. An
        // empty string skips the check, so it does not claim that the stream was silent.
        if (!c.out.empty()) {
            EXPECT_NE(r.out.find(c.out), std::string::npos) << what << "\n" << r.out;
        }
        if (!c.err.empty()) {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << what << "\n" << r.err;
        }
    }
}

// Takes the names from vt's own help, so the tests that loop over them cover a new command without
// being told of it.
std::vector<std::string> commands() {
    std::vector<std::string> names;
    // Set at the heading and never cleared: each longer line after "Subcommands:" counts as a
    // command, so that list has to be the last section of the help.
    bool listing = false;
    for (const std::string& l : lines_of(run_vt({"--help"}).out)) {
        if (l == "Subcommands:")
            listing = true;
        else if (listing && l.size() > 2)
            names.push_back(l.substr(2, l.find(' ', 2) - 2));
    }
    return names;
}

TEST(CommandLine, EveryHelpFitsEightyColumns) {
    const std::vector<std::string> names = commands();
    // Stops a help text that no longer parses from passing with nothing to loop over. The number
    // has to change when a command is added or removed.
    ASSERT_EQ(names.size(), 11u);
    for (const std::string& n : names) {
        const RunResult r = run_vt({n, "--help"});
        EXPECT_EQ(r.status, 0) << n << r.err;
        // rfind with position 0 can match only at the start, so this reads as "begins with".
        EXPECT_EQ(r.out.rfind("Usage: vt " + n, 0), 0u) << r.out;
        // size() counts bytes, so a character outside ASCII would count as more than one column.
        // Exactly 80 is allowed.
        for (const std::string& l : lines_of(r.out)) EXPECT_LE(l.size(), 80u) << n << ": " << l;
        // The same placeholders everywhere: none of the parser's type names.
        for (const char* odd : {"TEXT", "UINT", "INT ", " x 4", "FLOAT"})
            EXPECT_EQ(r.out.find(odd), std::string::npos) << n << ": " << odd;
    }
    for (const std::string& l : lines_of(run_vt({"--help"}).out)) EXPECT_LE(l.size(), 80u) << l;
}

TEST(CommandLine, EveryErrorLineStartsWithTheCommand) {
    Scratch s;
    for (const std::string& n : commands()) {
        std::vector<std::vector<std::string>> bad = {{n, "--bogus"}, {n, "--path"}};
        if (n != "list" && n != "check") bad.push_back({n, "vt-nosuch"});
        // Several wrong values in one command line, to see that they still lead to a single
        // complaint.
        if (n == "orbit" || n == "plot" || n == "lyapunov" || n == "search" || n == "render")
            bad.push_back({n, "--threads", "0", "-n", "x", "--points", "x", "--steps", "x", "vt-henon"});
        for (const auto& args : bad) {
            const RunResult r = run_vt(args);
            EXPECT_EQ(r.status, 2) << n;
            const auto err = lines_of(r.err);
            // Must stop the test here, since err[0] is read next.
            ASSERT_FALSE(err.empty()) << n;
            EXPECT_EQ(err[0].rfind("vt " + n + ": ", 0), 0u) << err[0];
            // After the complaint only usage lines may follow, so a second complaint fails even
            // when it starts with the right prefix.
            for (std::size_t k = 1; k < err.size(); ++k)
                EXPECT_EQ(err[k].rfind("Usage: vt " + n, 0), 0u) << err[k];
        }
    }
    EXPECT_TRUE(s.empty());
}

// vt loads neither cairo nor libsndfile: they are the picture and sound
// commands' own, in libexec/vt.
TEST(CommandLine, VtLinksNeitherCairoNorSndfile) {
    // ldd also lists the libraries that other libraries pull in, so an indirect link to cairo
    // would show here too.
    const RunResult vt = run_program("ldd", {VT_PROGRAM});
    ASSERT_EQ(vt.status, 0);
    EXPECT_EQ(vt.out.find("libcairo"), std::string::npos) << vt.out;
    EXPECT_EQ(vt.out.find("libsndfile"), std::string::npos) << vt.out;
    const std::filesystem::path programs =
        std::filesystem::path(VT_PROGRAM).parent_path() / VT_BIN_TO_LIBEXEC;
    // The counterpart of the two checks above: these names do appear where the libraries are
    // linked, so their absence from vt's list means something.
    EXPECT_NE(run_program("ldd", {(programs / "plot").string()}).out.find("libcairo"), std::string::npos);
    EXPECT_NE(run_program("ldd", {(programs / "render").string()}).out.find("libsndfile"), std::string::npos);
}

// vt and the plug-ins it opens need no shared C++ runtime: loading one is
// half of vt's start-up.
TEST(CommandLine, VtStartsWithoutTheSharedCppRuntime) {
#if VT_STATIC_RUNTIME
    // The plug-in is looked at on its own because ldd on vt shows only what is loaded at start,
    // not what a plug-in opened later would bring in.
    for (const std::string& file :
         {std::string(VT_PROGRAM), std::string(VT_PLUGIN_DIR) + "/vt-logistic.so"}) {
        const RunResult ldd = run_program("ldd", {file});
        ASSERT_EQ(ldd.status, 0) << file;
        EXPECT_EQ(ldd.out.find("libstdc++"), std::string::npos) << ldd.out;
    }
#else
    // Reported as skipped, not passed, in a build where the question does not arise.
    GTEST_SKIP() << "built with the shared C++ runtime (as under the sanitizers)";
#endif
}

// Standard output and error of a function run here, as text.
struct Captured {
    int status;
    std::string out, err;
};
template <class F>
Captured captured(F&& f) {
    // Text already buffered belongs to the test program's own output; without these flushes it
    // would land in the temporary files.
    std::fflush(stdout);
    std::fflush(stderr);
    // mkstemp writes the real name over the X's, so these must be writable arrays; slurp and
    // unlink use the names afterwards.
    char o[] = "/tmp/vt-kit-out-XXXXXX", e[] = "/tmp/vt-kit-err-XXXXXX";
    const int fo = mkstemp(o), fe = mkstemp(e);
    // Copies of the real descriptors, the only way back once dup2 has replaced 1 and 2.
    const int saved_out = dup(1), saved_err = dup(2);
    dup2(fo, 1);
    dup2(fe, 2);
    // f runs inside this initialiser, while 1 and 2 point to the files. Redirecting descriptors
    // rather than streams also catches output that bypasses stdio, and a file, unlike a pipe,
    // cannot fill up and block with nobody reading.
    Captured c{f(), "", ""};
    std::fflush(stderr);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    close(fo);
    close(fe);
    // Read by name through a new stream, which starts at the first byte; the descriptors written
    // through stood at the end.
    c.out = slurp(o);
    c.err = slurp(e);
    unlink(o);
    unlink(e);
    return c;
}

int throws(Call&) { throw std::runtime_error("a library's exception"); }
int throws_bad_alloc(Call&) { throw std::bad_alloc(); }
// Work on 64 threads, a piece each, whose piece 5 runs out of memory and
// piece 6 throws too, whichever first.
int throws_in_a_worker(Call&) {
    explore::run_pieces(64, 64, 64, "frob", [](int k, int, explore::Tally&) {
        // The two exceptions end differently, so the result tells which one won: piece 5 gives
        // "out of memory" and status 3, piece 6 would give its own text and status 2.
        if (k == 5) throw std::bad_alloc();
        if (k == 6) throw std::runtime_error("a later piece");
    });
    // Reached only if the workers' exceptions were lost, which the status check in the test would
    // then show.
    return OK;
}

TEST(Kit, CommandsRunInProcessAndEveryExceptionIsOneLine) {
    Captured c = captured([] {
        // The braces hold the name used in messages, then the arguments without the program or
        // command name.
        return run_in_process(orbit_command, {"orbit", {"-n", "2", "vt-henon"}, {}});
    });
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.out, "x,y\n1,1\n0.6000000238418579,0.30000001192092896\n");
    // Again, in the same process: the same answer.
    EXPECT_EQ(captured([] {
                  return run_in_process(orbit_command, {"orbit", {"-n", "2", "vt-henon"}, {}});
              }).out,
              c.out);
    c = captured([] {
        // 0x1 is not hexadecimal here: it is width 0 and height 1, and the width is refused first.
        // The expected line shows how an error is built: command, option with its value, the
        // reader's reason, then what the option needs.
        return run_in_process(plot_command, {"plot", {"--size", "0x1", "-o", "x.png", "vt-henon"}, {}});
    });
    EXPECT_EQ(c.status, 2);
    EXPECT_EQ(c.err,
              "vt plot: --size 0x1: the width 0 is too small (--size needs WxH, each from 1 to 16384)\n");
    // An ordinary exception ends with status 2 and its own text; running out of memory, below, has
    // status 3 and a fixed text.
    c = captured([] { return run_in_process(throws, {"frob", {}, {}}); });
    EXPECT_EQ(c.status, 2);
    EXPECT_EQ(c.err, "vt frob: a library's exception\n");
    c = captured([] { return run_in_process(throws_bad_alloc, {"frob", {}, {}}); });
    EXPECT_EQ(c.err, "vt frob: out of memory\n");
    EXPECT_EQ(c.status, 3);
    // From a worker thread: the first piece's exception, on the command's thread.
    for (int k = 0; k < 20; ++k) {
        // Repeated because the order in which the threads throw varies from run to run, while the
        // answer must not.
        c = captured([] { return run_in_process(throws_in_a_worker, {"frob", {}, {}}); });
        EXPECT_EQ(c.err, "vt frob: out of memory\n");
        EXPECT_EQ(c.status, 3);
    }
    // Help has to come back as a returned status: a command that called exit would end the test
    // program itself.
    c = captured([] { return run_in_process(lyapunov_command, {"lyapunov", {"--help"}, {}}); });
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.out.rfind("Usage: vt lyapunov", 0), 0u);
}

TEST(Pictures, PngSvgOrPdfByTheExtension) {
    Scratch s;
    const auto plot = [&](const std::string& file, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"plot",    "--points", "20000",     "--size",
                                         "200x150", "-o",       s.file(file)};
        // Extra options go in before the class, since an option after the class is refused.
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("vt-henon");
        return run_vt(args);
    };
    // b.PDF checks that the case of the extension does not matter, and serves below as a second
    // copy of a.pdf.
    for (const char* file : {"a.svg", "a.pdf", "b.PDF", "a.png"}) {
        const RunResult r = plot(file);
        EXPECT_EQ(r.status, 0) << file << r.err;
    }
    // A PNG file begins with a byte outside ASCII, followed by these three letters.
    EXPECT_EQ(slurp(s.file("a.png")).substr(1, 3), "PNG");
    const std::string svg = slurp(s.file("a.svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    // 200 x 150 pixels at 150 dpi: a page of 96 x 72 pt.
    EXPECT_NE(svg.find("width=\"96pt\" height=\"72pt\""), std::string::npos);
    EXPECT_NE(svg.find("<path"), std::string::npos) << "the axes and text are vector paths";
    EXPECT_NE(svg.find("<image"), std::string::npos) << "the density is one image";
    const std::string pdf = slurp(s.file("a.pdf"));
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    // The same page as the SVG, in points of 1/72 inch: 200 / 150 * 72 = 96 and 150 / 150 * 72 =
    // 72.
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 96 72 ]"), std::string::npos);
    // The two runs differ only in the output name, so that name written into the file would break
    // the match.
    EXPECT_EQ(pdf, slurp(s.file("b.PDF"))) << "the same command writes the same bytes";
    // A sweep and a plane of vt lyapunov, and the plane merged from shards.
    ASSERT_EQ(run_vt({"lyapunov", "--sweep", "lambda", "3", "4", "--points", "20", "--steps", "2000", "-o",
                      s.file("sweep.svg"), "vt-logistic"})
                  .status,
              0);
    EXPECT_NE(slurp(s.file("sweep.svg")).find("<svg"), std::string::npos);
    // The part common to the whole plane and its shards, without output or class. It must stay the
    // same for all three runs, or the merged picture could not equal the whole one.
    const std::vector<std::string> plane = {"lyapunov", "--plane", "lambda", "2",     "4",       "lambda",
                                            "2",        "4",       "--size", "20x10", "--steps", "200"};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> a = plane;
        a.insert(a.end(), extra.begin(), extra.end());
        a.push_back("vt-logistic");
        return run_vt(a);
    };
    ASSERT_EQ(with({"-o", s.file("plane.pdf")}).status, 0);
    ASSERT_EQ(with({"--shard", "0/2", "-o", s.file("s0")}).status, 0);
    ASSERT_EQ(with({"--shard", "1/2", "-o", s.file("s1")}).status, 0);
    // The shards are given in reverse, so the merge has to place them by what they contain, not by
    // their order on the command line.
    ASSERT_EQ(run_vt({"merge", "-o", s.file("merged.pdf"), s.file("s1"), s.file("s0")}).status, 0);
    EXPECT_EQ(slurp(s.file("merged.pdf")), slurp(s.file("plane.pdf")));
    // An extension that names no picture: status 2, one line, and no file.
    Scratch empty;
    // In a directory of its own, since s already holds pictures and could not show that nothing
    // was written. The merge row reads its shards from s for the same reason.
    const std::string jpg = empty.file("x.jpg");
    const std::vector<std::vector<std::string>> refused = {
        {"plot", "-o", jpg, "vt-henon"},
        {"plot", "-o", empty.file("x"), "vt-henon"},
        {"lyapunov", "--sweep", "lambda", "3", "4", "-o", jpg, "vt-logistic"},
        {"lyapunov", "--plane", "lambda", "2", "4", "lambda", "2", "4", "-o", jpg, "vt-logistic"},
        {"merge", "-o", jpg, s.file("s0"), s.file("s1")},
    };
    for (const auto& args : refused) {
        const RunResult r = run_vt(args);
        EXPECT_EQ(r.status, 2) << args[0] << r.err;
        // Exactly one line, so no usage line may follow this complaint.
        EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find("a picture is .png, .svg or .pdf"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Checked once after all the rows: a file opened before its extension was refused would be
    // left here.
    EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace vt::test
