// The one-dimensional maps through the host: first outputs from the
// defaults, the coefficients that have no init copy, the numbers at the
// inlet, and each map's own cases.
#include <cmath>

#include "harness.h"

namespace vt::test {
namespace {

const std::vector<std::string> maps = {"vt-logistic", "vt-logistic1", "vt-verhulst", "vt-stein", "vt-stein1"};

std::vector<std::string> bangs(int n) { return std::vector<std::string>(n, "bang"); }

std::string case_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string s = info.param;
    for (char& ch : s)
        if (ch == '-') ch = '_';
    return s;
}

// ---- the first outputs from the defaults ------------------------------------------

struct FirstOutputs {
    const char* name;
    double first;   // exact
    double second;  // as printed, within tolerance
    double tolerance;
};

TEST(Map1D, FirstOutputsFromTheDefaults) {
    const FirstOutputs table[] = {
        {"vt-logistic", 0.7770000100135803, 0.67575689, 1e-8},
        {"vt-logistic1", 0.7770000100135803, 0.95950955, 1e-8},
        {"vt-verhulst", 0.5, 1.2225000262, 1e-10},
        {"vt-stein", 0.7770000100135803, 1.09591772, 1e-8},
        {"vt-stein1", 0.8700000047683716, 0.67635277, 1e-8},
    };
    for (const FirstOutputs& c : table) {
        SCOPED_TRACE(c.name);
        Instance o(c.name);
        EXPECT_EQ(o.bang(), std::vector<Out>{F(0, c.first)});
        const std::vector<Out> second = o.bang();
        ASSERT_EQ(second.size(), 1u);
        EXPECT_EQ(second[0].outlet, 0);
        EXPECT_NEAR(second[0].f, c.second, c.tolerance);
    }
}

// ---- lambda: no init copy, set by the inlet numbers and `lambda` --------------------
// Each check compares an instance driven one way with one created at the
// values it should end up with, so it holds whatever the map's formula.

class Map1DLambda : public ::testing::TestWithParam<std::string> {};

TEST_P(Map1DLambda, ResetRestoresXButNotLambda) {
    const std::string& name = GetParam();
    Instance o(name, "0.25 1.5"), want(name, "0.25 2.5");
    ASSERT_NE(Instance(name, "0.25 1.5").run(bangs(3)), Instance(name, "0.25 2.5").run(bangs(3)));
    EXPECT_EQ(o.run({"lambda 2.5", "bang", "bang", "reset"}).size(), 2u);
    EXPECT_EQ(o.run(bangs(3)), want.run(bangs(3)));
}

TEST_P(Map1DLambda, SetKeepsLambdaForASymbolAndResetsXForOne) {
    const std::string& name = GetParam();
    const std::vector<Out> want = Instance(name, "0.25 2.5").run(bangs(3));
    Instance o(name, "0.25 2.5");
    o.run({"bang", "bang", "set 0.25 foo"});
    EXPECT_EQ(o.run(bangs(3)), want);
    o.run({"bang", "bang", "set foo 2.5"});
    EXPECT_EQ(o.run(bangs(3)), want);
}

TEST_P(Map1DLambda, SeedWritesXAndWhatResetRestores) {
    const std::string& name = GetParam();
    Instance o(name), want(name, "0.25");
    o.run({"seed 0.25", "bang", "bang", "reset"});
    EXPECT_EQ(o.run(bangs(3)), want.run(bangs(3)));
    o.run({"om 1"});
    EXPECT_EQ(o.out("seed 0.75"), std::vector<Out>{F(0, 0.75)});
}

// The int 250 (n x 0.01), the float 2.5 and `lambda 2.5` all set lambda to
// 2.5; with om on each sends x first and then steps with the new lambda.
TEST_P(Map1DLambda, InletNumbersAndLambdaSetIt) {
    const std::string& name = GetParam();
    for (const char* line : {"250", "2.5", "lambda 2.5"}) {
        SCOPED_TRACE(line);
        Instance off(name, "0.25 1.5"), on(name, "0.25 1.5");
        EXPECT_EQ(off.out(line), std::vector<Out>{});
        EXPECT_EQ(off.run(bangs(3)), Instance(name, "0.25 2.5").run(bangs(3)));
        on.run({"om 1"});
        std::vector<Out> sent = on.out(line);
        EXPECT_EQ(sent, std::vector<Out>{F(0, 0.25)});
        const std::vector<Out> more = on.run(bangs(2));
        sent.insert(sent.end(), more.begin(), more.end());
        EXPECT_EQ(sent, Instance(name, "0.25 2.5").run(bangs(3)));
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, Map1DLambda, ::testing::ValuesIn(maps), case_name);

// ---- each map's own cases ---------------------------------------------------------------

constexpr double sin_pi = 1.2246467991473532e-16;    // sin(3.141592653589793)
constexpr double sin_2pi = -2.4492935982947064e-16;  // sin(6.283185307179586)

struct Case {
    const char* what;
    const char* name;
    const char* creation;
    std::vector<std::string> lines;
    std::vector<double> sent;  // out of outlet 0, in order
};

const Case cases[] = {
    {"lambda 4 from 0.5 reaches 0", "vt-logistic", "0.5 4", bangs(4), {0.5, 1.0, 0.0, 0.0}},
    {"gamma = lambda = 4 is the logistic map", "vt-logistic1", "0.5 4 4", bangs(4), {0.5, 1.0, 0.0, 0.0}},
    {"gamma 0 makes the map linear",
     "vt-logistic1",
     "0.5 2",
     {"gamma 0", "bang", "bang", "bang", "bang"},
     {0.5, 1.0, 2.0, 4.0}},
    {"reset and a symbol in set keep gamma",
     "vt-logistic1",
     "0.5 2",
     {"gamma 0", "bang", "reset", "bang", "set 0.5 2 foo", "bang", "bang"},
     {0.5, 0.5, 0.5, 1.0}},
    {"gamma with om on sends x, then steps with it",
     "vt-logistic1",
     "0.5 2 2",
     {"om 1", "gamma 0", "bang"},
     {0.5, 1.0}},
    {"1 is a fixed point", "vt-verhulst", "1", bangs(3), {1.0, 1.0, 1.0}},
    {"the float 2.5 sets lambda exactly", "vt-verhulst", "", {"2.5", "bang", "bang"}, {0.5, 1.125}},
    {"lambda 0 holds the state", "vt-verhulst", "", {"lambda", "bang", "bang", "bang"}, {0.5, 0.5, 0.5}},
    {"0 stays 0", "vt-stein", "0", bangs(2), {0.0, 0.0}},
    {"1 gives lambda sin(pi), not 0", "vt-stein", "1", bangs(2), {1.0, sin_pi * 1.7000000476837158}},
    {"sin(pi/2) is 1", "vt-stein", "0.5 0.5", bangs(3), {0.5, 0.5, 0.5}},
    {"0 stays 0", "vt-stein1", "0", bangs(2), {0.0, 0.0}},
    {"an integer state gives a tiny value", "vt-stein1", "2", bangs(2), {2.0, sin_2pi * 9.0}},
    {"lambda takes the float atom's single precision",
     "vt-stein1",
     "0.5",
     {"lambda 2.3", "bang", "bang"},
     {0.5, 2.299999952316284 / 4}},
};

TEST(Map1D, OwnCases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.what);
        Instance o(c.name, c.creation);
        std::vector<Out> want;
        for (double v : c.sent) want.push_back(F(0, v));
        EXPECT_EQ(o.run(c.lines), want);
    }
}

// Orbits that leave the map's basin are sent as they come and stay at -inf
// (or NaN once sin meets an infinity).
TEST(Map1D, DivergentOrbitsRunOffAndStay) {
    struct Divergent {
        const char* name;
        const char* creation;
        bool nan;
    };
    for (const Divergent& c : {Divergent{"vt-logistic", "2", false}, Divergent{"vt-logistic1", "2", false},
                               Divergent{"vt-verhulst", "-1", false}, Divergent{"vt-stein1", "1e30", true}}) {
        SCOPED_TRACE(c.name);
        Instance o(c.name, c.creation);
        o.run(bangs(12));
        for (int k = 0; k < 3; ++k) {
            const std::vector<double> v = floats(o.bang());
            ASSERT_EQ(v.size(), 1u);
            if (c.nan)
                EXPECT_TRUE(std::isnan(v[0])) << v[0];
            else
                EXPECT_EQ(v[0], -INFINITY);
        }
    }
}

}  // namespace
}  // namespace vt::test
