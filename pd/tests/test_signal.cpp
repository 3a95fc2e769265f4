// The signal objects vt-<class>~ in real headless Pd with DSP on, recorded
// with tabwrite~ and written by soundfiler as 32-bit float, against
// `vt render` and against the control object through our host.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>

#include "../../tests/process.h"
#include "common.h"
#include "audio/soundfile.h"
#include "audio/voice.h"
#include "classdata/classdata.h"

namespace {

using Output = vt::test::Run;

constexpr int block = 64, blocks = 100, samples = block * blocks, rate = 48000;

using vt::pdtest::split;

const std::vector<std::string> classes = split(VT_SIGNAL_CLASSES, ',');

using vt::pdtest::facts_of;

std::string scratch(const std::string& stem) {
    return ::testing::TempDir() + "vt_signal_" + std::to_string(getpid()) + "_" + stem;
}

// One signal object in a test patch. Messages at block b reach it after
// block b - 1 and before block b, that is before sample 64 b; those at
// block 0 before DSP starts.
struct Instance {
    std::string name, args;
    std::size_t outlets;
    bool freq_signal;  // the right inlet gets the patch's frequency signal
    std::map<int, std::vector<std::string>> at;
    std::string after = {};  // an object each outlet goes through on its way to its array
};

std::string file_of(const std::string& stem, std::size_t k) {
    return scratch(stem + "_" + std::to_string(k) + ".wav");
}

// The patch: each instance behind [r o<k>], its outlets into arrays s<k>_<j>;
// a shared frequency signal, 30000 + 40000 sin(2π 2.3 t) Hz, through its
// own array; [bang~] counts the blocks, sends each block's messages, and
// after the last one writes every array and quits.
std::string patch(const std::vector<Instance>& instances, const std::string& stem) {
    std::ostringstream boxes, wires;
    int box = 0;
    const auto add = [&](const std::string& line) {
        boxes << line << ";\n";
        return box++;
    };
    const auto wire = [&](int from, int outlet, int to, int inlet) {
        wires << "#X connect " << from << ' ' << outlet << ' ' << to << ' ' << inlet << ";\n";
    };
    boxes << "#N canvas 0 50 900 600 10;\n";
    std::map<int, std::string> sends;
    for (std::size_t k = 0; k < instances.size(); ++k)
        for (const auto& [b, lines] : instances[k].at)
            for (const std::string& l : lines) sends[b] += " \\; o" + std::to_string(k) + " " + l;
    const int load = add("#X obj 10 10 loadbang");
    const int start = add("#X msg 10 30" + sends[0] + " \\; pd dsp 1 \\; rec bang");
    wire(load, 0, start, 0);
    const int rec = add("#X obj 10 60 r rec");
    const int osc = add("#X obj 200 60 osc~ 2.3");
    const int times = add("#X obj 200 80 *~ 40000");
    const int plus = add("#X obj 200 100 +~ 30000");
    wire(osc, 0, times, 0);
    wire(times, 0, plus, 0);
    add("#X obj 400 60 table fq " + std::to_string(samples));
    const int fq = add("#X obj 200 120 tabwrite~ fq");
    wire(plus, 0, fq, 0);
    wire(rec, 0, fq, 0);
    std::string write = " \\; sf write -bytes 4 " + scratch(stem + "_fq.wav") + " fq";
    for (std::size_t k = 0; k < instances.size(); ++k) {
        const Instance& in = instances[k];
        const int y = 150 + 60 * static_cast<int>(k);
        const int r = add("#X obj 10 " + std::to_string(y) + " r o" + std::to_string(k));
        const int obj = add("#X obj 10 " + std::to_string(y + 20) + " " + in.name + "~" +
                            (in.args.empty() ? "" : " " + in.args));
        wire(r, 0, obj, 0);
        if (in.freq_signal) wire(plus, 0, obj, 1);
        write += " \\; sf write -bytes 4 " + file_of(stem, k);
        for (std::size_t j = 0; j < in.outlets; ++j) {
            const std::string array = "s" + std::to_string(k) + "_" + std::to_string(j);
            add("#X obj 600 " + std::to_string(y) + " table " + array + " " + std::to_string(samples));
            const int tw = add("#X obj " + std::to_string(200 + 90 * j) + " " + std::to_string(y + 40) +
                               " tabwrite~ " + array);
            if (in.after.empty()) {
                wire(obj, static_cast<int>(j), tw, 0);
            } else {
                const int filter = add("#X obj " + std::to_string(200 + 90 * j) + " " +
                                       std::to_string(y + 20) + " " + in.after);
                wire(obj, static_cast<int>(j), filter, 0);
                wire(filter, 0, tw, 0);
            }
            wire(rec, 0, tw, 0);
            write += " " + array;
        }
    }
    const int tick = add("#X obj 400 10 bang~");
    const int count = add("#X obj 400 30 f");
    const int next = add("#X obj 440 30 + 1");
    wire(tick, 0, count, 0);
    wire(count, 0, next, 0);
    wire(next, 0, count, 1);
    std::string routes = "#X obj 400 50 route";
    std::vector<int> at_blocks;
    for (const auto& [b, text] : sends)
        if (b > 0) at_blocks.push_back(b);
    for (int b : at_blocks) routes += " " + std::to_string(b - 1);
    routes += " " + std::to_string(blocks - 1);
    const int route = add(routes);
    wire(count, 0, route, 0);
    for (std::size_t n = 0; n < at_blocks.size(); ++n) {
        const int m = add("#X msg " + std::to_string(400 + 60 * n) + " 80" + sends[at_blocks[n]]);
        wire(route, static_cast<int>(n), m, 0);
    }
    const int end = add("#X msg 400 110" + write + " \\; pd quit");
    wire(route, static_cast<int>(at_blocks.size()), end, 0);
    const int sf = add("#X obj 400 140 r sf");
    const int filer = add("#X obj 400 160 soundfiler");
    wire(sf, 0, filer, 0);
    return boxes.str() + wires.str();
}

Output run_pd(const std::string& file, const std::vector<std::string>& extra_env = {}) {
    std::vector<std::string> args{
        "60",      VT_PD_PROGRAM, "-nrt",     "-nogui", "-noaudio",           "-nomidi",
        "-batch",  "-stderr",     "-noprefs", "-r",     std::to_string(rate), "-path",
        VT_PD_DIR, "-open",       file};
    std::vector<std::string> env = extra_env;
    if (*VT_PD_PRELOAD) env = {std::string("LD_PRELOAD=") + VT_PD_PRELOAD, "ASAN_OPTIONS=detect_leaks=0"};
    Output r = vt::test::run_program("timeout", args, "", env);
    EXPECT_EQ(r.status, 0) << "pd did not finish (124: timed out)\n" << r.err;
    return r;
}

// Runs the patch; each instance's recording.
std::vector<vt::audio::Sound> record(const std::vector<Instance>& instances, const std::string& stem,
                                     Output* shown = nullptr, const std::vector<std::string>& env = {}) {
    const std::string file = scratch(stem + ".pd");
    std::ofstream(file) << patch(instances, stem);
    const Output r = run_pd(file, env);
    if (shown) *shown = r;
    std::vector<vt::audio::Sound> out(instances.size());
    for (std::size_t k = 0; k < instances.size(); ++k) {
        std::string error;
        EXPECT_TRUE(vt::audio::read(file_of(stem, k), out[k], error)) << error << "\n" << r.err;
    }
    return out;
}

// Pd's console less the banners, the lines blown-up orbits post and
// soundfiler's notes on the peaks of what it writes.
std::vector<std::string> complaints(const Output& r) {
    std::vector<std::string> out;
    for (const std::string& line : split(r.err, '\n'))
        if (line.rfind("Vantrel Lib :: ", 0) != 0 && line.find("the orbit blew up") == std::string::npos &&
            line.find(": biggest amplitude = ") == std::string::npos)
            out.push_back(line);
    return out;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

std::string hex(float f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%a", static_cast<double>(f));
    return buf;
}

// The first sample where two recordings differ, for the failure message.
std::string first_difference(const vt::audio::Sound& a, const vt::audio::Sound& b) {
    for (std::size_t k = 0; k < std::min(a.frames.size(), b.frames.size()); ++k)
        if (std::memcmp(&a.frames[k], &b.frames[k], sizeof(float)) != 0)
            return "frame " + std::to_string(k / a.channels) + " channel " + std::to_string(k % a.channels) +
                   ": Pd " + hex(a.frames[k]) + ", render " + hex(b.frames[k]);
    return "lengths " + std::to_string(a.frames.size()) + " and " + std::to_string(b.frames.size());
}

bool takes(const vt::classdata::Facts& f, const std::string& selector) {
    for (const vt::classdata::Entry& e : f.entries)
        if (e.kind == vt::classdata::Entry::message && e.selector == selector) return true;
    return false;
}

// The mid-run change of a class: its last preset (a change from its
// creation arguments), or else the example of its first message.
std::vector<std::string> change_of(const vt::classdata::Facts& f) {
    if (!f.presets.empty()) return f.presets.back().messages;
    for (const vt::classdata::Entry& e : f.entries)
        if (e.kind == vt::classdata::Entry::message) return {e.example};
    return {"bang"};
}

// Back to the start, where the class has reset.
std::vector<std::string> restart(const vt::classdata::Facts& f, std::vector<std::string> lines) {
    if (takes(f, "reset")) lines.push_back("reset");
    return lines;
}

// Every signal object twice: with the frequency signal, and with frequencies
// by message (a hold, a step above the sample rate, one past the cap); the
// interpolations in turn, parameters and reset mid-run.
std::vector<Instance> comparison_rows() {
    std::vector<Instance> rows;
    for (std::size_t k = 0; k < classes.size(); ++k) {
        const vt::classdata::Facts f = facts_of(classes[k]);
        const std::string i0 = std::to_string(k % 3), i1 = std::to_string((k + 1) % 3),
                          i2 = std::to_string((k + 2) % 3);
        Instance by_signal{classes[k], f.args, f.outlets.size(), true, {}};
        by_signal.at[0] = {"interp " + i0};
        by_signal.at[30] = change_of(f);
        by_signal.at[60] = restart(f, {"interp " + i1});
        rows.push_back(by_signal);
        Instance by_message{classes[k], "", f.outlets.size(), false, {}};
        by_message.at[0] = {"interp " + i2, "freq 9000"};
        by_message.at[20] = {"freq 0"};
        by_message.at[30] = change_of(f);
        by_message.at[45] = {"freq 1e+07"};
        by_message.at[50] = {"freq 130000"};
        by_message.at[60] = restart(f, {"freq 700", "interp " + i0});
        rows.push_back(by_message);
    }
    return rows;
}

vt::audio::Sound render(const Instance& in, const std::string& freq_file, const std::string& out,
                        const std::vector<std::string>& options = {}) {
    std::vector<std::string> args{
        "render", "--samples", std::to_string(samples), "--samplerate", std::to_string(rate), "-o", out};
    args.insert(args.end(), options.begin(), options.end());
    if (in.freq_signal) args.insert(args.end(), {"--freq-file", freq_file});
    for (const auto& [b, lines] : in.at)
        for (const std::string& l : lines) {
            if (b == 0)
                args.insert(args.end(), {"-m", l});
            else
                args.insert(args.end(), {"--at", std::to_string(block * b) + " " + l});
        }
    // Options first, then the class and its creation arguments.
    args.push_back(in.name);
    for (const std::string& a : split(in.args, ' ')) args.push_back(a);
    const Output r = vt::test::run_vt(args);
    EXPECT_EQ(r.status, 0) << r.err;
    vt::audio::Sound s;
    std::string error;
    EXPECT_TRUE(vt::audio::read(out, s, error)) << error;
    return s;
}

TEST(Signal, EveryObjectSendsWhatRenderWrites) {
    const std::vector<Instance> rows = comparison_rows();
    Output shown;
    const std::vector<vt::audio::Sound> pd = record(rows, "compare", &shown);
    EXPECT_EQ(complaints(shown), std::vector<std::string>{});
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const vt::audio::Sound want = render(rows[k], scratch("compare_fq.wav"), scratch("render.wav"));
        EXPECT_EQ(pd[k].channels, static_cast<int>(rows[k].outlets)) << rows[k].name;
        EXPECT_EQ(pd[k].length(), samples) << rows[k].name;
        EXPECT_TRUE(same_bits(pd[k].frames, want.frames))
            << rows[k].name << "~ " << rows[k].args
            << (rows[k].freq_signal ? " (frequency signal)" : " (freq messages)") << ": "
            << first_difference(pd[k], want);
    }
}

// `vt render --dc-block HZ` is [hip~ HZ] after the object: on orbits with
// DC, with a frequency that moves, at a cut-off where the filter's state
// decays past Pd's garbage test (vt-lyapunov's zeros once it blows up), and
// HZ 0, which passes the signal.
TEST(Signal, DcBlockIsPdsHighPass) {
    struct Case {
        Instance in;
        std::vector<std::string> option;
    };
    std::vector<Case> cases = {
        {{"vt-logistic", "", 1, false, {{0, {"freq 880", "interp 1"}}}, "hip~ 5"}, {"--dc-block", "5"}},
        {{"vt-lorenz", "", 3, true, {{0, {"interp 2"}}}, "hip~ 5"}, {"--dc-block"}},
        {{"vt-henon", "", 2, false, {{0, {"freq 12000"}}}, "hip~ 300"}, {"--dc-block", "300"}},
        {{"vt-lyapunov", "", 2, false, {{0, {"freq 48000"}}}, "hip~ 1000"}, {"--dc-block", "1000"}},
        {{"vt-rossler", "", 3, false, {{0, {"freq 4000"}}}, "hip~ 0"}, {"--dc-block", "0"}},
    };
    std::vector<Instance> rows;
    for (const Case& c : cases) rows.push_back(c.in);
    Output shown;
    const std::vector<vt::audio::Sound> pd = record(rows, "hip", &shown);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const vt::audio::Sound want =
            render(cases[k].in, scratch("hip_fq.wav"), scratch("hip_render.wav"), cases[k].option);
        EXPECT_TRUE(same_bits(pd[k].frames, want.frames))
            << cases[k].in.name << "~ into [" << cases[k].in.after << "]: " << first_difference(pd[k], want);
    }
}

