// The generated class files and help in headless sclang: the class library
// compiles with them, every UGen builds a SynthDef at audio and control rate
// with the inputs and outputs the plug-in's table gives, every help file
// parses, and the first example of each plays, rendered by sclang's own
// Score in non-real-time mode, finite and within its scaling.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "nrt.h"
#include "sc/table.h"
#include "tests/process.h"
#include "tests/scratch.h"

namespace {

using namespace vt;

TEST(Sclang, ClassFilesCompileAndBuildSynthDefs) {
    test::Scratch dir;
    dir.text("conf.yaml", std::string("includePaths:\n  - ") + VT_SC_DIR + "\nexcludePaths:\n  []\n");
    std::ostringstream script;
    script << "[";
    for (int k = 0; k < sc::table_size; ++k) script << (k ? ", " : "") << "\\" << sc::table[k].name;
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
    const test::RunResult r =
        test::run_program("timeout", {"60", VT_SCLANG, "-l", dir.file("conf.yaml"), dir.file("check.scd")},
                          "", sctest::sclang_env(dir.file("data"), dir.file("config")));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::map<std::string, std::string> seen;
    std::istringstream out(r.out);
    for (std::string line; std::getline(out, line);) {
        std::istringstream words(line);
        std::string kind, name, rest;
        words >> kind >> name;
        std::getline(words >> std::ws, rest);
        if (kind == "ugen" || kind == "help") seen[kind + " " + name] += rest + ";";
    }
    for (int k = 0; k < sc::table_size; ++k) {
        const sc::TableUGen& u = sc::table[k];
        const std::string io = std::to_string(3 + u.param_count + 2) + " " + std::to_string(u.outputs);
        EXPECT_EQ(seen["ugen " + std::string(u.name)], "audio " + io + ";control " + io + ";") << r.out;
        EXPECT_EQ(seen["help " + std::string(u.name)], "true;") << r.out;
    }
}

// The first example of a help file: the function that `.play` plays.
std::string first_example(const std::string& help) {
    std::ifstream in(help);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    const std::size_t from = s.find("\n{\n", s.find("examples::")), to = s.find("\n}.play;", from);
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
        script << "\tSynthDef(\\ex" << k << ", { Out.ar(" << 2 * k << ", " << f << ".value) }),\n";
    }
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
    ASSERT_GE(s.length(), 96000);
    for (int c = 0; c < s.channels; ++c) {
        float peak = 0;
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

}  // namespace
