// The vt program: the run contract, info, list, the plug-in path and help.
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "harness.h"
#include "process.h"
#include "scratch.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

// Splits text at newlines. The newline that ends the text adds no empty entry, but an empty line
// in the middle is kept: "a\n\nb\n" gives "a", "", "b". Empty text gives an empty vector, so
// callers check the size before they index.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        // A last line without a newline still counts: nl becomes the text's size, and start then
        // lands past the end, which ends the loop.
        if (nl == std::string::npos) nl = text.size();
        out.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

TEST(Run, PrintsOneLinePerValueAndExactDoubles) {
    // The input mixes two bangs with an indented comment and a blank line. Six output lines, three
    // per bang, show that neither of those sends anything.
    RunResult r = run_vt({"run", "vt-lorenz"}, "bang\n  # a comment\n\nbang\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // Outlets print from the highest number down to 0, as a patch would see them fire. The second
    // bang's values need up to 17 digits to read back as the same double.
    EXPECT_EQ(r.out, "2 0.1\n1 0.1\n0 0.1\n2 0.09747775950000001\n1 0.12676678500000002\n0 0.101345\n");
    auto err = lines_of(r.err);
    // The banner alone on standard error shows that the blank line and the comment are skipped
    // without a complaint.
    ASSERT_EQ(err.size(), 1u);
    // rfind with position 0 can match at the start alone, so this is a prefix test. What follows
    // the two spaces is left open.
    EXPECT_EQ(err[0].rfind("Vantrel Lib :: vt-lorenz  ", 0), 0u);
}

TEST(Run, IntOutletsInfinitiesAndNaN) {
    // The -3 before 100 must reach the class as a creation argument and not be taken for an
    // option. The values of an int outlet print without a decimal point.
    RunResult ints = run_vt({"run", "vt-collatz", "-3", "100"}, "bang\nbang\n");
    EXPECT_EQ(ints.out, "0 97\n0 92\n");
    std::string input = "10\n";
    // After the 10, two hundred bangs are enough for the orbit to overflow to infinity and then
    // turn into NaN. The run still has to exit 0, since such values are output and not errors.
    for (int k = 0; k < 200; ++k) input += "bang\n";
    RunResult r = run_vt({"run", "vt-lorenz"}, input);
    EXPECT_EQ(r.status, 0);
    auto out = lines_of(r.out);
    // The last line belongs to outlet 0 because it prints last within a bang.
    EXPECT_EQ(out.back(), "0 nan");
    bool seen_inf = false;
    for (const std::string& l : out) seen_inf = seen_inf || l.find("inf") != std::string::npos;
    EXPECT_TRUE(seen_inf) << r.out;
}

TEST(Run, ErrorsNameTheLineAndGoOnExitOne) {
    // Nine lines: 1 to 6 and 8 are refused, 7 and 9 are bangs, so the argument in "bang 7" does no
    // harm. The second bang shows single-precision parameters in double arithmetic: from x = 1, y
    // = 1 with a = 1.4f, x is 1 - 1.3999999761581421 + 1 = 0.6000000238418579, and y is 0.3f times
    // 1, or 0.30000001192092896.
    RunResult r = run_vt({"run", "vt-henon"}, "foo\na x\n3\n1 2\nassist 1 0\na\nbang\n99999999999\nbang 7\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "1 1\n0 1\n1 0.30000001192092896\n0 0.6000000238418579\n");
    auto err = lines_of(r.err);
    ASSERT_EQ(err.size(), 8u) << r.err;  // the banner, then one line per refused message
    const char* expected[] = {"line 1: vt-henon: \"foo\"",    "line 2: vt-henon: \"a x\"",
                              "line 3: vt-henon: \"3\"",      "line 4: vt-henon: \"1 2\"",
                              "line 5: vt-henon: \"assist\"", "line 6: vt-henon: \"a\"",
                              "line 8: 99999999999"};
    // Index k + 1 steps over the banner. The refusals come in input order, so the k-th expected
    // text is looked for in its own line and not anywhere in the stream.
    for (int k = 0; k < 7; ++k) EXPECT_NE(err[k + 1].find(expected[k]), std::string::npos) << err[k + 1];
}

TEST(Run, InstancesThatCannotBeMadeExitTwo) {
    Scratch scratch;
    // Two different failures to load: a text file that the loader cannot open as a library, and
    // below it a real shared library that loads but lacks the entry point.
    scratch.text("vt-text.so", "not a library\n");
    scratch.copy(fs::path(VT_PLUGIN_DIR) / "../lib/libvthost.so", "vt-nomain.so");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"run", "vt-none"}, "no vt-none.so in"},
        {{"run", "../plugins/vt-lorenz"}, "not a class name"},
        {{"--path", scratch.dir, "run", "vt-text"}, "is not a plug-in"},
        {{"--path", scratch.dir, "run", "vt-nomain"}, "exports no main"},
        {{"run", "vt-collatz", "foo"}, "must be a number"},
        {{"run", "vt-collatz", "3e40"}, "single-precision range"},
    };
    // The bang on standard input must go unanswered: the instance fails before any message could
    // produce output, so standard output stays empty.
    for (const Case& c : cases) {
        RunResult r = run_vt(c.args, "bang\n");
        EXPECT_EQ(r.status, 2) << c.args.back();
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // The message must name the directory that was searched. canonical resolves symbolic links and
    // dots, so the path has to appear in that form.
    RunResult missing = run_vt({"run", "vt-none"});
    EXPECT_NE(missing.err.find(fs::canonical(VT_PLUGIN_DIR).string()), std::string::npos) << missing.err;
}

