// Failing loudly and within bounds: write and read errors, the line limit,
// the symbol table, escaped error lines, creation arguments past a 16-bit
// count, and answers through a pipe left open.
#include <algorithm>
#include <cstring>

#include "harness.h"
#include "process.h"

namespace vt::test {
namespace {

// A shell line run with vt as $0: the faults come from the environment.
RunResult shell(const std::string& script, const std::string& input = "") {
    return run_program("bash", {"-c", script, VT_PROGRAM}, input);
}

// The sanitizers reserve terabytes of address space: no memory limit there.
#if defined(__SANITIZE_ADDRESS__)
const std::string limit = "";
#else
const std::string limit = "ulimit -v 65536; ";  // 64 MB of address space
#endif

TEST(RunIO, WriteReadAndSizeFaultsStopOrRefuseWithOneLine) {
    // 50 MB without a newline. The writers before head are silenced: with
    // SIGPIPE ignored, as here, they would report the closed pipe on standard
    // error, piece by piece, into the middle of vt's line.
    const std::string long_line = "{ yes 1 | tr '\\n' ' ' | head -c 50000000; } 2>/dev/null";
    struct Case {
        const char* what;
        std::string script;
        std::string input;
        int status;
        const char* says;  // in the one line on standard error after the banner
        const char* out;   // standard output, or nullptr
    } cases[] = {
        {"a full device", "exec \"$0\" run vt-henon >/dev/full", "bang\n", 3,
         "vt run: write error: No space left on device", nullptr},
        {"a closed output", "exec \"$0\" run vt-henon >&-", "bang\n", 3,
         "vt run: write error: Bad file descriptor", nullptr},
        {"a reader gone, SIGPIPE ignored",
         "trap '' PIPE; yes bang 2>/dev/null | head -n 1000000 | \"$0\" run vt-henon | head -n 1; exit "
         "${PIPESTATUS[2]}",
         "", 3, "vt run: write error: Broken pipe", "1 1\n"},
        {"a directory as input", "exec \"$0\" run vt-henon </", "", 3, "vt run: read error: Is a directory", ""},
        {"an over-long last line", limit + long_line + " | \"$0\" run vt-henon", "", 1,
         "vt run: line 1: longer than 1048576 bytes, not read: \"1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 ...\"",
         ""},
        {"an over-long line, then a bang",
         limit + "{ " + long_line + "; printf '\\nbang\\n'; } | \"$0\" run vt-henon", "", 1,
         "vt run: line 1: longer than", "1 1\n0 1\n"},
        {"10^6 distinct symbols",
         limit + "{ seq 1000000 | sed 's/^/set foo/'; echo bang; } | \"$0\" run vt-henon", "", 0, nullptr,
         "1 1\n0 1\n"},
        {"NUL and an escape sequence", "exec \"$0\" run vt-logistic",
         std::string("lambda 3\0\n\x1b[31mred\n", 19), 1,
         "vt run: line 1: vt-logistic: \"lambda 3\\x00\": argument 1 must be a number, not 3\\x00\n"
         "vt run: line 2: vt-logistic: \"\\x1b[31mred\": no method for \"\\x1b[31mred\"",
         ""},
        {"info to a full device", "exec \"$0\" info vt-henon >/dev/full", "", 3, "vt info: write error", nullptr},
        {"list to a full device", "exec \"$0\" list >/dev/full", "", 3, "vt list: write error", nullptr},
        {"check to a full device", "exec \"$0\" check vt-henon >/dev/full", "", 3, "vt check: write error",
         nullptr},
        {"help to a full device", "exec \"$0\" run --help >/dev/full", "", 3, "vt run: write error", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult r = shell(c.script, c.input);
        EXPECT_EQ(r.status, c.status) << r.err.substr(0, 500);
        // Said once, in lines of vt's own, "vt COMMAND: " (besides the banner, yes and head may speak).
        std::size_t ours = 0;
        for (std::size_t at = 0; at < r.err.size(); at = r.err.find('\n', at) + 1) {
            ours += r.err.compare(at, 3, "vt ") == 0;
            if (r.err.find('\n', at) == std::string::npos) break;
        }
        if (c.says) {
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err.substr(0, 500);
            EXPECT_EQ(ours,
                      static_cast<std::size_t>(1 + std::count(c.says, c.says + std::strlen(c.says), '\n')));
            EXPECT_LT(r.err.size(), 1000u);
        } else {
            EXPECT_EQ(ours, 0u) << r.err.substr(0, 500);
        }
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
        if (c.out) {
            EXPECT_EQ(r.out, c.out);
        }
    }
}

// A driver writes into a pipe it keeps open and waits for the answers: each
// arrives though part of the next line is already written.
TEST(RunIO, AnswersArriveWithTheInputLeftOpen) {
    Session s({"run", "vt-henon"});
    std::string a, b;
    s.write("bang\nbang\nba");
    ASSERT_TRUE(s.read_line(a) && s.read_line(b));
    EXPECT_EQ(a + "|" + b, "1 1|0 1");
    ASSERT_TRUE(s.read_line(a) && s.read_line(b));
    EXPECT_EQ(a + "|" + b, "1 0.30000001192092896|0 0.6000000238418579");
    s.write("ng\n");
    ASSERT_TRUE(s.read_line(a) && s.read_line(b));
    EXPECT_EQ(a + "|" + b, "1 0.18000001430511503|0 0.7959999804496763");
    EXPECT_EQ(s.finish(), 0);
}

// Input adds no permanent symbols, refused or not; symbols the input names
// are transient, equal texts one symbol, valid until the next parse.
TEST(HostInput, InputAddsNoSymbols) {
    Instance o("vt-henon");
    o.send("bang");
    const std::size_t before = host::symbol_count();
    for (int k = 0; k < 100000; ++k) {
        const std::string n = std::to_string(k);
        o.send("set s" + n + " 2");          // delivered
        o.send("t" + n + " 1");              // refused: no method
        o.send("a u" + n + " 99999999999");  // refused by the parser
    }
    EXPECT_EQ(host::symbol_count(), before);
    host::Message m;
    std::string error;
    ASSERT_TRUE(host::parse_line("zz q r q", m, error));
    ASSERT_EQ(m.atoms.size(), 3u);
    EXPECT_EQ(atom_symbol(&m.atoms[0]), atom_symbol(&m.atoms[2]));
    EXPECT_NE(atom_symbol(&m.atoms[0]), atom_symbol(&m.atoms[1]));
    EXPECT_EQ(host::symbol_by_id(atom_symbol(&m.atoms[1]))->name, "r");
    EXPECT_EQ(host::message_text(m), "zz q r q");
    const std::uint32_t stale = atom_symbol(&m.atoms[0]);
    ASSERT_TRUE(host::parse_line("zz", m, error));
    EXPECT_EQ(host::symbol_by_id(stale), nullptr);
    EXPECT_EQ(m.selector->name, "zz");
}

// Creation reads what the creation codes read, however many atoms follow.
TEST(HostInput, CreationArgumentsPastACountAreIgnored) {
    std::string many;
    for (int k = 0; k < 40000; ++k) many += " 7";
    Instance collatz("vt-collatz", "3 100" + many);
    EXPECT_EQ(collatz.bang(), (std::vector<Out>{I(0, 103)}));
    Instance henon("vt-henon", "0.5 0.25" + many);
    EXPECT_EQ(henon.bang(), (std::vector<Out>{F(1, 0.25), F(0, 0.5)}));
}

}  // namespace
}  // namespace vt::test
