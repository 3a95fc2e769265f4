// vt-baker and vt-torus.
#include <cmath>
#include <limits>

#include "cases.h"

namespace vt::test {
namespace {

INSTANTIATE_TEST_SUITE_P(
    BakerTorus, Registers,
    testing::Values(Registration{"vt-baker",
                                 "bang, set 8, reset 8, seed 2, fold 2, cut 2, fold_cut 1, om 1, assist 9"},
                    Registration{"vt-torus", "bang, reset 8, set 8, cr 6, x 6, y 6, om 5, assist 9"}),
    class_name<Registration>);

INSTANTIATE_TEST_SUITE_P(BakerTorus, Helps,
                         testing::Values(Help{"vt-baker",
                                              "echo e   c  h   o",
                                              {"(float) baker     e         c            h              o"}},
                                         Help{
                                             "vt-torus",
                                             "bang, (int), (float)",
                                             {"(float) x torus    e         c            h              o",
                                              "(float) y torus    e         c            h              o"}}),
                         class_name<Help>);

std::vector<Out> baker(std::initializer_list<double> values) {
    std::vector<Out> v;
    for (double x : values) v.push_back(F(0, x));
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    BakerTorus, Scripts,
    testing::Values(
        // x = 0.5 exactly: fold doubles it to 1, cut cuts it to 0.
        Script{"BakerHalfFolds", "vt-baker", "", {"seed 0.5", "bang", "bang", "bang"}, baker({0.5, 1, 0})},
        Script{"BakerHalfCuts", "vt-baker", "", {"seed 0.5", "fold_cut 1", "bang", "bang"}, baker({0.5, 0})},
        // fold and cut reduce their seed modulo 1 keeping its sign; seed does not reduce.
        Script{
            "BakerFoldReducesTheSeed", "vt-baker", "", {"fold 1.875", "bang", "bang"}, baker({0.875, 0.25})},
        Script{"BakerNegativeSeedDoublesAway",
               "vt-baker",
               "",
               {"fold -0.3", "bang", "bang", "bang"},
               baker({-0.30000001192092896, -0.6000000238418579, -1.2000000476837158})},
        Script{"BakerSeedIsNotReduced",
               "vt-baker",
               "",
               {"seed 1.25", "bang", "bang", "bang", "bang"},
               baker({1.25, -0.5, -1, -2})},
        // set reads position 1 before position 0: an int sets the mode, a float the seed.
        Script{"BakerSetIntThenFloat",
               "vt-baker",
               "",
               {"set 1 0.3", "bang", "bang", "bang"},
               baker({0.30000001192092896, 0.6000000238418579, 0.20000004768371582})},
        Script{"BakerSetTwoFloatsFirstWins",
               "vt-baker",
               "",
               {"set 0.3 0.6", "bang"},
               baker({0.30000001192092896})},
        Script{"BakerSetTwoIntsFirstWins",
               "vt-baker",
               "",
               {"set 0 1", "seed 0.875", "bang", "bang"},
               baker({0.875, 0.25})},
        // The mode is the int's low 8 bits through set, its sign through fold_cut.
        Script{"BakerSetModeLowBits256",
               "vt-baker",
               "",
               {"fold_cut 1", "set 256", "seed 0.875", "bang", "bang"},
               baker({0.875, 0.25})},
        Script{"BakerSetModeLowBitsMinus1",
               "vt-baker",
               "",
               {"set -1", "seed 0.875", "bang", "bang"},
               baker({0.875, 0.75})},
        Script{"BakerFoldCutMinus1Folds",
               "vt-baker",
               "",
               {"cut 0.875", "fold_cut -1", "bang", "bang"},
               baker({0.875, 0.25})},
        // An int in set also returns x to the seed; reset keeps the mode.
        Script{"BakerSetIntRestoresX",
               "vt-baker",
               "",
               {"bang", "set 0", "bang"},
               baker({0.8500000238418579, 0.8500000238418579})},
        Script{"BakerResetKeepsTheMode",
               "vt-baker",
               "",
               {"cut 0.875", "bang", "bang", "reset", "bang", "bang"},
               baker({0.875, 0.75, 0.875, 0.75})},
        // With om on, seed, fold, cut and fold_cut output and step; set and reset do not.
        Script{"BakerOutputMode",
               "vt-baker",
               "",
               {"om 1", "fold 1.875", "cut 0.875", "seed 1.25", "fold_cut 0", "set 0.5", "reset", "om 0",
                "bang"},
               baker({0.875, 0.875, 1.25, 1.5, 0.5})},
        Script{"BakerCreationArguments", "vt-baker", "0.875 1", {"bang", "bang"}, baker({0.875, 0.75})},

        // From the defaults: y out of the right outlet (1) first, then x out of the left (0).
        Script{"TorusFromTheDefaults",
               "vt-torus",
               "",
               {"bang"},
               {F(1, 1.2000000476837158), F(0, 0.7770000100135803)}},
        Script{"TorusThirdPoint",
               "vt-torus",
               "",
               {"bang", "bang", "bang"},
               {F(1, 1.2), F(0, 0.777), F(1, 1.9770001), F(0, 1.9513693), F(1, 3.9283693), F(0, 3.1088398)},
               5e-8},
        // The modulus is 2 pi in single precision, 6.2831854820251465; the remainder keeps the sign.
        Script{"TorusSinglePrecisionModulus",
               "vt-torus",
               "",
               {"set 4 4 0", "bang", "bang"},
               {F(1, 4.0), F(0, 4.0), F(1, 8 - 6.2831854820251465), F(0, 4.0)}},
        Script{"TorusRemainderKeepsTheSign",
               "vt-torus",
               "",
               {"set -4 -4 0", "bang", "bang"},
               {F(1, -4.0), F(0, -4.0), F(1, 6.2831854820251465 - 8), F(0, -4.0)}},
        Script{"TorusNegativeSums",
               "vt-torus",
               "",
               {"set -1 -1", "bang", "bang"},
               {F(1, -1.0), F(0, -1.0), F(1, -2.0), F(0, -2.0602534)},
               5e-8},
        // With om on, cr outputs the point held, then steps with the new cr.
        Script{"TorusValueMessageInOutputMode",
               "vt-torus",
               "",
               {"om 1", "cr 0", "om 0", "bang"},
               {F(1, 1.2000000476837158), F(0, 0.7770000100135803), F(1, double(0.777f) + double(1.2f)),
                F(0, 0.7770000100135803)}}),
    row_name<Script>);

INSTANTIATE_TEST_SUITE_P(
    BakerTorus, Equivalent,
    testing::Values(
        Equivalence{"BakerCut", "vt-baker", "0.3 1", {"cut 0.3"}, {"bang", "bang", "bang", "reset", "bang"}},
        Equivalence{
            "Torus", "vt-torus", "0.5 0.25 2", {"x 0.5", "y 0.25", "cr 2"}, {"bang", "bang", "bang"}}),
    row_name<Equivalence>);

// Orbits of the default seed: every step drops one bit, so they reach 0 and stay.
struct Orbit {
    const char* name;
    std::vector<std::string> lines;
    std::vector<double> head;
    int one_at;  // 1-based index of the output 1, or 0
    int zero_from;
};
class BakerOrbit : public testing::TestWithParam<Orbit> {};
void PrintTo(const Orbit& r, std::ostream* os) { *os << r.name; }

TEST_P(BakerOrbit, ReachesZeroAndStays) {
    const Orbit& r = GetParam();
    Instance o("vt-baker");
    for (const std::string& line : r.lines) o.out(line);
    std::vector<double> sent;
    for (int k = 0; k < 40; ++k) sent.push_back(floats(o.bang()).at(0));
    EXPECT_EQ(std::vector<double>(sent.begin(), sent.begin() + r.head.size()), r.head);
    if (r.one_at) {
        EXPECT_EQ(sent[r.one_at - 1], 1.0);
    }
    EXPECT_NE(sent[r.zero_from - 2], 0.0);
    for (int k = r.zero_from - 1; k < 40; ++k) EXPECT_EQ(sent[k], 0.0) << "output " << k + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Baker, BakerOrbit,
    testing::Values(
        Orbit{"Fold",
              {},
              {0.8500000238418579, 0.2999999523162842, 0.5999999046325684, 0.8000001907348633},
              24,
              25},
        Orbit{"CutByMessage",
              {"cut 0.85"},
              {0.8500000238418579, 0.7000000476837158, 0.40000009536743164},
              0,
              24},
        Orbit{"CutBySet", {"set 1"}, {0.8500000238418579, 0.7000000476837158, 0.40000009536743164}, 0, 24}),
    row_name<Orbit>);

// A NaN seed stays NaN in either mode until a new seed comes.
TEST(Baker, NanSeedStaysUntilANewSeed) {
    for (const char* mode : {"fold_cut 0", "fold_cut 1"}) {
        Instance o("vt-baker");
        o.out(mode);
        Atom nan;
        atom_set_float(&nan, std::numeric_limits<float>::quiet_NaN());
        std::string error;
        ASSERT_TRUE(host::send_message(o.object(), host::intern("seed"), &nan, 1, error)) << error;
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isnan(floats(o.bang()).at(0))) << mode;
        o.out("reset");
        EXPECT_TRUE(std::isnan(floats(o.bang()).at(0))) << mode;
        o.out("seed 0.25");
        EXPECT_EQ(o.bang(), baker({0.25})) << mode;
    }
}

}  // namespace
}  // namespace vt::test
