// vt-clifford, vt-jong, vt-ginger and vt-lyapunov: planar maps whose left
// outlet sends y.
#include "cases.h"

namespace vt::test {
namespace {

// Feeds rows to the parameterised suites for message bindings, help texts, sent values, and
// creation arguments against messages; a closing test compares two handlers directly. The script
// rows rest on one order: a bang sends the current point and then steps, so the first pair is the
// start point and the third pair is the result of two steps. A row with too few or too many
// expected pairs therefore misstates the number of steps. This binding list serves both
// vt-clifford and vt-jong, so a change to one class's messages means splitting it.
const char* const clifford_bindings = "bang, reset 8, set 8, x 6, y 6, a 6, b 6, c 6, d 6, om 5, assist 9";

// The rows differ where the classes do: vt-lyapunov has a and b but no c or d, and they carry 8
// where vt-clifford has 6, as they take lists of coefficients. In vt-ginger, seed carries the same
// number as z because both reach one handler.
INSTANTIATE_TEST_SUITE_P(
    Attractors, Registers,
    testing::Values(Registration{"vt-clifford", clifford_bindings},
                    Registration{"vt-jong", clifford_bindings},
                    Registration{"vt-ginger", "bang, set 8, reset 0, x 2, y 2, z 2, seed 2, om 1, assist 9"},
                    Registration{"vt-lyapunov", "bang, reset 8, set 8, a 8, b 8, x 6, y 6, om 5, assist 9"}),
    class_name<Registration>);

// The outlet texts name x on the left and y on the right, the reverse of what
// the outlets send.
INSTANTIATE_TEST_SUITE_P(
    Attractors, Helps,
    testing::Values(Help{"vt-clifford",
                         "echo e   c  h   o",
                         {"(float) x clifford     e         c            h              o",
                          "(float) y  clifford     e             c                h                   o"}},
                    Help{"vt-jong",
                         "echo e   c  h   o",
                         {"(float) x de Jong     e         c            h              o",
                          "(float) y  de Jong     e             c                h                   o"}},
                    Help{"vt-ginger",
                         "Vantrel Lib",
                         {"(float) x ginger     e         c            h              o",
                          "(float) y ginger      e             c                h                   o"}},
                    Help{"vt-lyapunov",
                         "echo e   c  h   o",
                         {"(float) x lyapunov     e         c            h              o",
                          "(float) y  lyapunov     e             c                h                   o"}}),
    class_name<Help>);

// Three bangs are the shortest run that shows a step taken from a computed point, since the first
// pair is the start point and the second comes straight from it.
const std::vector<std::string> three_bangs = {"bang", "bang", "bang"};

// Rows ending in 5e-8 hold values rounded to seven decimals, and 5e-8 is half a unit of the last
// one; rows without it spell out single-precision values, such as 0.699999988079071 for 0.7. The
// ginger rows follow x' = 1 - y - z|x|, y' = x: with z = -1, x = 0.5 and y = 3.7 the step gives 1
// - 3.7 + 0.5 = -2.2 and y' = 0.5. In the six-coefficient row x = 1 and y = 2 give 1 + 2 + 3 + 8 +
// 10 + 24 = 48. With om on, a changed value takes effect before the step: d 0.5 makes the next y
// 0.5.
INSTANTIATE_TEST_SUITE_P(
    Attractors, Scripts,
    testing::Values(
        // From the defaults: x out of the right outlet (1) first, then y out of the left (0).
        Script{"CliffordFromTheDefaults",
               "vt-clifford",
               "",
               {"bang", "bang"},
               {F(1, 0.0), F(0, 0.0), F(1, 1.0), F(0, 0.699999988079071)}},
        Script{"CliffordThirdPoint",
               "vt-clifford",
               "",
               three_bangs,
               {F(1, 0.0), F(0, 0.0), F(1, 1.0), F(0, 0.7), F(1, -0.6605302), F(0, 1.3045513)},
               5e-8},
        Script{"JongFromTheDefaults",
               "vt-jong",
               "",
               {"bang", "bang"},
               {F(1, 0.0), F(0, 0.0), F(1, -1.0), F(0, -1.0)}},
        Script{"JongThirdPoint",
               "vt-jong",
               "",
               three_bangs,
               {F(1, 0.0), F(0, 0.0), F(1, -1.0), F(0, -1.0), F(1, -0.3191737), F(0, -0.1706171)},
               5e-8},
        Script{"GingerFromTheDefaults",
               "vt-ginger",
               "",
               {"bang"},
               {F(1, 0.699999988079071), F(0, 1.2000000476837158)}},
        Script{"GingerThirdPoint",
               "vt-ginger",
               "",
               three_bangs,
               {F(1, 0.7), F(0, 1.2), F(1, -0.7740000), F(0, 0.7), F(1, -0.3346800), F(0, -0.7740000)},
               5e-8},
        Script{"LyapunovFromTheDefaults",
               "vt-lyapunov",
               "",
               {"bang", "bang"},
               {F(1, 0.0), F(0, 0.0), F(1, -1.399999976158142), F(0, -0.1899999976158142)}},
        Script{"LyapunovThirdPoint",
               "vt-lyapunov",
               "",
               three_bangs,
               {F(1, 0.0), F(0, 0.0), F(1, -1.4), F(0, -0.19), F(1, -3.2790659), F(0, 2.9605360)},
               5e-8},

        // Shared by vt-clifford and vt-jong: a value message with om on outputs, then steps with it.
        Script{"CliffordValueMessageInOutputMode",
               "vt-clifford",
               "",
               {"om 1", "d 0.5", "om 0", "bang"},
               {F(1, 0.0), F(0, 0.0), F(1, 1.0), F(0, 0.5)}},

        // z = -1 is the classic gingerbreadman map; |x| keeps the sign of x out of the product.
        Script{"GingerClassicMap",
               "vt-ginger",
               "-1 0.5 3.7",
               {"bang", "bang"},
               {F(1, 0.5), F(0, 3.7f), F(1, -2.2000000476837158), F(0, 0.5)}},
        Script{"GingerNegativeX",
               "vt-ginger",
               "-1 -0.5 3.7",
               {"bang", "bang"},
               {F(1, -0.5), F(0, 3.7f), F(1, -2.2000000476837158), F(0, -0.5)}},
        // Value messages write the init copy too, so reset keeps them.
        Script{"GingerValueMessagesWriteTheInitCopy",
               "vt-ginger",
               "",
               {"x 0.3", "y 0.25", "bang", "reset", "bang"},
               {F(1, 0.3f), F(0, 0.25), F(1, 0.3f), F(0, 0.25)}},
        Script{"GingerSeedSetsZAndItsInitCopy",
               "vt-ginger",
               "",
               {"seed 0", "reset", "bang", "bang"},
               {F(1, 0.7f), F(0, 1.2f), F(1, -0.20000004768371582), F(0, 0.7f)}},
        // om is stored but nothing reads it.
        Script{"GingerOutputModeHasNoEffect",
               "vt-ginger",
               "",
               {"om 1", "x 2", "y 3", "z 0", "seed 0", "set 0 2 3", "reset", "bang"},
               {F(1, 2.0), F(0, 3.0)}},

        // a and b output with om on, with atoms or without.
        Script{"LyapunovListMessagesInOutputMode",
               "vt-lyapunov",
               "",
               {"om 1", "a 0.5", "b", "set 1 2 3", "reset"},
               {F(1, 0.0), F(0, 0.0), F(1, 0.5), F(0, -0.1899999976158142)}},
        // All six coefficients of a list, the sixth included: x' = a1 + a2 + a3 + 2 a4 + 2 a5 + 4 a6.
        Script{"LyapunovListSetsAllSixCoefficients",
               "vt-lyapunov",
               "",
               {"a 1 2 3 4 5 6", "b 0 0 0 0 0 1", "x 1", "y 2", "bang", "bang"},
               {F(1, 1.0), F(0, 2.0), F(1, 48.0), F(0, 4.0)}},
        Script{"LyapunovListIgnoresAtomsPastTheSixth",
               "vt-lyapunov",
               "",
               {"a 0 0 0 0 0 0 7", "b 0 0 0 0 0 0 7", "x 1", "y 1", "bang", "bang"},
               {F(1, 1.0), F(0, 1.0), F(1, 0.0), F(0, 0.0)}}),
    row_name<Script>);

// Each row pairs creation arguments with messages that should set the same state, which pins the
// argument order: a, b, c, d, x, y for vt-clifford, but z first for vt-ginger. The ginger row also
// resets midway, so it holds only if the messages write the init copies as the arguments do. The
// lyapunov values are all different, so two swapped coefficients would show. The one-coefficient
// row checks that a short list leaves the remaining coefficients the same by either route.
INSTANTIATE_TEST_SUITE_P(
    Attractors, Equivalent,
    testing::Values(Equivalence{"Clifford",
                                "vt-clifford",
                                "0.1 0.2 0.3 0.4 0.5 0.6",
                                {"a 0.1", "b 0.2", "c 0.3", "d 0.4", "x 0.5", "y 0.6"},
                                three_bangs},
                    Equivalence{"Ginger",
                                "vt-ginger",
                                "0.5 0.25 -0.75",
                                {"z 0.5", "x 0.25", "y -0.75"},
                                {"bang", "bang", "reset", "bang"}},
                    Equivalence{"Lyapunov",
                                "vt-lyapunov",
                                "0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 1.1 1.2 1.3 0.5 0.25",
                                {"a 0.1 0.2 0.3 0.4 0.5 0.6", "b 0.7 0.8 0.9 1.1 1.2 1.3", "x 0.5", "y 0.25"},
                                three_bangs},
                    Equivalence{"LyapunovOneCoefficient", "vt-lyapunov", "0.5", {"a 0.5"}, three_bangs}),
    row_name<Equivalence>);

// Compares the function pointers themselves, so a separate handler for seed would fail here even
// if it behaved like z. The script row with seed 0 checks the effect instead: with z at 0 the step
// gives x' = 1 - 1.2 = -0.2.
TEST(Ginger, SeedIsBoundToTheHandlerOfZ) {
    const host::ClassDef& cls = load("vt-ginger");
    const host::Handler* seed = host::find_message(cls, host::intern("seed"));
    const host::Handler* z = host::find_message(cls, host::intern("z"));
    // Stops the test before the pointers are followed if either name is not bound.
    ASSERT_TRUE(seed && z);
    EXPECT_EQ(seed->fn, z->fn);
}

}  // namespace
}  // namespace vt::test
