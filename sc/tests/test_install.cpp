// The extension where make install and make dist-sc put it: an installed
// prefix through scsynth -U and, as the user's extension folder
// (XDG_DATA_HOME), through scsynth's and sclang's own search; the archive
// unpacked into a user's extension folder. Each renders as the build does.
#include <gtest/gtest.h>

#include <filesystem>

#include "nrt.h"
#include "tests/process.h"

namespace {

using namespace vt;

constexpr long long samples = 4800;

// The score rendered with the given plug-in path ("": scsynth's own search)
// and environment.
audio::Sound rendered(const test::Scratch& dir, const std::string& plugins,
                      const std::vector<std::string>& env, const std::string& stem) {
    sc::Nrt n = sctest::nrt(2);
    n.plugins = plugins;
    n.env.insert(n.env.end(), env.begin(), env.end());
    return sctest::render(n, sctest::henon_score(samples), dir, stem);
}

// What sclang finds of VtHenon: its class file and the help folders.
std::string found_by_sclang(const test::Scratch& dir, const std::string& data) {
    dir.text("find.scd", "VtHenon.filenameSymbol.postln;\nSCDoc.helpSourceDirs.postln;\n0.exit;\n");
    const test::RunResult r = test::run_program("timeout", {"60", VT_SCLANG, dir.file("find.scd")}, "",
                                                sctest::sclang_env(data, dir.file("config")));
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

TEST(Install, PrefixAndArchiveWork) {
    test::Scratch dir;
    const audio::Sound built =
        rendered(dir, std::string(VT_SC_PLUGIN_DIR) + ":" + VT_SC_UGEN_DIR, {}, "built");
    ASSERT_EQ(built.length(), samples);

    const std::string prefix = dir.file("prefix"), share = prefix + "/share";
    const std::string ext = share + "/SuperCollider/Extensions/vt";
    const test::RunResult install =
        test::run_program(VT_CMAKE, {"--install", VT_BUILD_DIR, "--prefix", prefix});
    ASSERT_EQ(install.status, 0) << install.err;
    EXPECT_EQ(rendered(dir, ext + "/plugins:" + VT_SC_UGEN_DIR, {}, "minus_u").frames, built.frames);
    EXPECT_EQ(rendered(dir, "", {"XDG_DATA_HOME=" + share}, "user_folder").frames, built.frames);
    const std::string seen = found_by_sclang(dir, share);
    EXPECT_NE(seen.find(ext + "/classes/VtHenon.sc"), std::string::npos) << seen;
    EXPECT_NE(seen.find(ext + "/HelpSource"), std::string::npos) << seen;

    const std::string data = dir.file("data");
    std::filesystem::create_directories(data + "/SuperCollider/Extensions");
    const test::RunResult unpack =
        test::run_program("sh", {"-c", "cd \"$0\"/SuperCollider/Extensions && \"$1\" -E tar xf \"$2\"", data,
                                 VT_CMAKE, VT_SC_ARCHIVE});
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    EXPECT_EQ(rendered(dir, "", {"XDG_DATA_HOME=" + data}, "archive").frames, built.frames);
}

}  // namespace
