// Every class linked into one program (vt_link_objects) against the same
// classes as plug-ins: the same values to the bit, the same refusals, the
// same facts.
#include <gtest/gtest.h>

#include "classdata/classdata.h"
#include "process.h"

namespace vt::test {
namespace {

TEST(Linked, SendTheSameBitsAsThePlugIns) {
    const RunResult linked = run_program(VT_LINKED_PROGRAM, {"linked"});
    const RunResult plugins = run_program(VT_LINKED_PROGRAM, {"plugins", VT_PLUGIN_DIR});
    ASSERT_EQ(plugins.status, 0) << plugins.err << plugins.out;
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_EQ(linked.out, plugins.out);
    // Two instances of each of the three classes, and the refusals of each.
    for (const char* seen :
         {"vt-lorenz: 3 outlets", "vt-lorenz.e: 3 outlets", "vt-fibonacci: 1 outlets, int", "second 2 float",
          "first 0 int", "vt-lorenz: \"frob 2\": no method for \"frob\""})
        EXPECT_NE(plugins.out.find(seen), std::string::npos) << seen;
}

TEST(Linked, CarryTheirFacts) {
    const RunResult linked = run_program(VT_LINKED_PROGRAM, {"facts"});
    ASSERT_EQ(linked.status, 0) << linked.err;
    std::string files;
    for (const char* name : {"vt-lorenz", "vt-lorenz.e", "vt-fibonacci"}) {
        classdata::Facts f;
        std::string error;
        ASSERT_TRUE(classdata::read_facts(name, host::SearchPath{VT_PLUGIN_DIR}, f, error)) << error;
        ASSERT_FALSE(f.about.empty()) << name;
        files += std::string(name) + ": " + f.title + ": " + f.about + " (" +
                 std::to_string(f.entries.size()) + " entries)\n";
    }
    EXPECT_EQ(linked.out, files);
}

}  // namespace
}  // namespace vt::test