// Each reply is read while the input is still open. A program that held its output back until the
// end of the input would fail at the first read_line.
TEST(Run, AnswersEachLineBeforeTheInputEnds) {
    Session s({"run", "vt-logistic"});
    std::string line;
    s.write_line("bang");
    ASSERT_TRUE(s.read_line(line));
    EXPECT_EQ(line, "0 0.7770000100135803");
    s.write_line("seed 0.5");
    s.write_line("bang");
    ASSERT_TRUE(s.read_line(line));
    // The seed message itself sends nothing, and the next bang sends 0.5 unchanged: a bang outputs
    // the current value before the map moves on.
    EXPECT_EQ(line, "0 0.5");
    EXPECT_EQ(s.finish(), 0);
}

TEST(PluginPath, OptionThenEnvironmentThenBuildPlugins) {
    Scratch first, second;
    // A henon answers as "vt-lorenz" from the first directory, a logistic from the second.
    first.copy(fs::path(VT_PLUGIN_DIR) / "vt-henon.so", "vt-lorenz.so");
    second.copy(fs::path(VT_PLUGIN_DIR) / "vt-logistic.so", "vt-lorenz.so");
    second.copy(fs::path(VT_PLUGIN_DIR) / "vt-logistic.so", "vt-extra.so");
    // Both directories hold a vt-lorenz.so, so the output tells which one was loaded: two lines of
    // ones come from the henon, hence --path wins over VT_PATH.
    RunResult opt =
        run_vt({"--path", first.dir, "run", "vt-lorenz"}, "bang\n", {"VT_PATH=" + second.dir.string()});
    EXPECT_EQ(opt.out, "1 1\n0 1\n");
    // VT_PATH is a colon-separated list, and a directory in it that does not exist is passed over
    // without stopping the search.
    RunResult env = run_vt({"run", "vt-lorenz"}, "bang\n", {"VT_PATH=/nonexistent:" + second.dir.string()});
    EXPECT_EQ(env.out, "0 0.7770000100135803\n");
    RunResult plain = run_vt({"run", "vt-lorenz"}, "bang\n", {"VT_PATH="});
    // Three lines are the three outlets of the real vt-lorenz, which neither the henon nor the
    // logistic copy could give.
    EXPECT_EQ(lines_of(plain.out).size(), 3u);
    RunResult list = run_vt({"list"}, "", {"VT_PATH=" + second.dir.string()});
    auto names = lines_of(list.out);
    // vt-extra comes from VT_PATH and vt-henon from the build's plug-ins, so the variable adds to
    // the search and does not replace it. A name found in two directories is listed once.
    EXPECT_NE(std::find(names.begin(), names.end(), "vt-extra"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "vt-henon"), names.end());
    EXPECT_EQ(std::count(names.begin(), names.end(), "vt-lorenz"), 1);
}

