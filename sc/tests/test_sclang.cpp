// The generated class files and help in headless sclang: the class library
// compiles with them, every UGen builds a SynthDef at audio and control rate
// with the inputs and outputs the plug-in's table gives, and every help file
// parses.
#include <gtest/gtest.h>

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

}  // namespace
