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

}  // namespace
}  // namespace vt::test
