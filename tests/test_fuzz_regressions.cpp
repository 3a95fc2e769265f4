#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/drive.h"
#include "fuzz/targets.h"

namespace vt::test {
namespace {

// Every input in the regression corpus runs through the fuzz driver to the
// end: a fault shows as a crash, an abort from the driver's own checks, or a
// sanitizer report in that build.
TEST(FuzzRegressions, EveryInputRunsClean) {
    ASSERT_TRUE(fuzz::init({VT_PLUGIN_DIR}));
    for (const auto& entry : std::filesystem::directory_iterator(VT_SOURCE_DIR "/tests/fuzz/regressions")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        fuzz::run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
}

// The corpora of the command, shard and class-data targets: the cases that
// once crashed, hung or wrote what they should not, run through their drivers
// with the drivers' checks.
TEST(FuzzRegressions, CommandsShardsAndFactsRunClean) {
    struct Target {
        const char* dir;
        void (*init)();
        void (*run)(const std::uint8_t*, std::size_t);
    } targets[] = {{"commands", fuzz::commands::init, fuzz::commands::run},
                   {"shards", fuzz::shards::init, fuzz::shards::run},
                   {"facts", fuzz::facts::init, fuzz::facts::run}};
    for (const Target& t : targets) {
        t.init();
        std::size_t inputs = 0;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(VT_SOURCE_DIR "/tests/fuzz/") + t.dir)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            SCOPED_TRACE(std::string(t.dir) + "/" + entry.path().filename().string());
            t.run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++inputs;
        }
        EXPECT_GT(inputs, 0u) << t.dir;
    }
}

// The command driver keeps its runs small and their cost fixed: one thread,
// counts within a command's limits cut to small caps, and a count past the
// limit left as it is, so that the command refuses it before any work.
TEST(FuzzRegressions, CommandLinesAreCutOrLeftToBeRefused) {
    fuzz::commands::init();
    struct Case {
        const char* input;
        const char* option;
        const char* runs_with;  // the word after the option's last use
        int status;
    } cases[] = {
        {"lyapunov\n--sweep\nlambda\n3\n4\n--points\n2000000000\nvt-logistic", "--points", "2000000000", 2},
        {"lyapunov\n--sweep\nlambda\n3\n4\n--points\n900000\nvt-logistic", "--points", "200", 0},
        {"lyapunov\n--threads\n8\n-m\nlambda 4\nvt-logistic", "--threads", "1", 0},
        {"plot\n-o\nx.png\n--points\n1e9\n--threads\n16\nvt-henon", "--threads", "1", 0},
        {"plot\n-o\nx.png\n--points\n1e9\nvt-henon", "--points", "2000", 0},
        {"plot\n-o\nx.png\n--points\n5e9\nvt-henon", "--points", "5e9", 2},
        {"orbit\n-n\n2e12\nvt-henon", "-n", "2e12", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const fuzz::commands::Line line = fuzz::commands::line_of(c.input);
        std::string last;
        for (std::size_t k = 0; k + 1 < line.args.size(); ++k)
            if (line.args[k] == c.option) last = line.args[k + 1];
        EXPECT_EQ(last, c.runs_with);
        EXPECT_EQ(fuzz::commands::run_line(line), c.status);
    }
}

}  // namespace
}  // namespace vt::test
