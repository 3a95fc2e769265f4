// The class data the tools read: every class's facts load and agree with the
// class, and the keys of the tools refuse what would mislead them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <tuple>

#include "classdata/classdata.h"
#include "explore/instance.h"
#include "harness.h"

namespace {

using vt::classdata::Facts;

// A file that cannot be opened gives an empty string and no error, so a wrong path shows up later,
// in what the facts then lack.
std::string read_text(const std::string& file) {
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reading a class's facts keeps its banner off the console and then gives
// the console back to whoever had it: an embedder's sink, not standard error.
TEST(ClassData, ReadingFactsGivesTheConsoleBack) {
    std::vector<std::string> lines;
    // The sink is a plain function with a pointer, so the lambda captures nothing and gets the
    // vector through its first argument.
    vt::host::set_console_sink(
        [](void* c, const char* line) { static_cast<std::vector<std::string>*>(c)->push_back(line); },
        &lines);
    Facts f;
    std::string error;
    EXPECT_TRUE(vt::classdata::read_facts("vt-rossler", vt::host::SearchPath{VT_PLUGIN_DIR}, f, error))
        << error;
    vt::post("after");
    // The sink holds the address of a local vector, so it is taken off before the test returns.
    vt::host::set_console_sink(nullptr, nullptr);
    // One line and no more proves both halves: the banner did not come through while the facts
    // were read, and the sink was back in place for the line posted after.
    EXPECT_EQ(lines, std::vector<std::string>{"after"});
}

TEST(ClassData, EveryClassHasFactsBesideItsPlugin) {
    for (const std::string& name : vt::host::list_classes({VT_PLUGIN_DIR})) {
        Facts f;
        std::string error;
        // Stops the test where the others just note a failure, since the facts of a class that did
        // not load say nothing.
        ASSERT_TRUE(vt::classdata::read_facts(name, vt::host::SearchPath{VT_PLUGIN_DIR}, f, error)) << error;
        EXPECT_FALSE(f.generic) << name;
        EXPECT_FALSE(f.equations.empty()) << name;
        // Either the state is described or the class says why it cannot be.
        EXPECT_NE(f.state.empty(), f.stateless.empty()) << name;
        EXPECT_FALSE(f.gallery.empty()) << name;  // make demo draws it
        EXPECT_TRUE(f.kind_given) << name;        // vt list groups it
        EXPECT_FALSE(f.caption.empty()) << name;  // and says what it shows
    }
}

TEST(ClassData, ReadsTheKeysOfTheTools) {
    Facts f;
    std::string error;
    ASSERT_TRUE(vt::classdata::read_facts("vt-duffing", vt::host::SearchPath{VT_PLUGIN_DIR}, f, error))
        << error;
    ASSERT_TRUE(f.picture.given);
    EXPECT_EQ(f.picture.x, 1);
    EXPECT_EQ(f.picture.y, 0);
    // The count is asserted before the elements are used, here and for the lists below, so that a
    // short list fails the test and does not read past its end.
    ASSERT_EQ(f.state.size(), 2u);
    EXPECT_EQ(f.state[1].outlet, 1);
    EXPECT_EQ(f.state[1].position, 4);
    // No message of its own, but a position: this variable is reached through position 4 of set.
    EXPECT_TRUE(f.state[1].selector.empty());
    ASSERT_TRUE(f.time.given);
    EXPECT_EQ(f.time.selector, "dt");
    EXPECT_EQ(f.time.position, 3);
    // The default is a float widened to a double, about 0.00999999978, and would not equal the
    // double 0.01. The slider below shows the same value as the text 0.01.
    EXPECT_EQ(f.time.value, static_cast<double>(0.01f));
    const vt::classdata::Preset* p = vt::classdata::find_preset(f, "kick");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->messages, std::vector<std::string>{"set 0.25 0.3 1 0.1 0.5 0"});
    // An empty name means the first preset. The addresses are compared, so the result has to be
    // the element in the list itself and not a copy.
    EXPECT_EQ(vt::classdata::find_preset(f, ""), &f.presets.front());
    EXPECT_EQ(vt::classdata::find_preset(f, "none"), nullptr);
    EXPECT_EQ(f.calls, std::vector<std::string>{"cos"});
    ASSERT_EQ(f.sliders.size(), 4u);
    const vt::classdata::Slider& dt = f.sliders[3];
    EXPECT_EQ(dt.name, "dt");
    EXPECT_TRUE(dt.message);
    EXPECT_FALSE(dt.is_int);
    EXPECT_EQ(dt.text, "0.01");
    EXPECT_EQ(dt.position, 3);
    EXPECT_EQ(dt.hi, 3);

    // A parameter that only set carries.
    Facts text;
    ASSERT_TRUE(vt::classdata::read_facts("vt-lyapunov", vt::host::SearchPath{VT_PLUGIN_DIR}, text, error))
        << error;
    EXPECT_FALSE(text.generic);
    ASSERT_EQ(text.sliders.size(), 12u);
    EXPECT_FALSE(text.sliders[0].message);  // a1 is a position of set only
    EXPECT_EQ(text.sliders[11].position, 11);
    EXPECT_TRUE(text.calls.empty());

    // Emptied before it is used again, so that nothing left from vt-duffing can satisfy the checks
    // that follow.
    f = {};
    ASSERT_TRUE(vt::classdata::read_facts("vt-henon-heilles", vt::host::SearchPath{VT_PLUGIN_DIR}, f, error))
        << error;
    ASSERT_EQ(f.live.size(), 2u);
    EXPECT_FALSE(f.still);
    EXPECT_EQ(f.renew_every, 0);
    EXPECT_EQ(f.live[1], "reset");
    EXPECT_TRUE(f.state[2].selector.empty());
    EXPECT_EQ(f.state[2].position, -1);  // x' has no setter
}

// Every outlet's range holds at least 99.9 % of each orbit it was measured
// from (scripts/ranges): 10^6 bangs from the defaults and from each preset,
// leaving out orbits that blow up; a class whose bang does not step sends
// what the inlet numbers of its demonstration give instead.
// The defaults are the class's: a value message sent its default (as a full
// double) and set sent every position's default (where each is a float or
// an int, as atoms carry them) leave a fresh instance's orbit as it was.
TEST(ClassData, DefaultsChangeNothing) {
    constexpr int bangs = 20;
    for (const std::string& name : vt::host::list_classes({VT_PLUGIN_DIR})) {
        Facts f;
        std::string error;
        ASSERT_TRUE(vt::classdata::read_facts(name, vt::host::SearchPath{VT_PLUGIN_DIR}, f, error)) << error;
        // With no default stated there is nothing to send, and the class is passed over.
        if (f.positions.empty() && f.defaults.empty()) continue;
        // Each value's outlet and bits, so that NaN equals NaN.
        const auto orbit = [&](vt::test::Instance& o) {
            // An int is stored as its own value and a double as its bits. Equality is therefore
            // exact, and even 0 and -0 count as different.
            std::vector<std::pair<int, std::uint64_t>> got;
            for (int k = 0; k < bangs; ++k)
                for (const vt::test::Out& out : o.bang())
                    got.push_back({out.outlet, out.is_int ? static_cast<std::uint64_t>(out.i)
                                                          : std::bit_cast<std::uint64_t>(out.f)});
            return got;
        };
        vt::test::Instance fresh(name);
        // Taken once, and this moves the instance 20 bangs on. Afterwards it serves just to look
        // up the class, and the orbits compared with this one come from new instances.
        const auto want = orbit(fresh);
        for (const auto* list : {&f.positions, &f.defaults})
            for (const vt::classdata::SetPosition& p : *list) {
                // A position may have no message of its own name, or one that the class does not
                // bind. It is skipped here and covered by the set message further down.
                vt::Symbol* selector = vt::host::find_symbol(p.name);
                if (!selector || !vt::host::find_message(*vt::host::class_of(fresh.object()), selector))
                    continue;
                // A new instance for each value, so that one default is tested at a time and from
                // the same start as the orbit it is compared with.
                vt::test::Instance o(name);
                ASSERT_TRUE(vt::host::send_value(o.object(), selector, p.value, error))
                    << name << ": " << error;
                // Takes away what the message itself sent, so that the comparison is of the bangs
                // alone.
                o.take();
                EXPECT_EQ(orbit(o), want) << name << ": " << p.name << " " << p.value;
            }
        std::string set = "set";
        // A class with defaults but no positions has no set message to build, so it starts as
        // false and the last part is skipped.
        bool as_atoms = !f.positions.empty();
        for (const vt::classdata::SetPosition& p : f.positions) {
            char text[32];
            // Whole numbers go without a point, as 10, so that they can be read as ints. The rest
            // get 9 significant digits, enough to give a float back exactly: 1.4 held as a float
            // is written 1.39999998 and reads as the same float.
            std::snprintf(text, sizeof text, p.value == std::trunc(p.value) ? "%.0f" : "%.9g", p.value);
            set += std::string(" ") + text;
            // A value such as the double 0.1 is neither whole nor a float. Sent as an atom it
            // would be rounded and change the orbit, so one such position rules out the whole
            // message.
            as_atoms &= p.value == std::trunc(p.value) || static_cast<float>(p.value) == p.value;
        }
        if (!as_atoms) continue;
        vt::test::Instance o(name);
        o.out(set);
        EXPECT_EQ(orbit(o), want) << name << ": " << set;
    }
}

TEST(ClassData, OrbitsStayInTheirOutletRanges) {
    constexpr long steps = 1000000;
    for (const std::string& name : vt::host::list_classes({VT_PLUGIN_DIR})) {
        Facts f;
        std::string error;
        ASSERT_TRUE(vt::classdata::read_facts(name, vt::host::SearchPath{VT_PLUGIN_DIR}, f, error)) << error;
        for (std::size_t j = 0; j < f.outlets.size(); ++j)
            EXPECT_TRUE(f.outlets[j].ranged) << name << " outlet " << j << " has no range";
        vt::host::ClassDef* cls = vt::host::load_class(name, {VT_PLUGIN_DIR}, error);
        ASSERT_NE(cls, nullptr) << error;
        // The inner braces are one empty list of messages, not an empty table: it stands for the
        // orbit from the defaults, and the presets come after it.
        std::vector<std::vector<std::string>> orbits{{}};
        for (const vt::classdata::Preset& p : f.presets) orbits.push_back(p.messages);
        int bounded = 0;
        for (const std::vector<std::string>& messages : orbits) {
            auto o = vt::explore::Instance::make(*cls, {}, messages, error);
            ASSERT_NE(o, nullptr) << name << ": " << error;
            std::vector<long> inside(f.outlets.size(), 0);
            long n = 0;
            bool blown = false;
            // A class whose bang does not step is sent the numbers 0, 1, 2 and so on, at least two
            // of them; the others get a million bangs. The loop ends at the first value that is
            // not finite, and n is then the number of steps done.
            for (; n < (f.still ? std::max(f.count, 2) : steps) && !blown; ++n) {
                if (f.still)
                    ASSERT_TRUE(o->send(std::to_string(n), error)) << error;
                else
                    o->bang();
                for (std::size_t j = 0; j < f.outlets.size(); ++j) {
                    const double v = o->values()[j];
                    blown = blown || !std::isfinite(v);
                    // The comparison adds 1 or 0, and the bounds belong to the range. A NaN counts
                    // as outside, since it fails both comparisons.
                    inside[j] += v >= f.outlets[j].lo && v <= f.outlets[j].hi;
                }
            }
            // An orbit that blew up is not held to the ranges, as it would leave any of them.
            if (blown) continue;
            ++bounded;
            // Over a million steps up to 1000 values may lie outside. For a class that is sent
            // just two numbers the bound is 1.998, so both must be inside.
            for (std::size_t j = 0; j < f.outlets.size(); ++j)
                EXPECT_GE(static_cast<double>(inside[j]), 0.999 * static_cast<double>(n))
                    << name << " outlet " << j << " (" << f.outlets[j].label << ") after "
                    << (messages.empty() ? "creation" : messages.front()) << ": " << inside[j] << " of " << n
                    << " values within " << f.outlets[j].lo << " to " << f.outlets[j].hi;
        }
        // Without this a class whose orbits blow up one and all would pass with no value compared.
        EXPECT_GT(bounded, 0) << name << ": every orbit blows up";
    }
}

// A slider takes its default and its place in set from the class's
// positions, and shows the default as the shortest text a message sends it by.
TEST(ClassData, SlidersTakeTheirDefaultsFromThePositions) {
    struct Case {
        std::string cls, slider, text;
        int position;
    };
    const Case cases[] = {
        {"vt-henon", "a", "1.4", 2},  // 1.4f widened: 1.399999976158142
        {"vt-lorenz", "a", "10", 3},  // a whole number
        {"vt-logistic", "lambda", "3.9", 1},
    };
    for (const Case& c : cases) {
        Facts f;
        std::string error;
        ASSERT_TRUE(vt::classdata::read_facts(c.cls, vt::host::SearchPath{VT_PLUGIN_DIR}, f, error)) << error;
        // Found by its name and not by its place, so that a slider added to the class does not
        // upset the test.
        const vt::classdata::Slider* s = nullptr;
        for (const vt::classdata::Slider& each : f.sliders)
            if (each.name == c.slider) s = &each;
        ASSERT_NE(s, nullptr) << c.cls << " " << c.slider;
        double value = 0;
        // Asks for the default by another way than the slider, so the two answers have to agree: a
        // slider with a value of its own would show here.
        ASSERT_TRUE(vt::classdata::default_of(f, c.slider, value));
        EXPECT_EQ(s->value, value) << c.cls;
        EXPECT_EQ(s->text, c.text) << c.cls;
        EXPECT_EQ(s->position, c.position) << c.cls;
    }
}

// The keys of the tools, for a class registered by hand, whose values its
// class data gives; and what the table of a class says, which its class data
// may not say again.
TEST(ClassData, RefusesWhatWouldMisleadATool) {
    // Facts that are accepted as they stand. Each row puts its lines after them, so a refusal
    // comes from what the row adds, or from how it clashes with what is there, as with a preset
    // given twice.
    const std::string base = read_text(VT_SOURCE_DIR "/tests/fixtures/vt-untabled.facts");
    struct Case {
        std::string extra, error;  // "" for none
    };
    // The first row adds nothing and must pass; if it fails, the base is at fault and the other
    // rows prove little. Rows with no error among the rest mark where a key stops being wrong,
    // such as positions with a default for each name.
    const std::vector<Case> cases = {
        {"", ""},
        {"picture 0 2 0 1 0 1\n", "picture names an outlet that vt-untabled lacks"},
        {"picture 0 1 1 0 0 1\n", "each low below high"},
        {"preset bad | a 1, foo 2\n", "preset bad: vt-untabled: \"foo 2\": no method for \"foo\""},
        {"preset classic | a 1\n", "preset classic is given twice"},
        {"preset two words | a 1\n", "one-word name"},
        {"live a\n", "live : vt-untabled: \"a\": needs a number"},
        {"state 2 x\n", "state names an outlet that vt-untabled lacks"},
        {"state 0 om\n", "binds no float message \"om\""},
        {"time dt 3 0.01\n", "binds no float message \"dt\""},
        {"stateless\n", "stateless needs the reason"},
        {"positions x=1 y=1 a=1.4 b\n", "positions needs NAME=DEFAULT"},
        {"positions x=1 y=one\n", "positions needs NAME=DEFAULT"},
        {"positions x=1 y=1 a=1.4 b=0.3\n", ""},
        {"time x 0 0.01 inlet\n", "\"inlet\" is not clock, nor inlet of a class that binds int and float"},
        {"time x 0 0.01 fast\n", "\"fast\" is not clock"},
        {"positions x=1 y\n", "positions needs NAME=DEFAULT"},
        {"renew 0 reset\n", "renew needs a count of bangs and the message"},
        {"renew 16\n", "renew needs a count of bangs and the message"},
        {"renew 16 frob\n", "renew: vt-untabled: \"frob\": no method for \"frob\""},
        {"gallery\n", "gallery needs the vt plot options"},
        {"slider a 1 1.5 0.01\n", "slider a is given twice"},
        {"slider x 0 2 0.1\n", ""},
        {"slider q 0 2 0.1\n", "slider q has no default"},
        {"slider x 2 3 0.1\n", "its default lies outside its range"},
        {"slider x 1 0 0.1\n", "low below high"},
        {"slider x 0 2 3\n", "a step within them"},
        {"slider x one 2 0.1\n", "slider needs a name, a low and a high bound and a step"},
        {"slider x 1 0 2 0.1 set 0\n", "slider needs a name, a low and a high bound and a step"},
        {"calls sin tanh\n", ""},
        {"calls sin pow\n", "calls names sin, cos, tan, exp, tanh or log, not pow"},
        {"calls\n", "calls needs the functions"},
        {"caption\n", "caption needs the sentence"},
        {"range -2 2\n", "a range goes under the outlet line it belongs to, once"},
        {"outlet z\nrange 1 -1\n", "range needs a low and a high bound"},
        {"outlet z\nrange 0 1 2\n", "range needs a low and a high bound"},
        {[] {
             // Built in place by a lambda that is called at once: 1100 names with a default each,
             // more than the 1024 that a set message may have.
             std::string many = "positions";
             for (int k = 0; k < 1100; ++k) many += " p" + std::to_string(k) + "=0";
             return many + "\n";
         }(),
         "positions names more than 1024 positions of set"},
        {"state 0 set 2000000000\n", "a position from 0 to 1023"},
        {"about " + std::string(70000, 'x') + "\n", "a line longer than 65536 bytes"},
    };
    const std::string tabled = read_text(VT_SOURCE_DIR "/objects/vt-henon/vt-henon.facts");
    // The same method with a class that brings its own table. Positions that vt-untabled may state
    // are refused here even though the values agree, because a second copy could drift away from
    // the table. What the table does not hold, such as an exponent with its source, is still
    // accepted.
    const std::vector<Case> restated = {
        {"", ""},
        {"positions x=1 y=1 a=1.4 b=0.3\n", "positions restates vt-henon's table"},
        {"slider a 1 1.5 0.01\n", "slider restates vt-henon's table"},
        {"state 0 x\n", "state restates vt-henon's table"},
        {"defaults a=1.4\n", "defaults restates vt-henon's table"},
        {"arg a b | the parameters (default 1.4 0.3)\n", "the default comes from vt-henon's table"},
        {"arg a ... b | the parameters\n", ""},
        {"kind bird\n", "kind is map, flow, driven or sequence, not \"bird\""},
        {"exponent 0.42 | a book\n", ""},
        {"exponent 0.42 0.001 | computed here\n", ""},
        {"exponent 0.42\n", "exponent needs its value, an error bar if it has one, and its source"},
        {"exponent 0.42 -1 | a book\n", "exponent needs its value"},
        {"exponent fast | a book\n", "exponent needs its value"},
        {"exponent 0.42 steps 4000000 | a book\n", ""},
        {"exponent 0.42 0.01 steps 4e6 | a book\n", ""},
        {"exponent 0.42 steps 2.5 | a book\n", "steps needs a whole number of steps"},
        {"msg a 1.2 | a, differently := the argument\n", ""},
    };
    // Both lists go through one loop, each with the class it is about and the text its rows are
    // added to.
    for (const auto& [name, text, list] :
         {std::tuple{"vt-untabled", base, cases}, std::tuple{"vt-henon", tabled, restated}})
        for (const Case& c : list) {
            // mkstemp writes the name it chose over the X's, so this must be an array that can be
            // changed, and a new one for every row.
            char file[] = "/tmp/vt-facts-XXXXXX";
            const int fd = mkstemp(file);
            ASSERT_GE(fd, 0);
            const std::string all = text + c.extra;
            // The length is checked because facts cut short could be refused for another reason
            // than the one the row is about. The file is closed before it is read.
            ASSERT_EQ(write(fd, all.data(), all.size()), static_cast<ssize_t>(all.size()));
            close(fd);
            Facts f;
            std::string error;
            // The facts come from the temporary file and the plug-in from the directory, which
            // differs: vt-henon is a real class and vt-untabled a fixture.
            const bool ok = vt::classdata::read_facts(
                name, std::string(name) == "vt-henon" ? VT_PLUGIN_DIR : VT_FIXTURE_DIR, file, f, error);
            // Removed before the results are looked at, so a row that fails leaves no file behind.
            std::remove(file);
            // One comparison for both kinds of row: facts must be accepted exactly when the row
            // names no error. A text that is expected but not given fails here first, and the
            // search below then shows what was said instead.
            EXPECT_EQ(ok, c.error.empty()) << name << ": " << c.extra << error;
            if (!c.error.empty()) {
                EXPECT_NE(error.find(c.error), std::string::npos) << c.extra << error;
            }
        }
}

}  // namespace
