// Instances driven as a patch drives them: what each bang and message sends,
// by outlet, from a fresh instance per setup.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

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

// Once the class is loaded, threads make, drive and free instances and parse
// their own text side by side, and each orbit is the one a lone thread gets.
TEST(Explore, InstancesRunOnAnyThread) {
    vt::host::ClassDef& cls = load("vt-lorenz");
    auto orbit = [&cls](int k) {
        std::string error;
        std::vector<double> xs;
        for (int round = 0; round < 20; ++round) {
            auto i = Instance::make(cls, {"1 1 " + std::to_string(k)},
                                    {"r 28", "word" + std::to_string(k) + " 1"}, error);
            if (i) return xs;  // the made-up message must be refused
            i = Instance::make(cls, {"1 1 " + std::to_string(k)}, {"r 28"}, error);
            for (int n = 0; n < 200; ++n) {
                i->bang();
                xs.push_back(i->values()[0]);
            }
            i->send("unknown" + std::to_string(round), error);
        }
        return xs;
    };
    std::vector<std::vector<double>> alone, together(8);
    for (int k = 0; k < 8; ++k) alone.push_back(orbit(k));
    std::vector<std::thread> threads;
    for (int k = 0; k < 8; ++k) threads.emplace_back([&, k] { together[k] = orbit(k); });
    for (std::thread& t : threads) t.join();
    for (int k = 0; k < 8; ++k) {
        ASSERT_EQ(alone[k].size(), 4000u);
        EXPECT_EQ(alone[k], together[k]) << k;
    }
}

TEST(Explore, RefusesWhatCannotBeHad) {
    std::string error;
    EXPECT_FALSE(Instance::make(load("vt-henon"), {"1e39"}, {}, error));
    EXPECT_NE(error.find("outside the single-precision range"), std::string::npos) << error;
    EXPECT_FALSE(Instance::make(load("vt-henon"), {}, {"colour 1"}, error));
    EXPECT_NE(error.find("no method for \"colour\""), std::string::npos) << error;
}

}  // namespace
