#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/drive.h"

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

}  // namespace
}  // namespace vt::test