// With interpolation none and freq = samplerate / 4, each value a bang of
// the control object sends holds four samples, from sample 0 on.
TEST(Signal, FourSamplesPerStepAtAQuarterOfTheRate) {
    std::vector<Instance> rows;
    for (const std::string& name : classes) {
        const vt::classdata::Facts f = facts_of(name);
        rows.push_back({name, f.args, f.outlets.size(), false, {{0, {"freq " + std::to_string(rate / 4)}}}});
    }
    const std::vector<vt::audio::Sound> pd = record(rows, "quarter");
    for (std::size_t k = 0; k < rows.size(); ++k) {
        std::vector<std::string> args{"run", rows[k].name};
        if (!rows[k].args.empty()) args.push_back(rows[k].args);
        std::string bangs;
        for (int n = 0; n < samples / 4; ++n) bangs += "bang\n";
        const Output r = vt::test::run_vt(args, bangs);
        ASSERT_EQ(r.status, 0) << r.err;
        // Each bang sends every outlet, outlet 0 last.
        std::vector<std::vector<float>> steps(1, std::vector<float>(rows[k].outlets));
        for (const std::string& line : split(r.out, '\n')) {
            const int outlet = std::stoi(line);
            steps.back()[static_cast<std::size_t>(outlet)] =
                vt::audio::sample_of(std::strtod(line.c_str() + line.find(' '), nullptr));
            if (outlet == 0) steps.emplace_back(rows[k].outlets);
        }
        ASSERT_EQ(steps.size(), samples / 4 + 1u) << rows[k].name;
        std::vector<float> want;
        for (int s = 0; s < samples; ++s)
            want.insert(want.end(), steps[static_cast<std::size_t>(s / 4)].begin(),
                        steps[static_cast<std::size_t>(s / 4)].end());
        vt::audio::Sound expected{static_cast<int>(rows[k].outlets), rate, want};
        EXPECT_TRUE(same_bits(pd[k].frames, want))
            << rows[k].name << "~: " << first_difference(pd[k], expected);
    }
}

