// The flows besides vt-lorenz: vt-lorenz.e, vt-rossler, vt-navier-stokes,
// vt-navier-stokes.e, vt-duffing and vt-henon-heilles.
#include <cmath>
#include <string>
#include <vector>

#include "cases.h"
#include "process.h"

namespace vt::test {
namespace {

// Values sent right to left: the first goes out of the highest outlet, the last out of outlet 0.
std::vector<Out> rtl(std::initializer_list<double> values) {
    std::vector<Out> outs;
    int outlet = static_cast<int>(values.size());
    // The decrement comes before the use, so three values go to outlets 2, 1 and 0, and rtl({z, y,
    // x}) puts x on outlet 0.
    for (double v : values) outs.push_back(F(--outlet, v));
    return outs;
}

// Equal outlet by outlet and bit for bit, a NaN matching a NaN.
bool same(const std::vector<Out>& got, const std::vector<Out>& want) {
    // Without this check the loop could read past the end of want, or miss values that were never
    // sent.
    if (got.size() != want.size()) return false;
    for (std::size_t k = 0; k < got.size(); ++k) {
        const Out &g = got[k], &w = want[k];
        // Elements are compared by position, so the right values sent in the wrong outlet order
        // fail too.
        if (g.outlet != w.outlet || g.is_int != w.is_int) return false;
        // NaN compares unequal to itself, so the vector's own == could not match a script that
        // expects NaN.
        if (!(g.f == w.f || (std::isnan(g.f) && std::isnan(w.f)))) return false;
    }
    return true;
}

const double nan = std::nan("");
// What a script expects from a line that must send nothing.
const std::vector<Out> none;

// ---- the first bangs from the defaults, through vt run -------------------------

struct Defaults {
    const char* cls;
    const char* bangs;  // stdin
    const char* out;    // stdout
};

// Each output line is an outlet and a value, highest outlet first, and the first bang sends the
// start point unchanged. vt-lorenz.e takes Euler steps: y gains 0.01 * 2.69 on the second bang,
// and x moves only on the third, by 0.01 * 10 * 0.0269, to 0.10269. vt-henon-heilles moves its
// velocities first and the positions with the new ones: x' becomes 0.02 * -3 = -0.06, then x is 1
// + 0.02 * -0.06 = 0.9988.
const Defaults defaults[] = {
    {"vt-lorenz.e", "bang\nbang\nbang\n",
     "2 0.1\n1 0.1\n0 0.1\n"
     "2 0.09743\n1 0.1269\n0 0.1\n"
     "2 0.094955519\n1 0.15353357\n0 0.10269\n"},
    {"vt-rossler", "bang\nbang\n",
     "2 1\n1 1\n0 1\n"
     "2 0.955962\n1 1.011912\n0 0.980165\n"},
    {"vt-navier-stokes", "bang\nbang\n",
     "4 1\n3 1\n2 1\n1 1\n0 1\n"
     "4 0.960254\n3 0.941412\n2 1.156126\n1 0.946144\n0 1.059256\n"},
    {"vt-navier-stokes.e", "bang\nbang\nbang\n",
     "4 1\n3 1\n2 1\n1 1\n0 1\n"
     "4 0.96\n3 0.94\n2 1.16\n1 0.94\n0 1.06\n"
     "4 0.920508\n3 0.8828239999999999\n2 1.312252\n1 0.892288\n0 1.118512\n"},
    // t advances before the forcing: the second y is b cos(w dt), not b.
    {"vt-duffing", "bang\nbang\nbang\n",
     "1 0\n0 0\n"
     "1 0\n0 0.29998501204600303\n"
     "1 0.29998501204600303\n0 0.22494376090969942\n"},
    // x' is 0 until the first reset.
    {"vt-henon-heilles", "bang\nbang\n",
     "3 1.399999976158142\n2 0\n1 1\n0 1\n"
     "3 1.379999976158142\n2 -0.06\n1 1.0275999995231628\n0 0.9988\n"},
};

TEST(Flows, FirstBangsFromTheDefaultsThroughVtRun) {
    for (const Defaults& d : defaults) {
        SCOPED_TRACE(d.cls);
        // Run needs its full name here: the test body is a member of a class derived from
        // testing::Test, which has a member function called Run that would be found first.
        const vt::test::Run r = run_vt({"run", d.cls}, d.bangs);
        EXPECT_EQ(r.status, 0) << r.err;
        // The comparison is on text, so a change in the last printed digit, or in how numbers are
        // printed, fails here as well.
        EXPECT_EQ(r.out, d.out);
    }
}

// ---- scripts: each line and what it sends --------------------------------------

struct Step {
    // The text sent to the object, in the same form as a line typed to vt run.
    std::string line;
    std::vector<Out> sent;
};

// One object's life from creation on. The steps share its state, so inserting, removing or moving
// one changes what the later steps must send.
struct Script {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* cls;
    const char* creation;
    std::vector<Step> steps;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Script.
// It makes the parameter show as its name instead of a dump of the struct.
void PrintTo(const Script& s, std::ostream* os) { *os << s.name; }

// In the first script the int 10 means a dt of 0.1: y goes from 0.1 to 0.1 + 0.1 * 2.69 = 0.369.
// Its two number lines send nothing although om is on. In vt-duffing, what leaves outlet 0 on one
// bang leaves outlet 1 on the next. For DuffingSetPositions, the new value on outlet 0 is 1 - 1 -
// 0.25 * 2 + 0.3 * cos(0.5), about -0.2367; the seventh atom is ignored. The NaN script relies on
// same() to match its values.
const Script scripts[] = {
    {"LorenzEInletSetsDtOnlyAndResetRestoresIt",
     "vt-lorenz.e",
     "",
     {{"om 1", none},
      {"10", none},
      {"bang", rtl({0.1, 0.1, 0.1})},
      {"bang", rtl({0.0743, 0.3690000000000001, 0.1})},
      {"0.5", none},
      {"reset", none},
      {"bang", rtl({0.1, 0.1, 0.1})},
      {"bang", rtl({0.09743, 0.1269, 0.1})}}},
    {"LorenzEFixedPoint", "vt-lorenz.e", "0 0 0", {{"bang", rtl({0, 0, 0})}, {"bang", rtl({0, 0, 0})}}},

    {"RosslerCreationArgumentsAreWhatResetRestores",
     "vt-rossler",
     "2 3 4",
     {{"bang", rtl({4, 3, 2})},
      {"x 9", none},
      {"dt 0.5", none},
      {"reset", none},
      {"bang", rtl({4, 3, 2})},
      {"bang", rtl({3.8553521, 3.025676, 1.9306})}}},
    {"RosslerOutputModeSendsThePointHeldThenStepsWithTheNewValue",
     "vt-rossler",
     "",
     {{"om 7", none},
      {"c 4", rtl({1, 1, 1})},
      {"bang", rtl({0.9723228, 1.011912, 0.98008})},
      {"reset", none},
      {"om -1", none},
      {"c 4", none},
      {"bang", rtl({1, 1, 1})}}},
    {"RosslerFloatAtomsAreSinglePrecision",
     "vt-rossler",
     "",
     {{"set 1 1 1 0.2 0.2 5.7", none},
      {"bang", rtl({1, 1, 1})},
      {"bang", rtl({0.9559620018485189, 1.011912000030011, 0.9801649999901653})}}},

    // The Heun slope groups ((-3) a) d; ((a d) (-3)) would send -0.031094999999999998.
    {"NavierStokesFifthSlopeGrouping",
     "vt-navier-stokes",
     "1 2 2 1 0",
     {{"bang", rtl({0, 1, 2, 2, 1})}, {"bang", rtl({-0.031095, 0.951421, 2.033988, 1.890284, 1.134734})}}},
    {"NavierStokesZeroIsAFixedPoint",
     "vt-navier-stokes",
     "",
     {{"set 0 0 0 0 0 0", none}, {"bang", rtl({0, 0, 0, 0, 0})}, {"bang", rtl({0, 0, 0, 0, 0})}}},
    {"NavierStokesOutputModeAndReset",
     "vt-navier-stokes",
     "",
     {{"om 1", none},
      {"d 0", rtl({1, 0, 1, 1, 1})},
      {"bang", rtl({0.9902029999999999, -0.009799, 1.157442, 0.945448, 1.02141})},
      {"reset", none},
      {"bang", rtl({1, 1, 1, 1, 1})}}},
    // The Euler slope groups (a d) (-3); ((-3) a) d would send 0.17289.
    {"NavierStokesEFifthSlopeGrouping",
     "vt-navier-stokes.e",
     "-1 0 0 3 0 0",
     {{"bang", rtl({0, 3, 0, 0, -1})},
      {"bang", rtl({0.09, 2.85, 0, 0, -0.98})},
      {"bang", rtl({0.17289000000000002, 2.7083820000000003, 0, 0, -0.95014})}}},
    {"NavierStokesEOutputModeAndReset",
     "vt-navier-stokes.e",
     "",
     {{"om 1", none},
      {"d 0", rtl({1, 0, 1, 1, 1})},
      {"bang", rtl({0.99, -0.01, 1.16, 0.94, 1.02})},
      {"reset", none},
      {"bang", rtl({1, 1, 1, 1, 1})}}},

    // reset restarts t at 0 and restores dt, so the forcing repeats.
    {"DuffingResetRestartsTheForcingTime",
     "vt-duffing",
     "",
     {{"bang", rtl({0, 0})},
      {"bang", rtl({0, 0.29998501204600303})},
      {"dt 0.05", none},
      {"bang", rtl({0.29998501204600303, 0.22494376090969942})},
      {"reset", none},
      {"bang", rtl({0, 0})},
      {"bang", rtl({0, 0.29998501204600303})},
      {"bang", rtl({0.29998501204600303, 0.22494376090969942})}}},
    // set leaves t: after two steps the forcing goes on at t = 2 dt.
    {"DuffingSetLeavesTheForcingTime",
     "vt-duffing",
     "",
     {{"bang", rtl({0, 0})},
      {"bang", rtl({0, 0.29998501204600303})},
      {"set 0.25 0.3 1 0.01 0 0", none},
      {"bang", rtl({0, 0})},
      {"bang", rtl({0, 0.2998650220462953})},
      {"bang", rtl({0.2998650220462953, 0.224793788408839})}}},
    {"DuffingSetPositions",
     "vt-duffing",
     "",
     {{"set 0.25 0.3 1 0.5 1 2 7", none}, {"bang", rtl({1, 2})}, {"bang", rtl({2, -0.23672522097128879})}}},
    {"DuffingOutputMode",
     "vt-duffing",
     "",
     {{"bang", rtl({0, 0})},
      {"bang", rtl({0, 0.29998501204600303})},
      {"om 1", none},
      {"w 2", rtl({0.29998501204600303, 0.22494376090969942})},
      {"bang", rtl({0.22494376090969942, 0.5162132922681503})},
      {"reset", none},
      {"set 0 0 0 0 0 0", none}}},

    // e is read only through init_e: the value sent with "e" has no effect.
    {"HenonHeillesResetDerivesXPrime",
     "vt-henon-heilles",
     "",
     {{"set 0 0 0.1 0.125", none},
      {"e 100", none},
      {"reset", none},
      {"bang", rtl({0.10000000149011612, 0.48989794825246696, 0, 0})},
      {"bang", rtl({0.10000000149011612, 0.48989794825246696, 0.0020000000298023225, 0.00979795896504934})}}},
    // r = 2e - y^2 + (4/3) y^3 - y'^2; with 2/3 x' would be 0.9073771724235242.
    {"HenonHeillesXPrimeTakesFourThirdsAndNotX",
     "vt-henon-heilles",
     "5 0.5 0.1 0.5",
     {{"reset", none},
      {"bang", rtl({0.10000000149011612, 0.9521904569825531, 0.5, 5})},
      {"set -3", none},
      {"reset", none},
      {"bang", rtl({0.10000000149011612, 0.9521904569825531, 0.5, -3})}}},
    // From the defaults the radicand is negative: x' is NaN, then x, then all.
    {"HenonHeillesNegativeRadicandGivesNaN",
     "vt-henon-heilles",
     "",
     {{"reset", none},
      {"bang", rtl({1.399999976158142, nan, 1, 1})},
      {"bang", rtl({1.379999976158142, nan, 1.0275999995231628, nan})},
      {"bang", rtl({nan, nan, nan, nan})}}},
    {"HenonHeillesOutputModeAndZeroStep",
     "vt-henon-heilles",
     "",
     {{"om 1", none},
      {"y' 0.5", rtl({0.5, 0, 1, 1})},
      {"dt 0", rtl({0.48, -0.06, 1.0096, 0.9988})},
      {"bang", rtl({0.48, -0.06, 1.0096, 0.9988})},
      {"set 1 1 1.4", none}}},
};

class FlowScript : public ::testing::TestWithParam<Script> {};

// Plays a script line by line on one fresh object and compares what each line sends. A mismatch
// doesn't stop the run, so one wrong step can make the later ones fail too; read the first failure
// first.
TEST_P(FlowScript, SendsWhatEachLineShouldSend) {
    const Script& s = GetParam();
    Instance o(s.cls, s.creation);
    for (const Step& step : s.steps) {
        const std::vector<Out> got = o.out(step.line);
        // EXPECT_TRUE reports only false, so the message has to print both lists itself.
        EXPECT_TRUE(same(got, step.sent))
            << s.cls << ": " << step.line << "\n  sent     " << ::testing::PrintToString(got)
            << "\n  expected " << ::testing::PrintToString(step.sent);
    }
}

// Names each test after its script, for example
// Flows/FlowScript.SendsWhatEachLineShouldSend/LorenzEFixedPoint, so a filter can pick one and
// reordering the table renames nothing.
INSTANTIATE_TEST_SUITE_P(Flows, FlowScript, ::testing::ValuesIn(scripts),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- what each class binds, and what it refuses ------------------------------------

struct Refused {
    const char* cls;
    const char* line;
};

// No int or float handler, and no message for e (navier-stokes), x, y or t
// (duffing) or x' (henon-heilles).
const Refused refused[] = {
    {"vt-rossler", "7"},       {"vt-rossler", "0.5"},         {"vt-navier-stokes", "e 1"},
    {"vt-navier-stokes", "7"}, {"vt-navier-stokes.e", "e 1"}, {"vt-navier-stokes.e", "0.5"},
    {"vt-duffing", "3"},       {"vt-duffing", "x 1"},         {"vt-duffing", "y 1"},
    {"vt-duffing", "t 1"},     {"vt-henon-heilles", "5"},     {"vt-henon-heilles", "x' 1"},
};

// A new object serves each line, so no entry depends on the one before. The line must be turned
// down and must also leave no output behind.
TEST(Flows, UnboundInputIsRefused) {
    for (const Refused& r : refused) {
        Instance o(r.cls);
        EXPECT_FALSE(o.send(r.line)) << r.cls << ": " << r.line;
        EXPECT_EQ(o.take(), none) << r.cls << ": " << r.line;
    }
}

// Shared by vt-lorenz and vt-lorenz.e, so a binding added to one of them alone fails the other's
// registration test.
const char* const lorenz_bindings =
    "bang, set 8, reset 8, dt 6, a 6, r 6, c 6, x 6, y 6, z 6, int, float, om 5, assist 9";
// Unlike the Lorenz list this has no int or float, which agrees with the refusal of 7 and 0.5 in
// the table above. It has no e either.
const char* const navier_stokes_bindings =
    "bang, set 8, reset 8, dt 6, a 6, r 6, c 6, b 6, d 6, om 5, assist 9";

// Adds these classes to the same Registers suite that the Collatz instantiation uses, under a
// prefix of their own. The last entry also fills the trailing fields that the others leave at
// their defaults.
INSTANTIATE_TEST_SUITE_P(
    Flows, Registers,
    testing::Values(Registration{"vt-lorenz", lorenz_bindings}, Registration{"vt-lorenz.e", lorenz_bindings},
                    Registration{"vt-rossler",
                                 "bang, set 8, reset 8, dt 6, a 6, b 6, c 6, x 6, y 6, z 6, om 5, assist 9"},
                    Registration{"vt-navier-stokes", navier_stokes_bindings},
                    Registration{"vt-navier-stokes.e", navier_stokes_bindings},
                    Registration{"vt-duffing", "bang, set 8, reset 8, a 2, b 2, w 2, dt 2, om 5, assist 9"},
                    Registration{"vt-henon-heilles",
                                 "bang, reset 8, set 8, x 6, y 6, y' 6, e 6, dt 6, om 5, assist 9",
                                 {LIST},
                                 false,
                                 "vt-henon_heilles"}),
    class_name<Registration>);

// ---- banners and help texts ----------------------------------------------------------

const std::string lorenz_outlet = "  l o r e n t z   e         c            h              o";
// The high bytes are single raw bytes, not UTF-8. A hex escape swallows every hex digit after it,
// so text that begins with 0-9 or a-f can't follow one directly in the same literal.
const std::string ping_inlet = "ping, (int), (float), \xB7, \xB6\xAA";

struct Help {
    const char* cls;
    long message;
    long index;
    std::string text;  // empty: nothing written
};

// The entries copy ping_inlet and lorenz_outlet while the program starts, and objects in one
// source file are built in order of definition, so both strings must stay above this table.
// vt-navier-stokes sends on five outlets, but only 0 to 2 have a text here; 3 and 4 give an empty
// one.
const Help helps[] = {
    {"vt-rossler", ASSIST_INLET, 3, "bang, (int), (float), \xB7, \xB6\xAA"},
    {"vt-rossler", ASSIST_OUTLET, 0, "(float) x  rossler   e         c            h              o"},
    {"vt-rossler", ASSIST_OUTLET, 2, "(float) z  rossler   e         c            h              o"},
    {"vt-rossler", ASSIST_OUTLET, 3, ""},
    {"vt-navier-stokes", ASSIST_INLET, 0, ping_inlet},
    {"vt-navier-stokes", ASSIST_OUTLET, 1, "(float) y" + lorenz_outlet},
    {"vt-navier-stokes", ASSIST_OUTLET, 3, ""},
    {"vt-navier-stokes", ASSIST_OUTLET, 4, ""},
    {"vt-navier-stokes.e", ASSIST_INLET, 1, ping_inlet},
    {"vt-navier-stokes.e", ASSIST_OUTLET, 0, "(float) x" + lorenz_outlet},
    {"vt-navier-stokes.e", ASSIST_OUTLET, 2, "(float) z" + lorenz_outlet},
    {"vt-navier-stokes.e", ASSIST_OUTLET, 3, ""},
    {"vt-navier-stokes.e", ASSIST_OUTLET, 4, ""},
    {"vt-navier-stokes.e", ASSIST_OUTLET, 5, ""},
    {"vt-duffing", ASSIST_INLET, 0, "echo e   c  h   o"},
    {"vt-duffing", ASSIST_OUTLET, 0, "(float) x de duffing     e         c            h              o"},
    {"vt-duffing", ASSIST_OUTLET, 1,
     "(float) y  de duffing     e             c                h                   o"},
    {"vt-duffing", ASSIST_OUTLET, 2, ""},
    {"vt-henon-heilles", ASSIST_INLET, 2, "echo e   c  h   o"},
    {"vt-henon-heilles", ASSIST_OUTLET, 0,
     "(float) x  henon_heilles     e         c            h              o"},
    {"vt-henon-heilles", ASSIST_OUTLET, 1,
     "(float) y  henon_heilles     e            c                h                   o"},
    {"vt-henon-heilles", ASSIST_OUTLET, 2,
     "(float) x' henon_heilles     e           c                h                   o"},
    {"vt-henon-heilles", ASSIST_OUTLET, 3,
     "(float) y' henon_heilles     e        c                h                   o"},
    {"vt-henon-heilles", ASSIST_OUTLET, 4, ""},
};

TEST(Flows, HelpTexts) {
    // The two length checks guard the shared strings themselves: 22 plain characters, one high
    // byte, a comma and a blank, and two more high bytes make 27. A blank lost in an edit is hard
    // to see in the literal.
    EXPECT_EQ(ping_inlet.size(), 27u);
    EXPECT_EQ(("(float) x" + lorenz_outlet).size(), 66u);
    for (const Help& h : helps) {
        Instance o(h.cls);
        EXPECT_EQ(o.help(h.message, h.index), h.text) << h.cls << " " << h.message << "/" << h.index;
    }
}

TEST(Flows, LorenzETextsAreThoseOfLorenz) {
    Instance heun("vt-lorenz"), euler("vt-lorenz.e");
    // Index 3 is one past the last outlet, so the texts for an index out of range are compared as
    // well.
    for (long index = 0; index <= 3; ++index) {
        EXPECT_EQ(euler.help(ASSIST_INLET, index), heun.help(ASSIST_INLET, index));
        EXPECT_EQ(euler.help(ASSIST_OUTLET, index), heun.help(ASSIST_OUTLET, index));
    }
    // The loop would pass if both classes were wrong in the same way; this ties one text to a
    // literal.
    EXPECT_EQ(euler.help(ASSIST_OUTLET, 1), "(float) y" + lorenz_outlet);
}

// ---- the shared-source pairs are separate plug-ins --------------------------------

// Both plug-ins of a pair are loaded into one process; each keeps its own
// step and its own class.
struct Pair {
    const char* heun;
    const char* euler;
    // What the second bang sends, the earliest point at which the two step methods differ: x is
    // 0.101345 after a Heun step and still 0.1 after an Euler step.
    std::vector<Out> heun_second, euler_second;
};

TEST(Flows, SharedSourcePairsStaySeparatePlugins) {
    const Pair pairs[] = {
        {"vt-lorenz", "vt-lorenz.e", rtl({0.09747775950000001, 0.12676678500000002, 0.101345}),
         rtl({0.09743, 0.1269, 0.1})},
        {"vt-navier-stokes", "vt-navier-stokes.e", rtl({0.960254, 0.941412, 1.156126, 0.946144, 1.059256}),
         rtl({0.96, 0.94, 1.16, 0.94, 1.06})},
    };
    for (const Pair& p : pairs) {
        // Both objects are alive at once, so a step function or class shared by the two plug-ins
        // would show in the checks below.
        Instance heun(p.heun), euler(p.euler);
        EXPECT_NE(host::class_of(heun.object()), host::class_of(euler.object()));
        EXPECT_NE(host::class_of(heun.object())->file, host::class_of(euler.object())->file);
        // These bangs send the start point, which is the same for both, so their output is
        // dropped. The second round runs in the opposite order, with each object stepping between
        // the other's bangs.
        heun.bang();
        euler.bang();
        EXPECT_EQ(euler.bang(), p.euler_second) << p.euler;
        EXPECT_EQ(heun.bang(), p.heun_second) << p.heun;
    }
}

}  // namespace
}  // namespace vt::test
