/*
 * Runs the check command in a process of its own on plug-ins that work and on fixtures that are
 * broken on purpose, and compares the exit status and the text of the report. A report gives a
 * class as ok or as FAILED with its faults, and one failure makes the status 1. The tests share no
 * state and can run in any order. Several of them end their list with vt-logistic, a class that
 * works, to show that the faults before it neither stop the run nor spill over.
 */
#include <gtest/gtest.h>

#include "frame/plugin.h"
#include "process.h"

namespace vt::test {
namespace {

// Every plug-in on the path passes the validator.
TEST(Check, EveryPluginPasses) {
    vt::test::Run r = run_vt({"check"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("FAILED"), std::string::npos) << r.out;
    // A report with nothing in it would pass the search for FAILED, so one class is looked for by
    // name.
    EXPECT_NE(r.out.find("vt-logistic  ok\n"), std::string::npos) << r.out;
}

TEST(Check, FindsTheFaultsOfABrokenPlugin) {
    vt::test::Run r =
        run_vt({"--path", VT_FIXTURE_DIR, "check", "vt-broken", "vt-twice", "vt-logistic", "vt-none"});
    EXPECT_EQ(r.status, 1);
    // Each text is searched for by itself, so the order of the faults is free and further ones do
    // no harm. A class that does not exist, vt-none, counts as a failed class and does not end the
    // run.
    for (const char* fault :
         {"vt-broken  FAILED: ", "the banner names vt-other", "its free function does not call notify_free",
          "the help text for outlet index 3 overruns its buffer",
          "the defaults scenario gives two different traces",
          "abusing one instance changes what another sends",
          "holds the host for more than a second on vt-broken: \"wait 2147483647\"",
          "vt-twice  FAILED: main calls setup 2 times; main posts 0 lines instead of one banner",
          "a message is bound with a null or empty selector",
          "\"odd\" is bound with the unknown argument code 3",
          "parameter \"a\": no message \"nothing\" that takes a number is bound", "parameter \"a\" is given twice",
          "parameter \"a\": outlet 3 is not one of the class's",
          "parameter \"a\": its slider does not run from low to high over its default",
          "no parameter takes position 0 of set", "vt-logistic  ok\n",
          "vt-none  FAILED: no class vt-none"})
        EXPECT_NE(r.out.find(fault), std::string::npos) << fault << "\n" << r.out;
}

// A plug-in of another interface version is refused in one line that names
// both versions, by every command, before its main runs.
TEST(Check, RefusesAnotherInterfaceVersion) {
    const std::string dir = VT_FIXTURE_DIR;
    vt::test::Run r = run_vt({"--path", dir, "check", "vt-future", "vt-unversioned", "vt-logistic"});
    EXPECT_EQ(r.status, 1);
    for (const std::string& fault :
         {"vt-future  FAILED: " + dir +
              "/vt-future.so is built for interface version 99, and this vt takes version " +
              std::to_string(VT_INTERFACE_VERSION) + ": rebuild it against this vt\n",
          "vt-unversioned  FAILED: " + dir +
              "/vt-unversioned.so exports no interface version (it is built for vt 0.2 or before), and this "
              "vt "
              "takes version " +
              std::to_string(VT_INTERFACE_VERSION),
          std::string("vt-logistic  ok\n")})
        EXPECT_NE(r.out.find(fault), std::string::npos) << fault << "\n" << r.out;
    // The same refusal met by another command: it goes to standard error with status 2, where
    // check puts it in its report and ends with 1.
    vt::test::Run run = run_vt({"--path", dir, "run", "vt-future"});
    EXPECT_EQ(run.status, 2);
    const std::string line = dir +
                             "/vt-future.so is built for interface version 99, and this vt takes version " +
                             std::to_string(VT_INTERFACE_VERSION) + ": rebuild it against this vt\n";
    // The sizes are compared first, because the subtraction after it would wrap on a shorter text.
    // Something must stand before the expected line, and the first line break has to be the last
    // character, so the message is one line.
    EXPECT_TRUE(run.err.size() > line.size() &&
                run.err.compare(run.err.size() - line.size(), line.size(), line) == 0 &&
                run.err.find('\n') == run.err.size() - 1)
        << run.err;
}

// A plug-in that crashes is reported with the signal and the step, and the
// classes after it are still checked, in order.
TEST(Check, ReportsACrashAndGoesOn) {
    vt::test::Run r = run_vt({"--path", VT_FIXTURE_DIR, "check", "vt-crash", "vt-trap", "vt-logistic"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::size_t crash = r.out.find("vt-crash  FAILED: killed by SIG"),
                      trap = r.out.find("vt-trap  FAILED: killed by SIGILL"),
                      good = r.out.find("vt-logistic  ok\n");
    EXPECT_NE(crash, std::string::npos) << r.out;
    EXPECT_NE(r.out.find(") on vt-crash: loading\n"), std::string::npos) << r.out;
    EXPECT_NE(trap, std::string::npos) << r.out;
    EXPECT_NE(r.out.find(") on vt-trap: \"boom 2147483647\"\n"), std::string::npos) << r.out;
    // A text that is not found has the largest position there is, so a missing vt-logistic would
    // still come last in the order. That is why it is tested apart.
    EXPECT_TRUE(crash < trap && trap < good && good != std::string::npos) << r.out;
}

// The scenario traces are what the reproducibility check compares between builds.
TEST(Check, TraceIsTheSameOnEveryRun) {
    vt::test::Run a = run_vt({"check", "--trace", "vt-henon"}), b = run_vt({"check", "--trace", "vt-henon"});
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.out, b.out);
    // Two empty traces would be equal as well; this shows that there was something to compare.
    EXPECT_NE(a.out.find("vt-henon defaults 6000 "), std::string::npos) << a.out;
}

}  // namespace
}  // namespace vt::test