// vt-lyapunov at its defaults blows up within a dozen steps: zeros, one
// line; a finite set brings values back; blown up again by x, it posts
// again, and reset returns to the finite start that set recorded.
TEST(Signal, BlownUpOrbitSendsZerosAndPostsOnce) {
    const std::string finite = "set -0.6 -0.1 1.1 0.2 -0.8 0.6 -0.7 0.7 0.7 0.3 0.6 0.9 0.05 0.05";
    const Instance in{"vt-lyapunov",
                      "",
                      2,
                      false,
                      {{0, {"freq 48000"}}, {30, {finite}}, {50, {"x 1e+30"}}, {70, {"reset"}}}};
    Output shown;
    const std::vector<vt::audio::Sound> pd = record({in}, "blowup", &shown);
    int posts = 0;
    for (const std::string& line : split(shown.err, '\n'))
        posts += line.find("the orbit blew up") != std::string::npos;
    EXPECT_EQ(posts, 2) << shown.err;
    const auto frame_at = [&](int s) {
        return std::vector<float>(pd[0].frames.begin() + 2 * s, pd[0].frames.begin() + 2 * s + 2);
    };
    const auto all_zero = [&](int from, int to) {
        for (int s = from; s < to; ++s)
            if (frame_at(s) != std::vector<float>{0, 0}) return false;
        return true;
    };
    const auto none_zero = [&](int from, int to) {
        for (int s = from; s < to; ++s)
            if (frame_at(s)[0] == 0 || frame_at(s)[1] == 0) return false;
        return true;
    };
    EXPECT_NE(frame_at(1), frame_at(0)) << "the first steps are finite and move";
    EXPECT_TRUE(all_zero(12, 30 * block));
    EXPECT_TRUE(none_zero(30 * block, 50 * block));
    EXPECT_TRUE(all_zero(50 * block + 2, 70 * block));
    EXPECT_TRUE(none_zero(70 * block, samples));
    EXPECT_EQ(frame_at(70 * block), frame_at(30 * block)) << "reset returns to the start set recorded";
    const vt::audio::Sound want = render(in, "", scratch("blowup_render.wav"));
    EXPECT_TRUE(same_bits(pd[0].frames, want.frames)) << first_difference(pd[0], want);
}

