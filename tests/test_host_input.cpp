#include "harness.h"

namespace vt::test {
namespace {

// A handler's atom count is 16 bits wide: a longer message must be refused
// whole, never handed over with a wrapped count.
TEST(HostInput, MessageLongerThanACountCanHoldIsRefused) {
    Instance o("vt-henon");
    std::string set = "set";
    for (int k = 0; k < 65537; ++k) set += " 0.5";
    EXPECT_FALSE(o.send(set));
    EXPECT_NE(o.error().find("65537 atoms is too long"), std::string::npos) << o.error();
    EXPECT_EQ(o.bang(), (std::vector<Out>{F(1, 1.0), F(0, 1.0)}));
    std::string fits = "set";
    for (int k = 0; k < 32767; ++k) fits += " 0.5";
    EXPECT_TRUE(o.send(fits)) << o.error();
    EXPECT_EQ(o.bang(), (std::vector<Out>{F(1, 0.5), F(0, 0.5)}));
}

}  // namespace
}  // namespace vt::test
