// Every object in real headless Pd, compared with our own host's trace of
// the same messages, each value rounded to a Pd float and printed as Pd does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "../../tests/process.h"
#include "common.h"
#include "classdata/classdata.h"

namespace {

using Output = vt::test::Run;

using vt::pdtest::split;

const std::vector<std::string> classes = split(VT_PD_CLASSES, ',');

using vt::pdtest::facts_of;

// One instance in a test patch and the messages it receives.
struct Instance {
    std::string name, args;
    std::vector<std::string> lines;
    std::size_t outlets;
    std::string box = "";  // the object's text in the patch when it is not the name
};

Instance from_facts(const std::string& name, bool with_args) {
    vt::classdata::Facts f = facts_of(name);
    return {name, with_args ? f.args : "", vt::classdata::test_sequence(f), f.outlets.size()};
}

std::string join(const std::vector<std::string>& lines, const char* sep) {
    std::string s;
    for (const std::string& l : lines) s += (s.empty() ? "" : sep) + l;
    return s;
}

// A double as Pd's float, rounded to nearest, with IEEE's overflow rule.
float single(double v) {
    if (std::isfinite(v) && std::fabs(v) > FLT_MAX)
        return std::fabs(v) >= 0x1.ffffffp127 ? std::copysign(INFINITY, static_cast<float>(v > 0 ? 1 : -1))
                                              : std::copysign(FLT_MAX, static_cast<float>(v > 0 ? 1 : -1));
    return static_cast<float>(v);
}

std::string pd_text(float f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
    return std::string(buf) == "-nan" ? "nan" : buf;  // our host prints every NaN as nan
}

bool is_banner(const std::string& line) { return line.rfind("Vantrel Lib :: ", 0) == 0; }

// A post that shows an address ("&fill is 7f3a5c2e1128") as its form only,
// since the address differs between processes: at least 7 lower-case hex
// digits become <address>. Any other line is left as it is.
std::string address_form(const std::string& line) {
    const std::size_t is = line.find(" is ");
    if (line.empty() || line[0] != '&' || is == std::string::npos) return line;
    const std::string digits = line.substr(is + 4);
    if (digits.size() < 7 || digits.find_first_not_of("0123456789abcdef") != std::string::npos) return line;
    return line.substr(0, is + 4) + "<address>";
}

// What one instance shows in Pd: its [print p<k>_<outlet>] lines and its
// posts, each in order.
struct Shown {
    std::vector<std::string> prints, posts;
};

// What instance k shows in Pd, from `vt run`: its values as Pd prints them,
// and its posts (standard error less the banner).
Shown expected(const Instance& in, int k) {
    std::vector<std::string> args{"run", in.name};
    if (!in.args.empty()) args.push_back(in.args);
    const Output r = vt::test::run_vt(args, join(in.lines, "\n") + "\n");
    EXPECT_EQ(r.status, 0) << in.name << ": " << r.err;
    Shown out;
    for (const std::string& line : split(r.out, '\n')) {
        const std::size_t space = line.find(' ');
        const double v = std::strtod(line.c_str() + space + 1, nullptr);
        out.prints.push_back("p" + std::to_string(k) + "_" + line.substr(0, space) + ": " +
                             pd_text(single(v)));
    }
    for (const std::string& line : split(r.err, '\n'))
        if (!is_banner(line)) out.posts.push_back(address_form(line));
    return out;
}

// A patch with each instance behind [r r<k>] and a [print p<k>_<j>] on each
// outlet j; at load one message box sends the instances' lines interleaved,
// one line to each in turn, and then quits. Before each line it sends k to
// [print vt_to], so that what follows "vt_to: k" on the console, up to the
// next such line, is instance k's.
std::string patch(const std::vector<Instance>& instances) {
    std::ostringstream boxes, wires;
    std::string sends;
    for (std::size_t n = 0;; ++n) {
        bool any = false;
        for (std::size_t k = 0; k < instances.size(); ++k) {
            if (n >= instances[k].lines.size()) continue;
            sends += " \\; vt_to " + std::to_string(k) + " \\; r" + std::to_string(k) + " " +
                     instances[k].lines[n];
            any = true;
        }
        if (!any) break;
    }
    boxes << "#N canvas 0 50 900 600 10;\n#X obj 10 10 loadbang;\n#X msg 10 30" << sends << " \\; pd quit;\n";
    boxes << "#X obj 300 10 r vt_to;\n#X obj 300 35 print vt_to;\n";
    wires << "#X connect 0 0 1 0;\n#X connect 2 0 3 0;\n";
    int box = 4;
    for (std::size_t k = 0; k < instances.size(); ++k) {
        const int x = 10 + 200 * static_cast<int>(k % 4), y = 80 + 120 * static_cast<int>(k / 4);
        const Instance& in = instances[k];
        boxes << "#X obj " << x << ' ' << y << " r r" << k << ";\n";
        boxes << "#X obj " << x << ' ' << y + 25 << ' ' << (in.box.empty() ? in.name : in.box)
              << (in.args.empty() ? "" : " " + in.args) << ";\n";
        wires << "#X connect " << box << " 0 " << box + 1 << " 0;\n";
        for (std::size_t j = 0; j < in.outlets; ++j) {
            boxes << "#X obj " << x + 40 * static_cast<int>(j) << ' ' << y + 50 << " print p" << k << '_' << j
                  << ";\n";
            wires << "#X connect " << box + 1 << ' ' << j << ' ' << box + 2 + static_cast<int>(j) << " 0;\n";
        }
        box += 2 + static_cast<int>(in.outlets);
    }
    return boxes.str() + wires.str();
}

std::string temp_file(const std::string& stem, const std::string& text) {
    const std::string path = ::testing::TempDir() + "vt_pd_" + std::to_string(getpid()) + "_" + stem + ".pd";
    std::ofstream(path) << text;
    return path;
}

// Runs headless Pd on the patch; `extra` goes before -open.
Output run_pd(const std::string& file, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{"30",     VT_PD_PROGRAM, "-nrt",     "-nogui", "-noaudio", "-nomidi",
                                  "-batch", "-stderr",     "-noprefs", "-path",  VT_PD_DIR};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("-open");
    args.push_back(file);
    std::vector<std::string> env;
    if (*VT_PD_PRELOAD) env = {std::string("LD_PRELOAD=") + VT_PD_PRELOAD, "ASAN_OPTIONS=detect_leaks=0"};
    Output r = vt::test::run_program("timeout", args, "", env);
    EXPECT_EQ(r.status, 0) << "pd did not finish (124: timed out)\n" << r.err;
    return r;
}

bool is_print(const std::string& line) {
    return line.size() > 1 && line[0] == 'p' && line.find(": ") != std::string::npos;
}

constexpr const char* to_mark = "vt_to: ";

// Pd's console, less the banners and the patch's marks; Pd prints "-nan"
// where our host has "nan".
std::vector<std::string> console(const Output& r, bool marks = false) {
    std::vector<std::string> out;
    for (std::string line : split(r.err, '\n')) {
        if (is_banner(line) || (!marks && line.rfind(to_mark, 0) == 0)) continue;
        if (line.size() > 5 && line.compare(line.size() - 5, 5, " -nan") == 0)
            line.replace(line.size() - 5, 5, " nan");
        out.push_back(line);
    }
    return out;
}

// Runs the instances in one patch and compares what each one shows, its
// prints and its posts in order, with its own trace in our host. Anything
// before the first line is sent ("couldn't create", an error) fails, and so
// does a print of one instance while another receives its line.
void compare_console(const std::vector<Instance>& instances, const Output& r) {
    std::vector<Shown> got(instances.size());
    std::size_t to = instances.size();  // the instance receiving, none yet
    for (const std::string& line : console(r, true)) {
        if (line.rfind(to_mark, 0) == 0) {
            to = std::stoul(line.substr(std::strlen(to_mark)));
            continue;
        }
        if (to == instances.size()) {
            ADD_FAILURE() << "Pd said: " << line;
            continue;
        }
        const std::string prefix = "p" + std::to_string(to) + "_";
        if (is_print(line) && line.rfind(prefix, 0) != 0)
            ADD_FAILURE() << "while instance " << to << " receives, Pd printed: " << line;
        (is_print(line) ? got[to].prints : got[to].posts).push_back(address_form(line));
    }
    for (std::size_t k = 0; k < instances.size(); ++k) {
        const Shown want = expected(instances[k], static_cast<int>(k));
        const std::string what =
            instances[k].name + " " + instances[k].args + " receiving: " + join(instances[k].lines, ", ");
        EXPECT_FALSE(want.prints.empty()) << instances[k].name << " sent nothing in our host";
        EXPECT_EQ(got[k].prints, want.prints) << what;
        EXPECT_EQ(got[k].posts, want.posts) << what;
    }
}

void compare(const std::vector<Instance>& instances, const std::string& stem) {
    compare_console(instances, run_pd(temp_file(stem, patch(instances))));
}

// True when a banner on Pd's console names the class. A banner may write
// '_' where the class name has '-' (vt-henon-heilles names itself
// vt-henon_heilles) or the other way round, but differ in nothing else.
bool banner_names(const Output& r, const std::string& name) {
    const std::string head = "Vantrel Lib :: ";
    for (const std::string& line : split(r.err, '\n')) {
        if (!is_banner(line)) continue;
        std::string shown = line.substr(head.size(), line.find(' ', head.size()) - head.size());
        if (shown.size() != name.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k) {
            const bool dash_or_underscore =
                (shown[k] == '-' || shown[k] == '_') && (name[k] == '-' || name[k] == '_');
            same = shown[k] == name[k] || dash_or_underscore;
        }
        if (same) return true;
    }
    return false;
}

class EachObject : public ::testing::TestWithParam<std::string> {};

// Without and with creation arguments, as two instances of one patch.
TEST_P(EachObject, SendsWhatOurHostSends) {
    compare({from_facts(GetParam(), false), from_facts(GetParam(), true)}, GetParam());
}

TEST_P(EachObject, HelpPatchOpensCleanly) {
    const std::string help = std::string(VT_PD_DIR) + "/" + GetParam() + "-help.pd";
    ASSERT_EQ(access(help.c_str(), R_OK), 0) << help;
    const Output r = run_pd(help, {"-send", "pd quit"});
    EXPECT_TRUE(banner_names(r, GetParam())) << "the class never loaded\n" << r.err;
    EXPECT_EQ(console(r), std::vector<std::string>{}) << "opening " << help;

    vt::pdtest::expect_help_conventions(help, GetParam(), facts_of(GetParam()).see);
}

// The help patch's demonstration, run: its toggle becomes a [loadbang], a
// [print demo] listens to outlet 0 and Pd quits after 450 ms. What it prints
// must begin what our host sends for ten bangs (or the count 0 to 9).
TEST_P(EachObject, HelpPatchDemonstrationRuns) {
    const std::string name = GetParam();
    std::ifstream in(std::string(VT_PD_DIR) + "/" + name + "-help.pd");
    ASSERT_TRUE(in) << name;
    std::string patch_text, line;
    int boxes = 0, object = -1;
    int depth = 0;  // 1 in the patch itself, more in its subpatches, whose boxes count apart
    bool toggle = false;
    while (std::getline(in, line)) {
        const std::size_t tgl = line.find(" tgl ");
        if (line.rfind("#X obj ", 0) == 0 && tgl != std::string::npos && !toggle && depth == 1) {
            line = line.substr(0, tgl) + " loadbang;";
            toggle = true;
        }
        std::istringstream words(line);
        std::string kind, type, x, y, what;
        words >> kind >> type >> x >> y >> what;
        patch_text += line + "\n";
        if (kind == "#N" && type == "canvas") ++depth;
        if (kind == "#X" && type == "restore") --depth;
        if (depth != 1 || kind != "#X") continue;
        if (type == "obj" && (what == name || what == name + ";")) object = boxes;
        if (type == "obj" || type == "msg" || type == "text" || type == "floatatom" || type == "restore")
            ++boxes;
    }
    ASSERT_TRUE(toggle && object >= 0) << "no toggle or no " << name << " in its help patch";
    patch_text +=
        "#X obj 700 10 loadbang;\n#X obj 700 30 delay 450;\n#X msg 700 50 \\; pd quit;\n#X obj 700 80 print "
        "demo;\n";
    const auto connect = [&](int from, int to) {
        patch_text += "#X connect " + std::to_string(from) + " 0 " + std::to_string(to) + " 0;\n";
    };
    connect(boxes, boxes + 1);
    connect(boxes + 1, boxes + 2);
    connect(object, boxes + 3);
    const Output r = run_pd(temp_file("demo", patch_text));
    std::vector<std::string> got;
    for (const std::string& l : console(r)) {
        if (l.rfind("demo: ", 0) == 0)
            got.push_back(l);
        else
            ADD_FAILURE() << "Pd said: " << l;
    }

    const vt::classdata::Facts f = facts_of(name);
    std::vector<std::string> lines;
    for (int k = 0; k < 10; ++k) lines.push_back(f.count ? std::to_string(k) : "bang");
    std::vector<std::string> want;
    for (const std::string& p : expected({name, f.args, lines, f.outlets.size()}, 0).prints)
        if (p.rfind("p0_0: ", 0) == 0) want.push_back("demo: " + p.substr(6));
    ASSERT_FALSE(got.empty()) << "the demonstration sent nothing";
    ASSERT_LE(got.size(), want.size());
    EXPECT_EQ(got, std::vector<std::string>(want.begin(), want.begin() + static_cast<long>(got.size())));
}

// An object whose help facts are not written yet gets a generic help patch
// and test sequence from the class alone; both must work for every class.
TEST_P(EachObject, WorksWithoutHelpFacts) {
    const std::string help = ::testing::TempDir() + "vt_pd_" + std::to_string(getpid()) + "_generic-help.pd";
    const Output made = vt::test::run_program(VT_PD_HELP, {GetParam(), VT_PLUGIN_DIR, "-", help});
    ASSERT_EQ(made.status, 0) << made.err;
    const Output r = run_pd(help, {"-send", "pd quit"});
    EXPECT_EQ(console(r), std::vector<std::string>{}) << "opening the generic help patch";

    vt::classdata::Facts f;
    std::string error;
    ASSERT_TRUE(vt::classdata::read_facts(GetParam(), VT_PLUGIN_DIR, "", f, error)) << error;
    compare({{GetParam(), f.args, vt::classdata::test_sequence(f), f.outlets.size()}}, "generic");
}

// Pd's name for the setup function (see the adapter's CMake).
std::string setup_name(const std::string& name) {
    std::string mangled;
    bool plain = true;
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '_') {
            mangled += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02x", c);
            mangled += hex;
            plain = false;
        }
    }
    return plain ? name + "_setup" : "setup_" + mangled;
}