// freq and interp at the left inlet take the voice's rule, as vt render
// does: without its number, with a symbol, or with an interp other than 0, 1
// or 2, a message is refused with one line and changes nothing.
TEST(Signal, FreqAndInterpTakeTheVoicesRule) {
    const std::vector<std::string> refused = {"interp 5", "interp", "interp foo", "interp 1.5", "freq", "freq foo"};
    Instance bad{"vt-henon", "", 2, false, {{0, {"interp 1", "freq 12000"}}, {40, {"freq 30000", "interp 2"}}}};
    const Instance good = bad;
    bad.at[0].insert(bad.at[0].end(), refused.begin(), refused.end());
    bad.at[20] = {"interp 3", "freq 1 2"};
    Output shown;
    const std::vector<vt::audio::Sound> pd = record({bad}, "signal_rule", &shown);
    std::vector<std::string> errors;
    for (const std::string& line : split(shown.err, '\n'))
        if (line.rfind("error:", 0) == 0) errors.push_back(line);
    const std::string interp = "error: vt-henon~: interp takes 0 (none), 1 (linear) or 2 (cubic)",
                      freq = "error: vt-henon~: freq takes a number, the iteration frequency in Hz";
    EXPECT_EQ(errors, (std::vector<std::string>{interp, interp, interp, interp, freq, freq, interp}))
        << shown.err;
    // What was taken: the good messages, and freq 1 2 as freq 1.
    Instance taken = good;
    taken.at[20] = {"freq 1"};
    const vt::audio::Sound want = render(taken, "", scratch("signal_rule_render.wav"));
    EXPECT_TRUE(same_bits(pd[0].frames, want.frames)) << first_difference(pd[0], want);
}