TEST(Info, ShowsMessagesOutletsAndEveryHelpTextByteForByte) {
    RunResult r = run_vt({"info", "vt-lorenz"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The parts are matched with their exact spacing. Bytes outside ASCII must show as escapes, so
    // "\\xb7" here is the four characters \xb7 in the output, and the long runs of spaces in the
    // help text of outlet 2 must survive.
    for (const char* part :
         {"banner    \"Vantrel Lib :: vt-lorenz  ", "creation  list", "  dt        6  optional float",
          "  (int)\n  (float)\n  om        5", "outlets   3: float float float",
          "  inlet     \"bang, (int), (float), \\xb7, \\xb6\\xaa\"",
          "  outlet 2  \"(float) z  l o r e n t z   e         c            h              o\""}) {
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    }
    RunResult collatz = run_vt({"info", "vt-collatz"});
    EXPECT_NE(collatz.out.find("creation  optional int, optional int"), std::string::npos) << collatz.out;
    EXPECT_NE(collatz.out.find("outlets   1: int"), std::string::npos);
}

TEST(Help, EveryCommandHasIt) {
    // The first entry spells out its type because the loop deduces the element type from it; the
    // bare braced lists after it have no type to deduce.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--help"}, {"run", "--help"}, {"info", "--help"}, {"list", "--help"}}) {
        RunResult r = run_vt(args);
        EXPECT_EQ(r.status, 0) << args[0];
        EXPECT_NE(r.out.find("Usage"), std::string::npos) << r.out;
    }
    RunResult none = run_vt({});
    EXPECT_NE(none.status, 0);
}

// At a terminal vt run edits lines: Tab completes a message the class takes
// ("o" to "om "), the up arrow brings back the line before, and the history
// is kept in ~/.vt_history.
TEST(Run, EditsLinesAtATerminal) {
    // A home of its own keeps the history file away from the user's and makes it start out empty.
    Scratch home;
    int master = -1;
    // The child gets a new terminal as its standard input, output and error, and the parent types
    // and reads through master.
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Set after the fork, so the test process keeps its own HOME.
        setenv("HOME", home.dir.c_str(), 1);
        execl(VT_PROGRAM, VT_PROGRAM, "run", "vt-henon", static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit leaves at once, without running the exit handlers
        // copied from the test process.
        _exit(127);
    }
    // However the test ends, the child does not outlive it.
    struct Reap {
        pid_t pid;
        int master;
        // -1 means the child has not been collected yet. The destructor relies on it to avoid
        // waiting on or killing a pid that is already gone.
        int status = -1;
        // Polls without blocking, with 10 ms between tries, so wait(500) gives the child about
        // five seconds. On success the exit status is left in status.
        bool wait(int tries) {
            for (int k = 0; k < tries; ++k, usleep(10000))
                if (waitpid(pid, &status, WNOHANG) == pid) return true;
            return false;
        }
        ~Reap() {
            if (status == -1 && !wait(1)) {
                // After SIGKILL the blocking waitpid returns soon, and collecting the child keeps
                // it from staying behind as a zombie.
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
            close(master);
        }
    } reap{pid, master};
    std::string shown;
    const auto prompts = [&] {
        std::size_t n = 0;
        for (std::size_t at = shown.find("vt-henon> "); at != std::string::npos;
             at = shown.find("vt-henon> ", at + 1))
            ++n;
        return n;
    };
    // Reads what the terminal shows until the n-th prompt, for 30 s at most (a loaded machine is slow).
    const auto read_to_prompt = [&](std::size_t n) {
        // Only polls that bring nothing count as waits, 3000 of 10 ms each, so steady output does
        // not use up the time.
        for (int waits = 0; prompts() < n && waits < 3000;) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) {
                ++waits;
                continue;
            }
            char buf[4096];
            const ssize_t got = read(master, buf, sizeof buf);
            // On Linux, reading master fails once the child has closed its side, so this also ends
            // the loop when the program exits early.
            if (got <= 0) break;
            shown.append(buf, static_cast<std::size_t>(got));
        }
        return prompts() >= n;
    };
    // Keys go in once libedit shows the prompt, so that none arrives while
    // the terminal is between two lines.
    const std::vector<std::string> keys = {"bang\r", "o\t1\r", "x 0.5\r", "\x1b[A\r", "\x04"};
    for (std::size_t k = 0; k < keys.size(); ++k) {
        ASSERT_TRUE(read_to_prompt(k + 1)) << shown;
        ASSERT_EQ(write(master, keys[k].data(), keys[k].size()), static_cast<ssize_t>(keys[k].size()));
    }
    ASSERT_TRUE(reap.wait(500)) << "Ctrl-D did not end vt run\n" << shown;
    EXPECT_TRUE(WIFEXITED(reap.status) && WEXITSTATUS(reap.status) == 0) << shown;
    EXPECT_NE(shown.find("vt-henon takes bang, set, reset, a, b, x, y, om;"), std::string::npos) << shown;
    // The terminal echoes the typed line and turns each newline of the program into "\r\n", unlike
    // output read through run_vt.
    EXPECT_NE(shown.find("bang\r\n1 1\r\n0 1\r\n"), std::string::npos) << shown;
    // om 1 came from "o" and Tab, so x 0.5 sends; the up arrow sends it again.
    const std::size_t first = shown.find("0 0.5\r\n");
    EXPECT_NE(first, std::string::npos) << "o and Tab did not give om\n" << shown;
    EXPECT_NE(shown.find("0 0.5\r\n", first + 1), std::string::npos) << "the up arrow brought back nothing\n"
                                                                     << shown;
    std::ifstream history(home.dir / ".vt_history");
    const std::string saved((std::istreambuf_iterator<char>(history)), std::istreambuf_iterator<char>());
    // libedit writes a space in its history file as \040, so this is the line "om 1". It shows
    // that the completed text was saved and not the typed "o". The file is read after the child
    // has ended.
    EXPECT_NE(saved.find("om\\0401"), std::string::npos) << saved;
}

