/*
 * Bangs a fresh vt-lorenz twice and compares outlets 2, 1 and 0 exactly; the first bang sends the
 * starting state.
 */
#include "harness.h"

namespace vt::test {
namespace {

TEST(Lorenz, FirstTwoBangsFromTheDefaults) {
    Instance o("vt-lorenz");
    EXPECT_EQ(o.bang(), (std::vector<Out>{F(2, 0.1), F(1, 0.1), F(0, 0.1)}));
    EXPECT_EQ(o.bang(), (std::vector<Out>{F(2, 0.09747775950000001), F(1, 0.12676678500000002), F(0, 0.101345)}));
}

}  // namespace
}  // namespace vt::test