#ifdef VT_ALLOC_COUNT
// What the preloaded counter saw over the processes of a run: the count of
// allocations and frees in perform routines, and the externals that made them.
std::string allocations_in_perform(const std::string& stem,
                                   const std::function<void(const std::vector<std::string>&)>& run) {
    const std::string report = scratch(stem + "_allocations.txt");
    std::remove(report.c_str());
    run({std::string("LD_PRELOAD=") + VT_ALLOC_COUNT, "VT_ALLOC_REPORT=" + report});
    std::ifstream in(report);
    long count = 0;
    std::string where;
    for (std::string line; std::getline(in, line);) {
        count += std::atol(line.c_str());
        if (line.find(" -") == std::string::npos) where += line.substr(line.find(' ')) + ";";
    }
    return std::to_string(count) + where;
}

// The perform routines allocate and free nothing, whatever reaches the
// objects between blocks and when orbits blow up; an external that
// allocates in its perform routine is seen.
TEST(Signal, PerformRoutinesAllocateNothing) {
    std::vector<Instance> rows = comparison_rows();
    rows.push_back({"vt-lyapunov", "", 2, false, {{0, {"freq 48000"}}, {30, {"x 1e+30"}}, {60, {"reset"}}}});
    Output shown;
    const std::string ours = allocations_in_perform(
        "alloc", [&](const std::vector<std::string>& env) { record(rows, "alloc", &shown, env); });
    EXPECT_EQ(ours, "0");
    EXPECT_NE(shown.err.find("the orbit blew up"), std::string::npos) << shown.err;

    const std::string fixture = scratch("allocating.pd");
    std::ofstream(fixture) << "#N canvas 0 50 450 300 10;\n#X obj 10 10 loadbang;\n"
                              "#X msg 10 30 \\; pd dsp 1;\n#X obj 10 60 allocating~;\n#X obj 100 10 bang~;\n"
                              "#X obj 100 30 f;\n#X obj 140 30 + 1;\n#X obj 100 50 sel 10;\n"
                              "#X msg 100 70 \\; pd quit;\n#X connect 0 0 1 0;\n#X connect 3 0 4 0;\n"
                              "#X connect 4 0 5 0;\n#X connect 5 0 4 1;\n#X connect 4 0 6 0;\n"
                              "#X connect 6 0 7 0;\n";
    Output r;
    const std::string seen = allocations_in_perform("fixture", [&](const std::vector<std::string>& env) {
        r = vt::test::run_program("timeout",
                                  {"60", VT_PD_PROGRAM, "-nrt", "-nogui", "-noaudio", "-nomidi", "-batch",
                                   "-stderr", "-noprefs", "-path", VT_PD_FIXTURE_DIR, "-open", fixture},
                                  "", env);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GE(std::atol(seen.c_str()), 10) << seen;
    EXPECT_NE(seen.find("allocating~.pd_linux"), std::string::npos) << seen;
}
#endif

// Every help patch opens and runs with DSP on without a word on the console
// but the banner. What it plays is recorded from inside it: each outlet
// after its scaling (what its [send~] carries) lies in -1 to 1, and each
// channel after [hip~ 5] has no DC left (its peaks may pass 1 by the DC the
// filter took away; the volume starts at 0.1).
TEST(Signal, HelpPatchesRunCleanlyScaledAndWithoutDc) {
    constexpr int recorded = 24000;  // half a second, from 0.25 s on
    for (const std::string& name : classes) {
        std::ifstream in(std::string(VT_PD_DIR) + "/" + name + "~-help.pd");
        ASSERT_TRUE(in) << name;
        std::string text, line;
        int boxes = 0;
        int depth = 0;              // 1 in the patch itself, more in its subpatches, whose boxes count apart
        std::vector<int> channels;  // the [hip~ 5] boxes
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string kind, type, x, y, what;
            words >> kind >> type >> x >> y >> what;
            if (kind == "#N" && type == "canvas") ++depth;
            if (kind == "#X" && type == "restore") --depth;
            if (depth == 1 && kind == "#X" &&
                (type == "obj" || type == "msg" || type == "text" || type == "floatatom" ||
                 type == "restore")) {
                if (type == "obj" && what == "hip~" && line.find(" hip~ 5;") != std::string::npos)
                    channels.push_back(boxes);
                ++boxes;
            }
            text += line + "\n";
        }
        ASSERT_EQ(channels.size(), 2u) << name << "~-help.pd: a [hip~ 5] for each channel";
        const std::size_t outlets = facts_of(name).outlets.size();
        // The recorder: arrays of the outlets and the channels, written once full.
        std::vector<std::string> arrays;
        for (std::size_t k = 0; k < outlets; ++k) arrays.push_back("vtrec-out" + std::to_string(k));
        arrays.insert(arrays.end(), {"vtrec-left", "vtrec-right"});
        const std::string file = scratch("help-rec.wav");
        std::string write = " \\; sf write -bytes 4 " + file;
        for (const std::string& a : arrays) write += " " + a;
        const int load = boxes, start = boxes + 1, wait = boxes + 2, end = boxes + 3, go = boxes + 4;
        text +=
            "#X obj 900 10 loadbang;\n#X msg 900 30 \\; pd dsp 1;\n#X obj 900 50 delay 850;\n#X msg 900 70" +
            write +
            " \\; pd quit;\n#X obj 900 90 delay 250;\n#X obj 900 110 r sf;\n#X obj 900 130 soundfiler;\n";
        boxes += 7;
        std::string wires = "#X connect " + std::to_string(load) + " 0 " + std::to_string(start) + " 0;\n" +
                            "#X connect " + std::to_string(load) + " 0 " + std::to_string(wait) + " 0;\n" +
                            "#X connect " + std::to_string(wait) + " 0 " + std::to_string(end) + " 0;\n" +
                            "#X connect " + std::to_string(load) + " 0 " + std::to_string(go) + " 0;\n" +
                            "#X connect " + std::to_string(go + 1) + " 0 " + std::to_string(go + 2) + " 0;\n";
        for (std::size_t k = 0; k < arrays.size(); ++k) {
            text += "#X obj 1000 " + std::to_string(10 + 60 * k) + " table " + arrays[k] + " " +
                    std::to_string(recorded) + ";\n";
            const int tap = boxes + 1, writer = boxes + 2;
            if (k < outlets)
                text += "#X obj 1000 " + std::to_string(30 + 60 * k) + " receive~ \\$0-out-" +
                        std::to_string(k) + ";\n";
            else
                text += "#X obj 1000 " + std::to_string(30 + 60 * k) + " +~ 0;\n";
            text += "#X obj 1000 " + std::to_string(50 + 60 * k) + " tabwrite~ " + arrays[k] + ";\n";
            if (k >= outlets)
                wires += "#X connect " + std::to_string(channels[k - outlets]) + " 0 " + std::to_string(tap) +
                         " 0;\n";
            wires += "#X connect " + std::to_string(tap) + " 0 " + std::to_string(writer) + " 0;\n";
            wires += "#X connect " + std::to_string(go) + " 0 " + std::to_string(writer) + " 0;\n";
            boxes += 3;
        }
        const std::string patch_file = scratch("help.pd");
        std::ofstream(patch_file) << text << wires;
        std::remove(file.c_str());
        const Output r = run_pd(patch_file);
        std::vector<std::string> said;
        for (const std::string& l : split(r.err, '\n'))
            if (l.rfind("Vantrel Lib :: ", 0) != 0 && l.find(": biggest amplitude = ") == std::string::npos)
                said.push_back(l);
        EXPECT_EQ(said, std::vector<std::string>{}) << name << "~-help.pd";
        EXPECT_NE(r.err.find("Vantrel Lib :: "), std::string::npos) << name << "~ never loaded";
        vt::audio::Sound got;
        std::string error;
        ASSERT_TRUE(vt::audio::read(file, got, error)) << name << ": " << error;
        ASSERT_EQ(got.channels, static_cast<int>(arrays.size())) << name;
        for (int c = 0; c < got.channels; ++c) {
            long inside = 0;
            double sum = 0;
            for (std::int64_t k = 0; k < got.length(); ++k) {
                const float v = got.frames[static_cast<std::size_t>(k * got.channels + c)];
                inside += v >= -1 && v <= 1;
                sum += v;
            }
            const std::string what = name + "~-help.pd, " + arrays[static_cast<std::size_t>(c)];
            if (c < static_cast<int>(outlets))
                EXPECT_GE(static_cast<double>(inside), 0.999 * static_cast<double>(got.length())) << what;
            else
                EXPECT_LT(std::fabs(sum / static_cast<double>(got.length())), 0.05) << what << ": DC left";
        }
    }
}

// The signal help patches follow the control ones' conventions. Their
// reference lists freq and interp at the left inlet, the right inlet and a
// signal row for each outlet; see also names the control object and the
// signal objects of its related classes, leaving out a class without one.
TEST(Signal, HelpPatchesFollowPdsConventions) {
    const auto ordinal = [](std::size_t k) {
        static const char* const names[] = {"1st", "2nd", "3rd"};
        return k < 3 ? std::string(names[k]) : std::to_string(k + 1) + "th";
    };
    for (const std::string& name : classes) {
        const std::string help = std::string(VT_PD_DIR) + "/" + name + "~-help.pd";
        const vt::classdata::Facts f = facts_of(name);
        std::vector<std::string> see{name};
        for (const std::string& s : f.see)
            if (std::find(classes.begin(), classes.end(), s) != classes.end()) see.push_back(s + "~");
        vt::pdtest::expect_help_conventions(help, name + "~", see);

        const vt::pdtest::PatchLines p(help);
        EXPECT_TRUE(p.has(" freq <float> -,") && p.has(" interp <float> -,")) << help;
        EXPECT_TRUE(p.has("empty empty 2nd:") && p.has(" signal -,")) << "the right inlet in " << help;
        for (std::size_t k = 0; k <= f.outlets.size(); ++k)
            EXPECT_EQ(p.has(" " + ordinal(k) + ": signal -,"), k < f.outlets.size())
                << ordinal(k) << " outlet in " << help;
        for (const std::string& s : f.see) {
            if (std::find(see.begin(), see.end(), s + "~") == see.end()) {
                EXPECT_FALSE(p.has(" " + s + "~;"))
                    << s << " has no signal object, yet " << help << " names it";
            }
        }
    }
}

}  // namespace