// The command line's conventions, the same for every command: usage errors
// exit 2 with the usage on standard error, --version, --path once per use,
// -- before arguments, no option after the class, the nearest class names,
// vt list -l and broken plug-ins, vt info from the class data.
TEST(CommandLine, BehavesAsAUnixTool) {
    Scratch other, junk;
    // A working plug-in under a name the build lacks: if vt-other runs, it was found through
    // --path.
    other.copy(fs::path(VT_PLUGIN_DIR) / "vt-henon.so", "vt-other.so");
    junk.text("vt-junk.so", "not a library\n");
    const std::string dir = other.dir.string(), junk_dir = junk.dir.string();
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int status;
        // An empty list checks nothing in that stream, except that exit status 2 also demands an
        // empty standard output, tested in the loop below.
        std::vector<std::string> out, err;  // each must appear, in its stream
    };
    // The creation arguments can be read off the output: "2 3" gives "1 3\n0 2", since the henon
    // starts at x = 2, y = 3 and outlet 1 prints first. After --, words such as --path reach the
    // class: the henon ignores them and starts from 1 1, while the collatz refuses -x.
    const Case cases[] = {
        {{}, "", 2, {}, {"Usage: vt", "Subcommands:", "run", "list"}},
        {{"frob"}, "", 2, {}, {"vt: unknown command 'frob'", "run, info, list, check"}},
        {{"--path", dir, "frob", "vt-henon"}, "", 2, {}, {"unknown command 'frob'"}},
        {{"--version"}, "", 0, {"vt " VT_VERSION "\n"}, {}},
        {{"run", "--bogus", "vt-henon"}, "", 2, {}, {"--bogus", "Usage: vt run"}},
        {{"run"}, "", 2, {}, {"CLASS is required", "Usage: vt run"}},
        {{"run", "--help"}, "", 0, {"Usage: vt run"}, {}},
        // --path takes one directory a use, before or after the command, and never the class.
        {{"--path", dir, "--path", junk_dir, "run", "vt-other"}, "bang\n", 0, {"1 1\n0 1\n"}, {}},
        {{"run", "--path", dir, "vt-other", "2", "3"}, "bang\n", 0, {"1 3\n0 2\n"}, {}},
        {{"--path", dir, junk_dir, "run", "vt-other"}, "", 2, {}, {"unknown command '" + junk_dir + "'"}},
        // No option after the class unless after --; negative numbers are no options.
        {{"run", "vt-henon", "--path", dir},
         "",
         2,
         {},
         {"the option --path comes after vt-henon", "Usage: vt run"}},
        {{"check", "vt-henon", "--trace"}, "", 2, {}, {"the option --trace comes after vt-henon"}},
        {{"run", "vt-collatz", "--", "-3", "100"}, "bang\n", 0, {"0 97\n"}, {}},
        {{"run", "vt-collatz", "-3", "100"}, "bang\n", 0, {"0 97\n"}, {}},
        {{"run", "vt-henon", "--", "--path", "-x"}, "bang\n", 0, {"1 1\n0 1\n"}, {}},
        {{"run", "vt-collatz", "--", "-x"}, "", 2, {}, {"creation argument 1"}},
        // The nearest names, for every command that takes a class.
        {{"run", "lorenz"}, "", 2, {}, {"no class lorenz", "did you mean vt-lorenz, "}},
        {{"info", "vt-henom"}, "", 2, {}, {"did you mean vt-henon"}},
        // list: descriptions by group, broken plug-ins beside the others, data.
        {{"list", "-l"},
         "",
         0,
         {"maps\nvt-baker ", "\n\nflows\nvt-", "\nvt-lorenz  ", "  the Lorenz flow\n",
          "\n\nsequences\nvt-collatz  ", "  Collatz sequences\n"},
         {}},
        {{"list", "--json"},
         "",
         0,
         {"[\n  {\"name\": \"vt-", "\n  {\"name\": \"vt-baker\", \"kind\": \"map\"",
          "{\"name\": \"vt-lorenz\", \"kind\": \"flow\", \"title\": \"the Lorenz flow\", \"dimension\": 3, "
          "\"outlets\": [{\"label\": \"x\", \"int\": false, \"range\": [-43, 48]}"},
         {}},
        {{"list", "-l", "--json"}, "", 2, {}, {"-l and --json do not go together"}},
        {{"--path", junk_dir, "list"},
         "",
         0,
         {"\nvt-junk  ", "  broken: " + junk_dir + "/vt-junk.so is not a plug-in", "\nvt-henon\n"},
         {}},
        {{"--path", junk_dir, "run", "vt-junk"}, "", 2, {}, {"vt-junk.so is not a plug-in"}},
        // info: the class data first, then the class as loaded and its own help texts.
        {{"info", "vt-henon"},
         "",
         0,
         {"vt-henon: the Henon map\n", "equations\n  x <- 1 - a x^2 + y\n  y <- b x\n",
          "  x            starting x (default 1)", "  set x y a b  no output ",
          "  a <float>    outputs with om on  a 1.3: a := the argument", "  bang         outputs ",
          "outlets, left to right\n  0  x        float\n  1  y        float\n",
          "see also\n  vt-henon-phase vt-henonf vt-henon-heilles\n", "help texts (the class's own"},
         {}},
        {{"info", "vt-clifford"},
         "",
         0,
         {"note: outlet 0 sends y, but its help text names x, which outlet 1 sends",
          "note: outlet 1 sends x, but its help text names y, which outlet 0 sends"},
         {}},
    };
    for (const Case& c : cases) {
        std::string what = "vt";
        // Rebuilds the command line, so that a failure in this long table names its row.
        for (const std::string& a : c.args) what += " " + a;
        RunResult r = run_vt(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
        for (const std::string& part : c.out)
            EXPECT_NE(r.out.find(part), std::string::npos) << what << ": " << part << "\n" << r.out;
        for (const std::string& part : c.err)
            EXPECT_NE(r.err.find(part), std::string::npos) << what << ": " << part << "\n" << r.err;
        if (c.status == 2) {
            // A refused command leaves standard output empty, so whatever reads it never takes an
            // error text for data.
            EXPECT_EQ(r.out, "") << what;
        }
    }
    // A class that is not broken prints no note about the outlets.
    EXPECT_EQ(run_vt({"info", "vt-torus"}).out.find("note:"), std::string::npos);
}

}  // namespace
}  // namespace vt::test
