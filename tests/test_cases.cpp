/*
 * Drives plug-in classes from table rows: a parameterized test takes its row from GetParam, loads
 * or instantiates the class named there and compares the answers with the row. run feeds message
 * lines to one instance and joins what it sends into one list in order, so Scripts and Equivalent
 * compare whole sequences and state carries over from line to line.
 */
#include "cases.h"
#include "host/classdef.h"

#include <cmath>

namespace vt::test {
// vt-henon becomes vt_henon; two names that differ just in punctuation, such as a-b and a.b, give
// the same result.
std::string identifier(std::string s) {
    for (char& c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return s;
}

namespace {

std::vector<Out> run(Instance& o, const std::vector<std::string>& lines) {
    std::vector<Out> sent;
    for (const std::string& line : lines)
        for (const Out& v : o.out(line)) sent.push_back(v);
    return sent;
}

}  // namespace

TEST_P(Registers, BindsInOrderAndPostsItsBanner) {
    const Registration& r = GetParam();
    const host::ClassDef& cls = load(r.cls);
    EXPECT_EQ(bindings(r.cls), r.bindings);
    EXPECT_EQ(cls.creation_codes, r.creation);
    EXPECT_EQ(host::record(cls).free != nullptr, r.frees);
    ASSERT_EQ(cls.load_posts.size(), 1u);
    EXPECT_TRUE(banner_form(cls.load_posts[0], r.banner ? r.banner : r.cls)) << cls.load_posts[0];
}

TEST_P(Helps, AreWrittenByteForByte) {
    const Help& h = GetParam();
    Instance o(h.cls);
    EXPECT_EQ(o.help(ASSIST_INLET, 0), h.inlet);
    EXPECT_EQ(o.help(ASSIST_INLET, 3), h.inlet);
    for (std::size_t k = 0; k < h.outlets.size(); ++k)
        EXPECT_EQ(o.help(ASSIST_OUTLET, static_cast<long>(k)), h.outlets[k]);
    EXPECT_EQ(o.help(ASSIST_OUTLET, static_cast<long>(h.outlets.size())), "");
    EXPECT_EQ(o.help(ASSIST_OUTLET, -1), "");
}

TEST_P(Scripts, SendWhatTheRowSays) {
    const Script& s = GetParam();
    Instance o(s.cls, s.creation);
    const std::vector<Out> sent = run(o, s.lines);
    if (s.tolerance == 0) {
        EXPECT_EQ(sent, s.sent);
        return;
    }
    // A count mismatch stops here, before s.sent[k] could be read past its end.
    ASSERT_EQ(sent.size(), s.sent.size());
    for (std::size_t k = 0; k < sent.size(); ++k) {
        EXPECT_EQ(sent[k].outlet, s.sent[k].outlet) << "value " << k;
        EXPECT_NEAR(sent[k].f, s.sent[k].f, s.tolerance) << "value " << k;
    }
}

TEST_P(Equivalent, CreationArgumentsActAsTheMessages) {
    const Equivalence& e = GetParam();
    Instance created(e.cls, e.creation), told(e.cls);
    for (const std::string& m : e.messages) EXPECT_TRUE(told.out(m).empty()) << m;
    const std::vector<Out> a = run(created, e.then), b = run(told, e.then);
    // Two silent instances would compare equal, so the script must send something.
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

}  // namespace vt::test
