// The planar maps that turn their point by an angle, through the host:
// vt-henon-phase (a fixed angle), vt-henonf (an angle moving with a clock)
// and vt-ikeda (an angle that depends on the point).
#include <cmath>

#include "harness.h"

namespace vt::test {
namespace {

constexpr double a14 = 1.399999976158142;    // 1.4 at single precision
constexpr double b03 = 0.30000001192092896;  // 0.3 at single precision
constexpr double dt01 = 0.009999999776482582;

std::vector<std::string> bangs(int n) { return std::vector<std::string>(n, "bang"); }

// What a run of bangs sends: right outlet first, then the left one.
std::vector<Out> pairs(std::initializer_list<std::pair<double, double>> right_left) {
    std::vector<Out> o;
    for (auto [right, left] : right_left) {
        o.push_back(F(1, right));
        o.push_back(F(0, left));
    }
    return o;
}

// ---- the first outputs from the defaults ------------------------------------------

struct FirstOutputs {
    const char* name;
    std::pair<double, double> first;   // exact
    std::pair<double, double> second;  // exact, from the start point by hand
    std::pair<double, double> second_printed;
    std::pair<double, double> third_printed;
};

TEST(AngleMaps, FirstOutputsFromTheDefaults) {
    const double theta = a14 * dt01;
    const FirstOutputs table[] = {
        // From (1, 1), y - x^2 is 0: the second point is (cos a, sin a).
        {"vt-henon-phase",
         {1.0, 1.0},
         {std::sin(a14), std::cos(a14)},
         {0.9854497, 0.1699672},
         {0.0049102, -0.9137538}},
        // Nothing turned yet, then (1, 1) turned by a dt: (cos, sin) of a dt.
        {"vt-henonf",
         {0.0, 0.0},
         {std::sin(theta), std::cos(theta)},
         {0.0139995, 0.9999020},
         {0.0767743, 0.6014446}},
        // From (0, 0) the angle is b - p: x' = a, y' = c sin(b - p).
        {"vt-ikeda",
         {0.0, 0.0},
         {0.4 * std::sin(0.9 - 7.7), 0.85},
         {-0.1976453, 0.85},
         {-0.0575743, 0.5922497}},
    };
    for (const FirstOutputs& c : table) {
        SCOPED_TRACE(c.name);
        Instance o(c.name);
        EXPECT_EQ(o.bang(), pairs({c.first}));
        EXPECT_EQ(o.bang(), pairs({c.second}));
        EXPECT_NEAR(c.second.first, c.second_printed.first, 1e-7);
        EXPECT_NEAR(c.second.second, c.second_printed.second, 1e-7);
        const std::vector<Out> third = o.bang();
        ASSERT_EQ(third.size(), 2u);
        EXPECT_EQ(third[0].outlet, 1);
        EXPECT_EQ(third[1].outlet, 0);
        EXPECT_NEAR(third[0].f, c.third_printed.first, 1e-7);
        EXPECT_NEAR(third[1].f, c.third_printed.second, 1e-7);
    }
}

// ---- each map's own cases ---------------------------------------------------------------

struct Case {
    const char* what;
    const char* name;
    const char* creation;
    std::vector<std::string> lines;
    std::vector<Out> sent;
};

TEST(AngleMaps, OwnCases) {
    const Case cases[] = {
        {"a = 0: x stays and y becomes x^2 - y (subtracted, not added)", "vt-henon-phase", "0.5 0.75 0",
         bangs(3), pairs({{0.75, 0.5}, {-0.5, 0.5}, {0.75, 0.5}})},
        {"a bang sends the pair of the point left behind, not x and y",
         "vt-henonf",
         "1 1 0",
         {"bang", "x 0.5", "bang", "bang"},
         pairs({{0.0, 0.0}, {0.0, 1.0}, {0.25 - b03, 0.5}})},
        {"the fifth atom of set sets dt after a symbol in the fourth",
         "vt-henonf",
         "",
         {"set 1 1 1.5 foo 0.25", "bang", "bang"},
         pairs({{0.0, 0.0}, {std::sin(0.375), std::cos(0.375)}})},
        {"p = 0 and b = 0: the affine map x' = c x + a, y' = -y", "vt-ikeda", "1 2 0.5 0 0.25 0", bangs(3),
         pairs({{2.0, 1.0}, {-2.0, 0.75}, {2.0, 0.6875}})},
        {"c without argument is 0: x' = a - y sin, y' = -y cos",
         "vt-ikeda",
         "1 2 0.5 0 0.25 0",
         {"c", "bang", "bang", "bang"},
         pairs({{2.0, 1.0}, {-2.0, 0.5}, {2.0, 0.5}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.what);
        Instance o(c.name, c.creation);
        EXPECT_EQ(o.run(c.lines), c.sent);
    }
}

// b and dt are kept, set and restored, but the step reads neither; with om
// on their messages still send the point and step.
TEST(HenonPhase, BAndDtChangeNothingSent) {
    Instance with("vt-henon-phase", "0.5 0.2 1 7 3"), without("vt-henon-phase", "0.5 0.2 1");
    EXPECT_EQ(with.run(bangs(3)), without.run(bangs(3)));
    with.run({"om 1"});
    EXPECT_EQ(with.run({"b 5", "dt 2"}), without.run(bangs(2)));
}

// The clock t sums the dt of every step; reset restores a, b, x, y and dt
// but neither the clock nor the pair (u, v).
TEST(Henonf, ClockAndPairRunOnThroughReset) {
    Instance o("vt-henonf"), fresh("vt-henonf");
    const std::vector<Out> fresh_runs = fresh.run(bangs(4));
    o.run({"a 0.7", "bang", "bang", "bang", "reset"});
    const std::vector<Out> after_three = Instance("vt-henonf", "1 1 0.7").run(bangs(4));
    EXPECT_EQ(o.bang(), std::vector<Out>(after_three.end() - 2, after_three.end()));

    double t = 0;
    for (int k = 0; k < 4; ++k) t = dt01 + t;
    const std::vector<Out> sent = o.bang();  // the start point (1, 1) turned by a t
    EXPECT_EQ(sent, pairs({{std::sin(a14 * t), std::cos(a14 * t)}}));
    EXPECT_NE(sent, std::vector<Out>(fresh_runs.begin() + 2, fresh_runs.begin() + 4));
}

}  // namespace
}  // namespace vt::test
