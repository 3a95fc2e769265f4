// The rules every object shares, shown on the first objects: set, reset, om,
// output order, help texts and the banner.
#include "harness.h"

namespace vt::test {
namespace {

// vt-lorenz's set positions: x y z a r c dt. "probe" reads the state back by
// zeroing dt (the point then stays put) and banging.
std::vector<double> lorenz_state(Instance& o) {
    std::vector<double> xyz = floats(o.bang());
    return {xyz[2], xyz[1], xyz[0]};
}

TEST(SetRule, IntFloatAndSymbolAtomsByPosition) {
    Instance o("vt-lorenz");
    o.out("set 3 0.1 foo 1 2 3 0");
    EXPECT_EQ(lorenz_state(o), (std::vector<double>{3.0, 0.10000000149011612, 0.1}));
    // A symbol puts the value back to its init copy, undoing a value message.
    o.out("set 5 6 7 1 2 3 0");
    o.out("y 99");
    o.out("set foo foo");
    EXPECT_EQ(lorenz_state(o), (std::vector<double>{5.0, 6.0, 7.0}));
}

TEST(SetRule, FewerAtomsKeepTheRestMoreAreIgnored) {
    Instance o("vt-lorenz", "1 2 3 10 28 2.67 0");
    o.out("set 4");
    EXPECT_EQ(lorenz_state(o), (std::vector<double>{4.0, 2.0, 3.0}));
    o.out("set 7 8 9 10 28 2.67 0 55 66 77");
    EXPECT_EQ(lorenz_state(o), (std::vector<double>{7.0, 8.0, 9.0}));
    // An empty set changes nothing.
    o.out("x 1");
    o.out("set");
    EXPECT_EQ(lorenz_state(o), (std::vector<double>{1.0, 8.0, 9.0}));
}

TEST(SetRule, SetAndResetNeverOutputEvenWithOmOn) {
    Instance o("vt-henon");
    EXPECT_TRUE(o.out("om 1").empty());
    EXPECT_TRUE(o.out("set 0.5 0.2").empty());
    EXPECT_TRUE(o.out("reset").empty());
    EXPECT_TRUE(o.out("reset 1 2 3").empty());
}

TEST(Reset, ReturnsToTheLastSetNotToTheDefaults) {
    Instance o("vt-henon", "0.5 0.2");
    o.bang();
    o.bang();
    o.out("a 1.3");
    o.out("reset");
    EXPECT_EQ(o.bang(), (std::vector<Out>{F(1, 0.20000000298023224), F(0, 0.5)}));
    o.out("set 1 0 2 1");
    o.bang();
    o.out("reset");
    // a = 2 and b = 1 came back too: (1, 0) -> (0 + 1 - 2, 1).
    o.bang();
    EXPECT_EQ(o.bang(), (std::vector<Out>{F(1, 1.0), F(0, -1.0)}));
}

TEST(OutputMode, OnExactlyForPositiveArguments) {
    struct Case {
        const char* om;
        bool on;
    } cases[] = {{"om 2", true}, {"om 1", true}, {"om 0", false}, {"om -1", false}, {"om", false}};
    for (const Case& c : cases) {
        Instance o("vt-lorenz");
        o.out("om 1");
        EXPECT_TRUE(o.out(c.om).empty()) << c.om;
        EXPECT_EQ(o.out("x 5").size(), c.on ? 3u : 0u) << c.om;
    }
}

TEST(OutputMode, AValueMessageOutputsTheNewValueThenSteps) {
    Instance o("vt-henon");
    o.out("om 1");
    // The point before the step, with the new a in place; the step uses a = 1.3.
    EXPECT_EQ(o.out("a 1.3"), (std::vector<Out>{F(1, 1.0), F(0, 1.0)}));
    EXPECT_EQ(o.bang(), (std::vector<Out>{F(1, 0.30000001192092896), F(0, 2.0 - static_cast<double>(1.3f))}));
}

TEST(HelpTexts, ByteForByteIncludingHighBytes) {
    Instance o("vt-lorenz");
    const std::string inlet = std::string("bang, (int), (float), ") + '\xB7' + ", " + '\xB6' + '\xAA';
    EXPECT_EQ(inlet.size(), 27u);
    for (long index : {0L, 1L, 5L, -1L}) EXPECT_EQ(o.help(ASSIST_INLET, index), inlet);
    const char* names = "xyz";
    for (int k = 0; k < 3; ++k) {
        std::string text = std::string("(float) ") + names[k] + "  l o r e n t z" + std::string(3, ' ') +
                           "e" + std::string(9, ' ') + "c" + std::string(12, ' ') + "h" +
                           std::string(14, ' ') + "o";
        EXPECT_EQ(text.size(), 66u);
        EXPECT_EQ(o.help(ASSIST_OUTLET, k), text);
    }
    for (long index : {-1L, 3L, 16L}) EXPECT_EQ(o.help(ASSIST_OUTLET, index), "");
}

}  // namespace
}  // namespace vt::test
