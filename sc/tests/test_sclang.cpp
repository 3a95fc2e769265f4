// The generated class files and help in headless sclang: the class library
// compiles with them, every UGen builds a SynthDef at audio and control rate
// with the inputs and outputs the plug-in's table gives, every help file
// parses, the first example of each plays, rendered by sclang's own Score
// in non-real-time mode, finite and within its scaling, and every input
// given by its keyword reaches the object as vt render's messages do.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "nrt.h"
#include "sc/table.h"
#include "tests/process.h"
#include <cstring>
#include "tests/scratch.h"

namespace {

using namespace vt;

// Sclang prints one tagged line per UGen and rate and one per help file. The test collects them by
// tag and name and compares them with the table, so a class that never reports leaves an empty
// entry and fails.
TEST(Sclang, ClassFilesCompileAndBuildSynthDefs) {
    test::Scratch dir;
    // The configuration adds the generated classes and help to sclang's class path. It is handed
    // over with -l, so the folder need not be installed.
    dir.text("conf.yaml", std::string("includePaths:\n  - ") + VT_SC_DIR + "\nexcludePaths:\n  []\n");
    std::ostringstream script;
    script << "[";
    for (int k = 0; k < sc::table_size; ++k) script << (k ? ", " : "") << "\\" << sc::table[k].name;
    // The array given as args adds one input per element, so its two values account for the 2 in
    // the input count expected below. Each class is asked for \ar first and then \kr, which fixes
    // the order of the collected results.
    script << "].do { |name|\n"
           << "\tvar cls = name.asClass;\n"
           << "\t[\\ar, \\kr].do { |rate|\n"
           << "\t\tvar def = SynthDef(\"t\", { Out.perform(rate, 0, cls.perform(rate, args: [1, 2])) });\n"
           << "\t\tvar u = def.children.detect { |c| c.isKindOf(cls) };\n"
           << "\t\t\"ugen % % % %\".format(name, u.rate, u.inputs.size, u.numOutputs).postln;\n"
           << "\t}\n};\n"
           << "PathName(\"" << VT_SC_DIR << "/HelpSource/Classes\").files.do { |p|\n"
           << "\t\"help % %\".format(p.fileNameWithoutExtension, "
              "SCDoc.parseFileFull(p.fullPath).notNil).postln\n"
           << "};\n0.exit;\n";
    dir.text("check.scd", script.str());
    // If sclang hangs, for instance because the script stops before 0.exit, timeout ends it after
    // 60 seconds with a nonzero status and the check below fails.
    const test::RunResult r =
        test::run_program("timeout", {"60", VT_SCLANG, "-l", dir.file("conf.yaml"), dir.file("check.scd")},
                          "", sctest::sclang_env(dir.file("data"), dir.file("config")));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::map<std::string, std::string> seen;
    std::istringstream out(r.out);
    // Sclang prints much else on the same stream, so only lines whose first word is ugen or help
    // count. Results are appended rather than assigned: a UGen reported twice gives a longer
    // string and fails the comparison.
    for (std::string line; std::getline(out, line);) {
        std::istringstream words(line);
        std::string kind, name, rest;
        words >> kind >> name;
        std::getline(words >> std::ws, rest);
        if (kind == "ugen" || kind == "help") seen[kind + " " + name] += rest + ";";
    }
    for (int k = 0; k < sc::table_size; ++k) {
        const sc::TableUGen& u = sc::table[k];
        // Three fixed inputs, the parameters and the two args values: a UGen with 4 parameters
        // must show 3 + 4 + 2 = 9 inputs, at both rates.
        const std::string io = std::to_string(3 + u.param_count + 2) + " " + std::to_string(u.outputs);
        EXPECT_EQ(seen["ugen " + std::string(u.name)], "audio " + io + ";control " + io + ";") << r.out;
        EXPECT_EQ(seen["help " + std::string(u.name)], "true;") << r.out;
    }
}

// The first example of a help file: the function that `.play` plays.
std::string first_example(const std::string& help) {
    // A file that can't be read leaves the text empty, so both searches fail and the result is the
    // empty string, as it is for a file without a matching example.
    std::ifstream in(help);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    // The opening brace must stand alone on its line, and the closing one must start its line,
    // which keeps indented inner braces from matching.
    const std::size_t from = s.find("\n{\n", s.find("examples::")), to = s.find("\n}.play;", from);
    // Both positions are those of the newline before a brace. With from = 10 and to = 50 the
    // result is characters 11 to 51: the function with both its braces, without .play.
    return from == std::string::npos || to == std::string::npos ? "" : s.substr(from + 1, to - from + 1);
}

TEST(Sclang, FirstExamplesPlayScaled) {
    test::Scratch dir;
    dir.text("conf.yaml", std::string("includePaths:\n  - ") + VT_SC_DIR + "\nexcludePaths:\n  []\n");
    std::ostringstream script;
    script << "var defs = [\n";
    for (int k = 0; k < sc::table_size; ++k) {
        const std::string f =
            first_example(std::string(VT_SC_DIR) + "/HelpSource/Classes/" + sc::table[k].name + ".schelp");
        ASSERT_FALSE(f.empty()) << sc::table[k].name;
        // Calling value inside the SynthDef's function builds the example's UGens in this
        // definition. Example k owns buses 2k and 2k + 1, so one render holds them all side by
        // side.
        script << "\tSynthDef(\\ex" << k << ", { Out.ar(" << 2 * k << ", " << f << ".value) }),\n";
    }
    // The definitions travel in one bundle ahead of the synths at the same time 0, since a synth
    // can only start from a definition the server already has. The closing c_set is there for its
    // time: the last bundle sets where the render ends. The exit sits in the action because
    // recordNRT returns before scsynth has finished.
    script << "];\n"
           << "var score = Score([[0.0] ++ defs.collect { |d| [\\d_recv, d.asBytes] }] ++\n"
           << "\tdefs.collect { |d, k| [0.0, [\\s_new, d.name, 1000 + k, 0, 0]] } ++ [[2.0, [\\c_set, 0, "
              "0]]]);\n"
           << "var o = ServerOptions.new.numOutputBusChannels_(" << 2 * sc::table_size
           << ").sampleRate_(48000)"
           << ".ugenPluginsPath_([\"" << VT_SC_PLUGIN_DIR << "\", \"" << VT_SC_UGEN_DIR << "\"]);\n"
           << "score.recordNRT(oscFilePath: \"" << dir.file("examples.osc") << "\", outputFilePath: \""
           << dir.file("examples.wav")
           << "\", sampleRate: 48000, headerFormat: \"WAV\", sampleFormat: \"float\", "
           << "options: o, duration: 2, action: { 0.exit });\n";
    dir.text("examples.scd", script.str());
    const test::RunResult r =
        test::run_program("timeout", {"60", VT_SCLANG, "-l", dir.file("conf.yaml"), dir.file("examples.scd")},
                          "", sctest::sclang_env(dir.file("data"), dir.file("config")));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    audio::Sound s;
    std::string error;
    ASSERT_TRUE(audio::read(dir.file("examples.wav"), s, error)) << error << r.out;
    ASSERT_EQ(s.channels, 2 * sc::table_size);
    // Two seconds at 48000 are 96000 frames; scsynth writes whole blocks, so there may be more.
    ASSERT_GE(s.length(), 96000);
    for (int c = 0; c < s.channels; ++c) {
        float peak = 0;
        // Finiteness needs its own flag: std::max keeps the old peak when the new value is NaN, so
        // the peak alone would not show it.
        bool finite = true;
        for (long long f = 0; f < s.length(); ++f) {
            const float v = s.frames[static_cast<std::size_t>(f * s.channels + c)];
            finite &= std::isfinite(v);
            peak = std::max(peak, std::fabs(v));
        }
        // A tenth of -1 to 1, and what LeakDC's step response adds.
        EXPECT_TRUE(finite && peak <= 0.2f)
            << sc::table[c / 2].name << " channel " << c % 2 << ": peak " << peak;
    }
}

// Each class's inputs by keyword, every parameter off its default, against
// vt render sent the creation arguments and then the parameters' messages
// in the order the class binds them.
TEST(Sclang, KeywordInputsReachTheirMessages) {
    // The same settings in two forms: call for sclang, the other fields for the vt command line.
    // They must be changed together.
    struct Case {
        std::string ugen, cls, call, args;
        std::vector<std::string> messages;
        float freq;
        int interp;
    };
    // The VtBaker call leaves freq out, so its 24000 must equal the class's default. In
    // VtHenonHeilles the third argument, a reset of 1, corresponds to the reset message that
    // precedes the parameters, and the keyword yPrime to the message y'.
    const std::vector<Case> cases = {
        {"VtLorenz",
         "vt-lorenz",
         "VtLorenz.ar(12000, 1, 0, dt: 0.005, a: 11, r: 30, c: 2.5, x: 1, y: 2, z: 3, args: [2, 2, 21])",
         "2 2 21",
         {"dt 0.005", "a 11", "r 30", "c 2.5", "x 1", "y 2", "z 3"},
         12000,
         1},
        {"VtHenonHeilles",
         "vt-henon-heilles",
         "VtHenonHeilles.ar(30000, 2, 1, yPrime: 0.3, dt: 0.01)",
         "",
         {"reset", "y' 0.3", "dt 0.01"},
         30000,
         2},
        {"VtBaker",
         "vt-baker",
         "VtBaker.ar(interp: 0, seed: 0.3, fold_cut: 1, args: [0.7, 0])",
         "0.7 0",
         {"seed 0.3", "fold_cut 1"},
         24000,
         0},
    };
    // This is 0.2 seconds at 48000, the end time and duration written in the script below; change
    // them together.
    constexpr long long samples = 9600;
    test::Scratch dir;
    dir.text("conf.yaml", std::string("includePaths:\n  - ") + VT_SC_DIR + "\nexcludePaths:\n  []\n");
    std::ostringstream script;
    script << "var defs = [\n";
    // Each case starts at the sum of the output counts before it, and first remembers that bus.
    // After the loop, bus is the total and sizes the server's output.
    int bus = 0;
    std::vector<int> first;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        script << "\tSynthDef(\\in" << k << ", { Out.ar(" << bus << ", " << cases[k].call << ") }),\n";
        first.push_back(bus);
        for (int t = 0; t < sc::table_size; ++t)
            if (cases[k].ugen == sc::table[t].name) bus += sc::table[t].outputs;
    }
    script << "];\n"
           << "var score = Score([[0.0] ++ defs.collect { |d| [\\d_recv, d.asBytes] }] ++\n"
           << "\tdefs.collect { |d, k| [0.0, [\\s_new, d.name, 1000 + k, 0, 0]] } ++ [[0.2, [\\c_set, 0, "
              "0]]]);\n"
           << "var o = ServerOptions.new.numOutputBusChannels_(" << bus << ").sampleRate_(48000)"
           << ".ugenPluginsPath_([\"" << VT_SC_PLUGIN_DIR << "\", \"" << VT_SC_UGEN_DIR << "\"]);\n"
           << "score.recordNRT(oscFilePath: \"" << dir.file("in.osc") << "\", outputFilePath: \""
           << dir.file("in.wav") << "\", sampleRate: 48000, headerFormat: \"WAV\", sampleFormat: \"float\", "
           << "options: o, duration: 0.2, action: { 0.exit });\n";
    dir.text("in.scd", script.str());
    const test::RunResult r =
        test::run_program("timeout", {"60", VT_SCLANG, "-l", dir.file("conf.yaml"), dir.file("in.scd")}, "",
                          sctest::sclang_env(dir.file("data"), dir.file("config")));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    audio::Sound got;
    std::string error;
    ASSERT_TRUE(audio::read(dir.file("in.wav"), got, error)) << error << r.out;
    ASSERT_GE(got.length(), samples);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        // The frequency is cast to int so that the option reads 12000 and not 12000.000000, which
        // suits only whole frequencies.
        std::vector<std::string> args{"render",
                                      "--samples",
                                      std::to_string(samples),
                                      "--freq",
                                      std::to_string(static_cast<int>(c.freq)),
                                      "--interp",
                                      std::to_string(c.interp),
                                      "-o",
                                      dir.file("render.wav")};
        for (const std::string& m : c.messages) args.insert(args.end(), {"-m", m});
        args.push_back(c.cls);
        // Each creation argument becomes a separate word after the object's name; an empty string
        // adds none.
        std::istringstream words(c.args);
        for (std::string w; words >> w;) args.push_back(w);
        const test::RunResult run = test::run_vt(args);
        ASSERT_EQ(run.status, 0) << run.err;
        audio::Sound want;
        ASSERT_TRUE(audio::read(dir.file("render.wav"), want, error)) << error;
        bool same = true;
        // Samples are compared bit for bit, so even 0 and -0 differ. Frames are interleaved, and
        // the shared file is offset by the case's first bus: with 7 channels there, a first bus of
        // 3, frame 2 and output 1, the index is 2 * 7 + 3 + 1 = 18. Frames past the requested
        // count, left by block rounding, are not looked at.
        for (long long f = 0; f < samples && same; ++f)
            for (int j = 0; j < want.channels; ++j)
                same &= std::memcmp(&got.frames[static_cast<std::size_t>(f * got.channels + first[k] + j)],
                                    &want.frames[static_cast<std::size_t>(f * want.channels + j)],
                                    sizeof(float)) == 0;
        EXPECT_TRUE(same) << c.call;
    }
}

}  // namespace
