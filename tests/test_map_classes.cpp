// What the map classes register and show: handlers in order with their codes,
// outlets and help texts.

#include "frame/frame.h"
#include "cases.h"

namespace vt::test {
namespace {

// One row feeds two suites: MapClass reads the inlet text and the outlets, while registrations()
// takes the name and the bindings. The length of outlets doubles as the expected outlet count, so
// a new outlet needs a new help text here.
struct ClassCase {
    const char* name;
    const char* bindings;
    const char* inlet;
    std::vector<std::string> outlets;  // help text by outlet index
};

// The text fixes the order of the handlers as well as their codes. vt-logistic1 spells out its own
// list because its gamma sits between lambda and seed.
const char* const one_d = "bang, reset 8, set 8, int, float, lambda 6, seed 6, om 5, assist 9";
const char* const echo_x = "(float) x     e         c            h              o";
const char* const echo_y = "(float) y       e             c                h                   o";

const ClassCase classes[] = {
    {"vt-logistic",
     one_d,
     "bang, (int), (float)",
     {"(float) l o j i s t i c    e         c            h              o"}},
    {"vt-logistic1",
     "bang, reset 8, set 8, int, float, lambda 6, gamma 6, seed 6, om 5, assist 9",
     "bang, (int), (float)",
     {"(float) l o j i s t i c    e         c            h              o"}},
    {"vt-verhulst",
     one_d,
     "bang, (int), (float)",
     {"(float) verhulst    e         c            h              o"}},
    {"vt-stein", one_d, "bang, (int), (float)", {"(float) stein    e         c            h              o"}},
    {"vt-stein1",
     one_d,
     "bang, (int), (float)",
     {"(float) stein1    e         c            h              o"}},
    {"vt-henon",
     "bang, set 8, reset 8, a 2, b 2, x 2, y 2, om 1, assist 9",
     "echo e   c  h   o",
     {echo_x, echo_y}},
    {"vt-henon-phase",
     "bang, set 8, reset 8, a 2, b 2, x 2, y 2, dt 2, om 1, assist 9",
     "echo e   c  h   o",
     {echo_x, echo_y}},
    {"vt-henonf",
     "bang, set 8, reset 8, a 2, b 2, x 2, y 2, dt 2, om 5, assist 9",
     "echo e   c  h   o",
     {echo_x, echo_y}},
    {"vt-ikeda",
     "bang, set 8, reset 8, x 6, y 6, a 6, b 6, c 6, p 6, om 5, assist 9",
     "bang, set, ",
     {"(float) x  ikeda   e         c            h              o",
      "(float) y  ikeda   e         c            h              o"}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClassCase. Failures then show the class name instead of the raw bytes of the row.
void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.name; }

class MapClass : public ::testing::TestWithParam<ClassCase> {};

TEST_P(MapClass, HasFloatOutletsWithTheirHelpTexts) {
    const ClassCase& c = GetParam();
    Instance o(c.name);
    const int n = static_cast<int>(c.outlets.size());
    // A wrong count ends the test here, before the loop asks about outlets that do not exist.
    ASSERT_EQ(host::outlet_count(o.object()), n);
    for (int k = 0; k < n; ++k) {
        EXPECT_FALSE(host::outlet_is_int(o.object(), k));
        EXPECT_EQ(o.help(ASSIST_OUTLET, k), c.outlets[k]) << "outlet " << k;
    }
    // One past the last outlet and -1 both give an empty text, whereas the inlet text is the same
    // for index 0 and for index 3.
    EXPECT_EQ(o.help(ASSIST_OUTLET, n), "");
    EXPECT_EQ(o.help(ASSIST_OUTLET, -1), "");
    EXPECT_EQ(o.help(ASSIST_INLET, 0), c.inlet);
    EXPECT_EQ(o.help(ASSIST_INLET, 3), c.inlet);
}

std::string case_name(const ::testing::TestParamInfo<ClassCase>& info) {
    std::string s = info.param.name;
    // GoogleTest accepts only letters, digits and underscores in a parameter name, so
    // vt-henon-phase becomes vt_henon_phase.
    for (char& ch : s)
        if (ch == '-') ch = '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(Maps, MapClass, ::testing::ValuesIn(classes), case_name);

// Built from the same table, so a class added there is checked for its registration too.
std::vector<Registration> registrations() {
    std::vector<Registration> rows;
    for (const ClassCase& c : classes) rows.push_back({c.name, c.bindings});
    return rows;
}
INSTANTIATE_TEST_SUITE_P(Maps, Registers, ::testing::ValuesIn(registrations()), class_name<Registration>);

}  // namespace
}  // namespace vt::test
