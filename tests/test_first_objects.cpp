// vt-logistic, vt-henon, vt-lorenz and vt-collatz: their own paths and edges.
#include <cmath>

#include "cases.h"

namespace vt::test {
namespace {

// Flattens the floats of n bangs into one list. A vt-logistic bang sends one float, so v[k] is
// what bang k sent, and v[0] is the value held before any step.
std::vector<double> bangs(Instance& o, int n) {
    std::vector<double> v;
    for (int k = 0; k < n; ++k)
        for (double f : floats(o.bang())) v.push_back(f);
    return v;
}

// ---- vt-logistic ------------------------------------------------------------------

TEST(Logistic, DefaultsAndTheFirstSteps) {
    Instance o("vt-logistic");
    // Both are single-precision values (0.777 and 3.9) widened to double, hence the long tails;
    // the double 0.777 would fail the exact checks below.
    const double x0 = 0.7770000100135803, lambda = 3.9000000953674316;
    std::vector<double> v = bangs(o, 2);
    EXPECT_EQ(v[0], x0);
    // Exact equality also pins the grouping: lambda * x0 is rounded first, then multiplied by (1 -
    // x0).
    EXPECT_EQ(v[1], (lambda * x0) * (1 - x0));
    EXPECT_NEAR(v[1], 0.67575689, 1e-8);
}

TEST(Logistic, CreationArgumentsAsFloatsOrInts) {
    for (const char* args : {"0.5 4", "0.5 4.0"}) {
        Instance o("vt-logistic", args);
        // 4 * 0.5 * 0.5 = 1, then 4 * 1 * 0 = 0, and 0 stays put.
        EXPECT_EQ(bangs(o, 4), (std::vector<double>{0.5, 1.0, 0.0, 0.0})) << args;
    }
}

// An int is scaled by 0.01, so 390 means 3.9; a float is taken as it stands, in single precision;
// lambda without an argument counts as 0.
TEST(Logistic, NumbersAtTheInletSetLambda) {
    struct Case {
        const char* line;
        double lambda;
    } cases[] = {{"390", 390 * 0.01},
                 {"400", 4.0},
                 {"3.7", 3.700000047683716},
                 {"lambda 3.7", 3.700000047683716},
                 {"lambda", 0.0}};
    for (const Case& c : cases) {
        Instance o("vt-logistic", "0.5");
        o.out(c.line);
        // The first value is still 0.5, so the input leaves x alone. The second is lambda / 4,
        // such as 1 for 400, and so reveals the lambda in force.
        EXPECT_EQ(bangs(o, 2), (std::vector<double>{0.5, (c.lambda * 0.5) * 0.5})) << c.line;
    }
}

TEST(Logistic, SeedChangesWhatResetRestoresLambdaDoesNot) {
    Instance o("vt-logistic", "0.5 4");
    o.out("seed 0.25");
    o.out("lambda 2");
    o.out("300");
    o.bang();
    o.out("reset");
    // The seed has replaced 0.5 as the restart value, but lambda is still the last one sent, 3,
    // and not the 4 given at creation: 3 * 0.25 * 0.75 = 0.5625.
    EXPECT_EQ(bangs(o, 2), (std::vector<double>{0.25, (300 * 0.01 * 0.25) * 0.75}));
    // A symbol at position 1 keeps lambda; at position 0 it brings x back.
    o.out("set foo foo");
    EXPECT_EQ(bangs(o, 1), (std::vector<double>{0.25}));
}

TEST(Logistic, OmMakesEveryValueMessageOutputThenStep) {
    for (const char* line : {"lambda 2", "2.", "200", "seed 0.777"}) {
        Instance o("vt-logistic");
        o.out("om 1");
        std::vector<Out> sent = o.out(line);
        ASSERT_EQ(sent.size(), 1u) << line;
        // One expected value serves all four lines because seed 0.777 puts in the same
        // single-precision number as the default.
        EXPECT_EQ(sent[0].f, 0.7770000100135803) << line;
    }
    Instance o("vt-logistic", "0.5");
    o.out("om 1");
    EXPECT_EQ(floats(o.out("lambda 2")), (std::vector<double>{0.5}));
    // The step after the send already used lambda 2, for which 0.5 is a fixed point; the default
    // 3.9 would give 0.975 here.
    EXPECT_EQ(bangs(o, 1), (std::vector<double>{0.5}));  // 2 * 0.5 * 0.5
}

TEST(Logistic, OrbitsOutsideTheIntervalRunToMinusInfinity) {
    Instance o("vt-logistic", "1.5");
    std::vector<double> v = bangs(o, 40);
    // 1.5 goes to -2.925, then to about -44.8, and the size roughly squares each time until it
    // overflows. Minus infinity then maps to itself, so the exact bang count doesn't matter.
    EXPECT_EQ(v.back(), -INFINITY);
    EXPECT_EQ(o.help(ASSIST_INLET, 3), "bang, (int), (float)");
    EXPECT_EQ(o.help(ASSIST_OUTLET, 0), "(float) l o j i s t i c" + std::string(4, ' ') + "e" +
                                            std::string(9, ' ') + "c" + std::string(12, ' ') + "h" +
                                            std::string(14, ' ') + "o");
    EXPECT_EQ(o.help(ASSIST_OUTLET, 1), "");
}

// ---- vt-henon --------------------------------------------------------------------------

TEST(Henon, DefaultsAndCreationArguments) {
    Instance fresh("vt-henon");
    EXPECT_EQ(fresh.bang(), (std::vector<Out>{F(1, 1.0), F(0, 1.0)}));
    // From (1, 1) the next x is 1 + 1 - 1.4 = 0.6 and the next y is 0.3 * 1, with 1.4 and 0.3 in
    // single precision.
    EXPECT_EQ(fresh.bang(), (std::vector<Out>{F(1, 0.30000001192092896), F(0, 0.6000000238418579)}));
    Instance o("vt-henon", "0.5 0.2");
    EXPECT_EQ(o.bang(), (std::vector<Out>{F(1, 0.20000000298023224), F(0, 0.5)}));
}

TEST(Henon, EscapingOrbitsAreNeitherDetectedNorLimited) {
    Instance o("vt-henon", "2 0");
    std::vector<double> x;
    // Index 1 is x, because y leaves outlet 1 first.
    for (int k = 0; k < 12; ++k) x.push_back(floats(o.bang())[1]);
    // 0 + 1 - 1.4 * 4 = -4.6; then y is 0.6 and x is 0.6 + 1 - 1.4 * 21.16, about -28.
    EXPECT_NEAR(x[1], -4.6, 1e-6);
    EXPECT_NEAR(x[2], -28.0, 0.1);
    EXPECT_NEAR(x[3], -1099.9, 0.1);
    EXPECT_NEAR(x[4], -1.69e6, 0.01e6);
    EXPECT_EQ(x.back(), -INFINITY);
}

TEST(Henon, ValueMessagesNeedAnArgumentAndAnIntOm) {
    Instance o("vt-henon");
    // A bare name is refused here, while vt-logistic takes a bare lambda as 0.
    EXPECT_FALSE(o.send("a"));
    EXPECT_FALSE(o.send("om"));
    EXPECT_FALSE(o.send("5"));  // no number handler
    EXPECT_TRUE(o.send("om 5"));
    EXPECT_EQ(o.out("x 2").size(), 2u);
    EXPECT_EQ(o.help(ASSIST_INLET, 0), "echo e   c  h   o");
    EXPECT_EQ(o.help(ASSIST_OUTLET, 1), "(float) y" + std::string(7, ' ') + "e" + std::string(13, ' ') + "c" +
                                            std::string(16, ' ') + "h" + std::string(19, ' ') + "o");
}

// ---- vt-lorenz --------------------------------------------------------------------------

TEST(Lorenz, FirstTwoBangsFromTheDefaults) {
    Instance o("vt-lorenz");
    EXPECT_EQ(o.bang(), (std::vector<Out>{F(2, 0.1), F(1, 0.1), F(0, 0.1)}));
    // A Heun step averages two slopes. The slope of x is 0 at the start and 10 * (0.1269 - 0.1) =
    // 0.269 at the predicted point, so x becomes 0.1 + 0.01 * 0.1345 = 0.101345.
    EXPECT_EQ(o.bang(),
              (std::vector<Out>{F(2, 0.09747775950000001), F(1, 0.12676678500000002), F(0, 0.101345)}));
}

TEST(Lorenz, FixedPointAndFrozenStep) {
    Instance o("vt-lorenz", "0 0 0");
    for (int k = 0; k < 3; ++k) EXPECT_EQ(o.bang(), (std::vector<Out>{F(2, 0), F(1, 0), F(0, 0)}));
    // A bare dt counts as 0, so all three lines stop the motion and the second bang repeats the
    // first.
    for (const char* freeze : {"dt 0", "dt", "0"}) {
        Instance p("vt-lorenz");
        p.out(freeze);
        p.bang();
        EXPECT_EQ(p.bang(), (std::vector<Out>{F(2, 0.1), F(1, 0.1), F(0, 0.1)})) << freeze;
    }
}

TEST(Lorenz, NumbersAtTheInletSetDtWithoutOutput) {
    Instance o("vt-lorenz");
    o.out("om 1");
    EXPECT_TRUE(o.out("10").empty());
    std::vector<double> v;
    for (int k = 0; k < 60; ++k) v = floats(o.bang());
    EXPECT_TRUE(std::isnan(v[0]) || std::isinf(v[0]));
    EXPECT_TRUE(o.out("0.01").empty());
    // Three values show that output mode was on all along, so the silence above belongs to the
    // number input itself.
    EXPECT_EQ(o.out("x 5").size(), 3u);
}

TEST(Lorenz, SingleFloatAtomsDifferFromTheDefaults) {
    Instance o("vt-lorenz", "0.1 0.1 0.1 10 28 2.67");
    Instance d("vt-lorenz");
    EXPECT_EQ(floats(o.bang()), std::vector<double>(3, 0.10000000149011612));
    d.bang();
    // The atoms read like the defaults but are rounded to single precision, so the orbits part. d
    // was banged once above to bring both objects to their second point.
    EXPECT_NE(floats(o.bang()), floats(d.bang()));
    o.out("reset");
    o.out("dt 0");
    o.out("c 1");
    o.out("reset");
    EXPECT_EQ(floats(o.bang()), std::vector<double>(3, 0.10000000149011612));
}

// ---- vt-collatz ---------------------------------------------------------------------------

std::vector<std::int32_t> ints(Instance& o, int n) {
    std::vector<std::int32_t> v;
    for (int k = 0; k < n; ++k)
        for (const Out& out : o.bang()) v.push_back(out.i);
    return v;
}

// The first bang sends the start value, so the index of the bang that sends 1 is the number of
// steps. The bound makes a sequence that misses 1 return -1 instead of looping on.
int steps_to_one(Instance& o) {
    for (int k = 0; k < 1000; ++k)
        if (o.bang()[0].i == 1) return k;
    return -1;
}

INSTANTIATE_TEST_SUITE_P(Collatz, Registers,
                         testing::Values(Registration{"vt-collatz",
                                                      "bang, int, offset 5, mode 5, om 5, assist 9",
                                                      {OPT_INT, OPT_INT}}),
                         class_name<Registration>);

TEST(Collatz, PlainAndShortcutSequences) {
    Instance plain("vt-collatz");
    EXPECT_EQ(ints(plain, 8), (std::vector<std::int32_t>{71, 214, 107, 322, 161, 484, 242, 121}));
    Instance p2("vt-collatz");
    EXPECT_EQ(steps_to_one(p2), 102);
    // The bang that sent 1 has already stepped, so the object now holds 3 * 1 + 1 = 4.
    EXPECT_EQ(ints(p2, 4), (std::vector<std::int32_t>{4, 2, 1, 4}));
    Instance shortcut("vt-collatz");
    shortcut.out("mode 1");
    // The shortcut joins the tripling and the halving that follows: 71 goes straight to (3 * 71 +
    // 1) / 2 = 107.
    EXPECT_EQ(ints(shortcut, 8), (std::vector<std::int32_t>{71, 107, 161, 242, 121, 182, 91, 137}));
    Instance s2("vt-collatz");
    s2.out("mode -1");
    EXPECT_EQ(steps_to_one(s2), 65);
    EXPECT_EQ(ints(s2, 3), (std::vector<std::int32_t>{2, 1, 2}));
}

// Input n stores the step of n - 1: 7 takes 6 to 3, then 3 goes to 10. Arithmetic wraps at 32
// bits: -2147483648 less 1 is 2147483647, whose triple plus 1 wraps to 2147483646. In mode 1 the
// wrap comes before the halving, so 715827884 gives -2147483646 / 2.
TEST(Collatz, TheIntInputSetsTheStepOfItsPredecessor) {
    struct Case {
        const char* args;
        const char* mode;
        const char* input;
        std::vector<std::int32_t> sent;
    } cases[] = {
        {"", "mode 0", "7", {3, 10}},
        {"", "mode 0", "0", {-2, -1}},
        {"", "mode 1", "0", {-1, -1}},
        {"", "mode 0", "1", {0, 0}},
        {"0 5", "mode 256", "1", {5, 5}},
        {"-5", "mode 0", "-4", {-14, -7}},
        {"", "mode 0", "-2147483648", {2147483646, 1073741823}},
        {"", "mode 0", "715827884", {-2147483646, -1073741823}},
        {"", "mode 1", "715827884", {-1073741823, 536870914}},
    };
    for (const Case& c : cases) {
        Instance o("vt-collatz", c.args);
        o.out(c.mode);
        EXPECT_TRUE(o.out(c.input).empty());
        EXPECT_EQ(ints(o, 2), c.sent) << c.args << " / " << c.mode << " / " << c.input;
    }
}

TEST(Collatz, NegativeCyclesOffsetAndOm) {
    Instance neg("vt-collatz", "-5");
    EXPECT_EQ(ints(neg, 6), (std::vector<std::int32_t>{-5, -14, -7, -20, -10, -5}));
    Instance off("vt-collatz", "0 100");
    // The offset is added only to what is sent: 71 still steps to 214, which goes out as 314.
    EXPECT_EQ(ints(off, 2), (std::vector<std::int32_t>{171, 314}));
    Instance wrap("vt-collatz", "2147483647 1");
    EXPECT_EQ(ints(wrap, 1), (std::vector<std::int32_t>{-2147483647 - 1}));
    Instance om("vt-collatz");
    om.out("om 1");
    EXPECT_EQ(om.out("offset 1"), (std::vector<Out>{I(0, 72)}));
    // The offset message sent 71 + 1 and stepped to 214 in plain mode; this one sends 214 + 1 and
    // then steps by the shortcut to 107.
    EXPECT_EQ(om.out("mode 1"), (std::vector<Out>{I(0, 215)}));
    EXPECT_EQ(om.out("8"), (std::vector<Out>{I(0, 12)}));  // n = 11, the shortcut step of 7
    EXPECT_EQ(om.help(ASSIST_INLET, 4), "bang, (int), offset");
    EXPECT_EQ(om.help(ASSIST_OUTLET, 7), "(int)");
}

}  // namespace
}  // namespace vt::test
