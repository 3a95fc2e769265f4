// Instances driven as a patch drives them: what each bang and message sends,
// by outlet, from a fresh instance per setup.
#include <gtest/gtest.h>

#include <cmath>

#include "explore/instance.h"

namespace {

using vt::explore::Instance;

vt::host::ClassDef& load(const char* name) {
    std::string error;
    vt::host::ClassDef* cls = vt::host::load_class(name, {VT_PLUGIN_DIR}, error);
    if (!cls) throw std::runtime_error(error);
    return *cls;
}

TEST(Explore, BangsRecordWhatEachOutletSent) {
    std::string error;
    auto henon = Instance::make(load("vt-henon"), {"0.5", "0.25"}, {"a 1.4"}, error);
    ASSERT_TRUE(henon) << error;
    ASSERT_EQ(henon->outlets(), 2);
    ASSERT_TRUE(henon->bang());
    EXPECT_EQ(henon->values(), (std::vector<double>{0.5, 0.25}));
    ASSERT_TRUE(henon->bang());
    EXPECT_EQ(henon->values()[0], (0.25 + 1.0) - (0.5 * 0.5) * static_cast<double>(1.4f));
    // A message that outputs with om on records like a bang; one that does not leaves NaN.
    ASSERT_TRUE(henon->send("x 0.5", error)) << error;
    EXPECT_TRUE(std::isnan(henon->values()[0]));
    ASSERT_TRUE(henon->send("om 1", error));
    ASSERT_TRUE(henon->send_value(vt::host::intern("x"), 0.1, error)) << error;
    EXPECT_EQ(henon->values()[0], 0.1);  // the full double, not 0.1f
}

TEST(Explore, RefusesWhatCannotBeHad) {
    std::string error;
    EXPECT_FALSE(Instance::make(load("vt-henon"), {"1e39"}, {}, error));
    EXPECT_NE(error.find("outside the single-precision range"), std::string::npos) << error;
    EXPECT_FALSE(Instance::make(load("vt-henon"), {}, {"colour 1"}, error));
    EXPECT_NE(error.find("no method for \"colour\""), std::string::npos) << error;
}

}  // namespace