TEST_P(EachObject, ExportsOnlyItsSetupFunction) {
    const Output r = vt::test::run_program(
        "nm", {"-D", "--defined-only", std::string(VT_PD_DIR) + "/" + GetParam() + ".pd_linux"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    for (const std::string& line : split(r.out, '\n')) names.push_back(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(names, std::vector<std::string>{setup_name(GetParam())});
}

INSTANTIATE_TEST_SUITE_P(Pd, EachObject, ::testing::ValuesIn(classes), [](const auto& info) {
    std::string s;
    for (char c : info.param) s += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return s;
});

TEST(PdSetupName, FollowsPdsRule) {
    EXPECT_EQ(setup_name("vt-navier-stokes.e"), "setup_vt0x2dnavier0x2dstokes0x2ee");
    EXPECT_EQ(setup_name("plain_name"), "plain_name_setup");
}

// Two instances of every object in one patch, every message interleaved:
// no instance and no class may disturb another.
TEST(PdLibrary, AllObjectsInOnePatchKeepApart) {
    std::vector<Instance> all;
    for (const std::string& name : classes) {
        all.push_back(from_facts(name, true));
        all.push_back(from_facts(name, false));
    }
    compare(all, "all");
}

bool exists(const std::string& name) {
    for (const std::string& c : classes)
        if (c == name) return true;
    return false;
}

// An external loaded under its name after [declare -path vt] and then as
// vt/<name>, or the other way round, makes both boxes, which send what our
// host sends. The patch sits beside a link vt to the externals' folder.
TEST(PdLibrary, LoadsUnderEitherName) {
    if (!exists("vt-logistic")) GTEST_SKIP() << "needs vt-logistic";
    const std::string dir = ::testing::TempDir() + "vt_pd_" + std::to_string(getpid()) + "_names";
    mkdir(dir.c_str(), 0755);
    unlink((dir + "/vt").c_str());
    ASSERT_EQ(symlink(VT_PD_DIR, (dir + "/vt").c_str()), 0) << dir;
    const std::vector<std::string> lines{"bang", "lambda 3.5", "bang", "bang"};
    for (const bool plain_first : {true, false}) {
        std::vector<Instance> boxes{{"vt-logistic", "", lines, 1, "vt-logistic"},
                                    {"vt-logistic", "0.25", lines, 1, "vt/vt-logistic"}};
        if (!plain_first) std::swap(boxes[0], boxes[1]);
        std::string text = patch(boxes);
        text.insert(text.find('\n') + 1, "#X declare -path vt;\n");
        const std::string file = dir + (plain_first ? "/plain_first.pd" : "/path_first.pd");
        std::ofstream(file) << text;
        SCOPED_TRACE(boxes[0].box + " before " + boxes[1].box);
        compare_console(boxes, run_pd(file));
    }
}

// Symbols reach the objects through a table that takes constant time: 160000
// distinct symbols (`set s<n>`) cost about twice 80000 (a search through the
// symbols seen so far makes it about 8 times). [qlist] reads the messages
// before the timing, so that Pd makes its symbols then, and plays a batch at
// once; each timing is of five plays, new symbols to the object in the first
// play of the first round and known ones after, so that both sizes run long
// enough to share the processor alike on a loaded machine. The median of
// seven rounds' ratios is taken.
TEST(PdLibrary, SymbolsCostInProportion) {
    if (!exists("vt-logistic")) GTEST_SKIP() << "needs vt-logistic";
    const std::string stem = ::testing::TempDir() + "vt_pd_" + std::to_string(getpid()) + "_symbols";
    constexpr int batches = 14, outlets = 2 + 3 * batches;
    std::ostringstream boxes, wires;
    boxes << "#N canvas 0 50 600 400 10;\n#X obj 10 10 loadbang;\n#X obj 10 30 t";
    for (int k = 0; k < outlets; ++k) boxes << " b";
    boxes << ";\n#X obj 10 60 r vtsym;\n#X obj 10 80 vt-logistic;\n#X msg 10 100 \\; pd quit;\n";
    wires << "#X connect 0 0 1 0;\n#X connect 2 0 3 0;\n#X connect 1 0 4 0;\n";
    const std::string files[2] = {stem + "_80000.txt", stem + "_160000.txt"};
    {
        std::ofstream small(files[0]), large(files[1]);
        for (long n = 0; n < 240000; ++n) (n < 80000 ? small : large) << "vtsym set s" << n << ";\n";
    }
    for (int i = 0; i < batches; ++i) {
        const std::string& file = files[i % 2];
        const int box = 5 + 5 * i, step = 1 + 3 * i;  // steps fire from the rightmost outlet
        boxes << "#X msg 200 " << 20 * i << " read " << file << ";\n#X obj 300 " << 20 * i << " qlist;\n"
              << "#X obj 400 " << 20 * i << " realtime;\n#X obj 500 " << 20 * i << " print t" << i << ";\n"
              << "#X msg 600 " << 20 * i << " bang \\, bang \\, bang \\, bang \\, bang;\n";
        wires << "#X connect 1 " << outlets - 1 << ' ' << box << " 0;\n#X connect " << box << " 0 " << box + 1
              << " 0;\n"
              << "#X connect 1 " << outlets - 1 - step << ' ' << box + 2 << " 0;\n"
              << "#X connect 1 " << outlets - 2 - step << ' ' << box + 4 << " 0;\n"
              << "#X connect " << box + 4 << " 0 " << box + 1 << " 0;\n"
              << "#X connect 1 " << outlets - 3 - step << ' ' << box + 2 << " 1;\n"
              << "#X connect " << box + 2 << " 0 " << box + 3 << " 0;\n";
    }
    const Output r = run_pd(temp_file("symbols", boxes.str() + wires.str()));
    std::vector<double> ms(batches, -1);
    for (const std::string& line : console(r)) {
        int i;
        double t;
        if (std::sscanf(line.c_str(), "t%d: %lf", &i, &t) == 2 && i >= 0 && i < batches)
            ms[static_cast<std::size_t>(i)] = t;
        else
            ADD_FAILURE() << "Pd said: " << line;
    }
    std::vector<double> ratios;
    std::string times;
    for (std::size_t i = 0; i + 1 < ms.size(); i += 2) {
        ASSERT_GT(ms[i], 0) << "batch " << i << " gave no time\n" << r.err;
        ASSERT_GT(ms[i + 1], 0) << "batch " << i + 1 << " gave no time\n" << r.err;
        ratios.push_back(ms[i + 1] / ms[i]);
        times += " " + std::to_string(ms[i]) + "/" + std::to_string(ms[i + 1]);
    }
    std::sort(ratios.begin(), ratios.end());
    EXPECT_LT(ratios[ratios.size() / 2], 3.0)
        << "ms for five plays of 80000/160000 symbols in each round:" << times;
    for (const std::string& file : files) unlink(file.c_str());
}

// Where Pd's floats meet our ints and doubles: whole floats at an int
// handler, fractions cut toward zero, orbits past the float range.
TEST(PdNumbers, MatchOurHost) {
    const std::vector<Instance> cases = {
        {"vt-logistic",
         "",
         {"bang", "390", "bang", "390.5", "bang", "om 1", "400", "-3", "om 0.5", "bang"},
         1},
        {"vt-logistic", "0.5 4", {"bang", "bang", "set 0.25 3", "bang", "set foo", "bang"}, 1},
        {"vt-collatz",
         "27 2147483520",
         {"bang", "bang", "7.9", "bang", "mode 1.5", "offset -2.5", "bang", "bang"},
         1},
        {"vt-henon", "2 0", std::vector<std::string>(14, "bang"), 2},
        {"vt-lorenz", "", {"set 0 0 foo", "bang", "10", "om 2", "x 5", "y", "bang"}, 3},
    };
    std::vector<Instance> present;
    for (const Instance& c : cases)
        if (exists(c.name)) present.push_back(c);
    compare(present, "numbers");
}

// What our host refuses, Pd refuses too, with an error and no output.
TEST(PdErrors, RefusedAsInOurHost) {
    struct Case {
        std::string object, line, error;
    };
    const std::vector<Case> cases = {
        {"vt-henon", "1 2", "error: vt-henon: a list is not understood"},
        {"vt-henon", "5", "error: vt-henon: no method for a number"},
        {"vt-henon", "a", "error: vt-henon: a needs a number"},
        {"vt-henon", "om foo", "error: vt-henon: om takes a number, not a symbol"},
        {"vt-henon", "assist 1 0", "error: vt-henon: no method for 'assist'"},
        {"vt-collatz", "set 1", "error: vt-collatz: no method for 'set'"},
    };
    for (const Case& c : cases) {
        if (!exists(c.object)) continue;
        const Output r = run_pd(temp_file("error", patch({{c.object, "", {c.line, "bang"}, 1}})));
        const std::vector<std::string> lines = console(r);
        ASSERT_FALSE(lines.empty()) << c.line;
        EXPECT_EQ(lines[0], c.error) << c.line;
        EXPECT_EQ(lines.size(), 2u) << c.line << ": " << join(lines, " / ");  // the error, then bang's output
    }
    if (exists("vt-collatz")) {
        const Output r = run_pd(temp_file("create", patch({{"vt-collatz", "foo", {}, 1}})));
        EXPECT_NE(r.err.find("error: vt-collatz: creation argument 1 takes a number, not a symbol"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("couldn't create"), std::string::npos) << r.err;
    }
}

// Help facts that would give a broken or misleading help patch are refused
// with the reason; the base facts here are complete and accepted.
TEST(PdHelpFacts, RefuseWhatWouldMislead) {
    if (!exists("vt-fibonacci")) GTEST_SKIP() << "needs vt-fibonacci";
    const std::string base =
        "title Fibonacci numbers\nabout fib(k)\nbang | send\nint 10 | fib(k)\nmsg fire 1 | now\nmsg tavle 9 "
        "| table\n"
        "msg tst 45 | fixed\nmsg fill 5 | fill\nmsg rep 1 | reports\noutlet fib(k)\n";
    struct Case {
        std::string extra, error;  // "" for none
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"count 47\n", ""},
        {"msg reset | back\n", "binds no message \"reset\""},
        {"about one; two\n", "Pd shows a ';' as the end of a line"},
        {"count 1\n", "count needs a whole number of at least 2"},
        {"count 47\nplot 0 1\n", "count and plot do not go together"},
        {"outlet more\n", "2 outlet lines for the 1 outlets"},
        {"colour red\n", "unknown key \"colour\""},
    };
    for (const Case& c : cases) {
        const std::string file = temp_file("facts", base + c.extra);
        vt::classdata::Facts f;
        std::string error;
        const bool ok = vt::classdata::read_facts("vt-fibonacci", VT_PLUGIN_DIR, file, f, error);
        EXPECT_EQ(ok, c.error.empty()) << c.extra << error;
        if (!c.error.empty()) {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.extra << error;
        }
    }
    // count asks for an int handler, which vt-henon has not.
    if (exists("vt-henon")) {
        vt::classdata::Facts f;
        std::string error;
        const std::string file = std::string(VT_PD_FACTS_DIR) + "/vt-henon.facts";
        std::ifstream in(file);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(vt::classdata::read_facts("vt-henon", VT_PLUGIN_DIR,
                                               temp_file("facts", text + "count 10\n"), f, error));
        EXPECT_NE(error.find("binds no int for count"), std::string::npos) << error;
    }
}

// The archive for Pd's package manager: named as it expects, one folder vt
// with the meta file, README, licence, every external and its help; unpacked
// into a fresh folder, a patch there opens two objects from it in headless
// Pd, by [declare -path vt] and by vt/<class>, with no path given to Pd.
TEST(PdPackage, UnpacksAndRunsInPd) {
    const std::string archive = VT_PD_ARCHIVE;
    EXPECT_EQ(archive.substr(archive.rfind('/') + 1), "vt[v" VT_VERSION "](Linux-amd64-32).dek");
    char tmpl[] = "/tmp/vt-pd-package-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const Output listing = vt::test::run_program("unzip", {"-Z1", archive});
    ASSERT_EQ(listing.status, 0) << listing.err;
    std::vector<std::string> names = split(listing.out, '\n');
    for (const std::string& n : names) EXPECT_EQ(n.rfind("vt/", 0), 0u) << n;
    std::vector<std::string> want{"vt/vt-meta.pd", "vt/README.txt", "vt/LICENSE.txt"};
    for (const std::string& c : classes) {
        want.push_back("vt/" + c + ".pd_linux");
        want.push_back("vt/" + c + "-help.pd");
    }
    for (const std::string& w : want) EXPECT_NE(std::find(names.begin(), names.end(), w), names.end()) << w;
    const Output unpacked = vt::test::run_program("unzip", {"-q", archive, "-d", dir});
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;

    std::ifstream meta(dir + "/vt/vt-meta.pd");
    const std::string meta_text((std::istreambuf_iterator<char>(meta)), std::istreambuf_iterator<char>());
    for (const char* key : {"NAME vt", "VERSION " VT_VERSION, "LICENSE BSD-3-Clause", "DESCRIPTION "})
        EXPECT_NE(meta_text.find(key), std::string::npos) << key << "\n" << meta_text;
    if (!*VT_PD_PRELOAD) {  // the sanitizer build links the shared runtime and keeps its symbols
        const std::string external = dir + "/vt/vt-lorenz.pd_linux";
        const Output dynamic = vt::test::run_program("readelf", {"-d", external});
        EXPECT_EQ(dynamic.out.find("libstdc++"), std::string::npos) << dynamic.out;
        EXPECT_NE(dynamic.out.find("libc.so"), std::string::npos) << dynamic.out;
        const Output sections = vt::test::run_program("readelf", {"-S", external});
        EXPECT_EQ(sections.out.find(".symtab"), std::string::npos) << "not stripped";
    }

    // [t b b b] bangs vt/vt-henon, then vt-lorenz, then quits. The patch is
    // as Pd saves one with a [declare]: its paths also on a line of their own.
    const std::string patch = dir + "/patch.pd";
    std::ofstream(patch)
        << "#N canvas 0 50 450 300 12;\n#X declare -path vt;\n#X obj 10 10 declare -path vt;\n"
           "#X obj 10 40 loadbang;\n"
           "#X obj 10 70 t b b b;\n#X obj 10 100 vt-lorenz;\n#X obj 150 100 vt/vt-henon;\n"
           "#X obj 10 130 print lorenz;\n#X obj 150 130 print henon;\n#X msg 300 100 \\; pd quit;\n"
           "#X connect 1 0 2 0;\n#X connect 2 2 4 0;\n#X connect 2 1 3 0;\n#X connect 2 0 7 0;\n"
           "#X connect 3 0 5 0;\n#X connect 4 0 6 0;\n";
    std::vector<std::string> env;
    if (*VT_PD_PRELOAD) env = {std::string("LD_PRELOAD=") + VT_PD_PRELOAD, "ASAN_OPTIONS=detect_leaks=0"};
    const Output r = vt::test::run_program("timeout",
                                           {"30", VT_PD_PROGRAM, "-nrt", "-nogui", "-noaudio", "-nomidi",
                                            "-batch", "-stderr", "-noprefs", "-open", patch},
                                           "", env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(banner_names(r, "vt-lorenz") && banner_names(r, "vt-henon")) << r.err;
    EXPECT_EQ(console(r), (std::vector<std::string>{"henon: 1", "lorenz: 0.1"})) << r.err;
    std::filesystem::remove_all(dir);
}

}  // namespace
