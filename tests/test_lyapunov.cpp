// Lyapunov exponents from the objects' own orbits: the published values,
// both renormalisation routes, blow-ups, sweeps, planes in shards, search.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "explore/lyapunov.h"
#include "explore/scan.h"
#include "explore/search.h"
#include "process.h"

namespace {

using namespace vt::explore;
using vt::classdata::Facts;
using vt::test::run_vt;
using vt::test::RunResult;

// Turns a failed load into an exception carrying the loader's message, which gtest reports as a
// failure of the running test, so callers use the reference without a null check.
vt::host::ClassDef& load(const std::string& name) {
    std::string error;
    vt::host::ClassDef* cls = vt::host::load_class(name, {VT_PLUGIN_DIR}, error);
    if (!cls) throw std::runtime_error(error);
    return *cls;
}

// Returns a copy, so a test may edit the facts it gets without touching what another test reads;
// SetRouteAgreesWithValueMessages relies on this.
Facts facts(const std::string& name) {
    Facts f;
    std::string error;
    if (!vt::classdata::read_facts(name, vt::host::SearchPath{VT_PLUGIN_DIR}, f, error))
        throw std::runtime_error(error);
    return f;
}

// Runs lyapunov on a class without creation arguments and leaves the other options, such as the
// transient, at their defaults. Passing facts in with replaces those read from the class. A
// refusal is recorded by EXPECT, since ASSERT cannot be used in a function that returns a value,
// and r is still returned, so callers check r.kind before they trust the numbers.
Result exponent(const std::string& name, const std::vector<std::string>& messages, long steps,
                const std::vector<Drive>& fixed = {}, const Facts* with = nullptr) {
    Options o;
    o.steps = steps;
    o.fixed = fixed;
    Result r;
    std::string error;
    const Facts f = with ? *with : facts(name);
    EXPECT_TRUE(lyapunov(load(name), f, {name, {}, messages}, o, r, error)) << error;
    return r;
}

std::string read_file(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Lyapunov, PublishedExponents) {
    struct Case {
        std::string cls;
        std::vector<std::string> messages;
        std::vector<Drive> fixed;
        long steps;
        // True for classes that have a time step: the published figure is then growth per unit of
        // time and is compared with per_time(), not with the growth per bang.
        bool per_time;
        double published, tolerance;  // relative
    };
    // The tolerances are relative: 0.01 on 0.41922 allows about 0.0042 either way. The c of
    // vt-lorenz goes in through fixed as a full double, while numbers in messages are rounded to
    // single precision.
    const std::vector<Case> cases = {
        {"vt-logistic", {"lambda 4"}, {}, 1000000, false, std::log(2.0), 0.001},
        {"vt-henon", {}, {}, 500000, false, 0.41922, 0.01},
        // The Heun step at dt 0.01 lands about 0.2 % above the flow's value.
        {"vt-lorenz", {"a 10", "r 28", "dt 0.01"}, {{"c", 8.0 / 3.0}}, 500000, true, 0.9056, 0.01},
        {"vt-rossler", {}, {}, 500000, true, 0.0714, 0.03},
    };
    for (const Case& c : cases) {
        const Result r = exponent(c.cls, c.messages, c.steps, c.fixed);
        ASSERT_EQ(r.kind, Result::ok) << c.cls;
        EXPECT_EQ(r.steps, c.steps);
        EXPECT_EQ(r.timed, c.per_time) << c.cls;
        const double value = c.per_time ? r.per_time() : r.exponent;
        EXPECT_NEAR(value, c.published, c.published * c.tolerance) << c.cls;
        // The error estimate must be above zero and still smaller than the tolerance; for
        // vt-logistic that means between 0 and about 0.00069.
        EXPECT_GT(r.error, 0) << c.cls;
        EXPECT_LT(r.error, c.published * c.tolerance) << c.cls;
    }
    // A period-2 orbit: the exponent is ln |f'(x1) f'(x2)| / 2 = ln |4 + 2 mu - mu^2| / 2, up to the
    // second-order term of the finite separation (x1 lies near the critical point).
    const double mu = static_cast<double>(3.2f);
    // With mu = 3.2 the product of slopes is 4 + 6.4 - 10.24 = 0.16, and ln 0.16 / 2 is about
    // -0.916. The expected value is worked out from 3.2f because the message delivers lambda in
    // single precision.
    EXPECT_NEAR(exponent("vt-logistic", {"lambda 3.2"}, 200000).exponent,
                std::log(std::fabs(4 + 2 * mu - mu * mu)) / 2, 1e-5);
}

// The step a blow-up is reported at is the first bang whose state is not finite.
TEST(Lyapunov, BlowUpWithItsStep) {
    const Result r = exponent("vt-lyapunov", {}, 100000);
    ASSERT_EQ(r.kind, Result::blowup);
    std::string error;
    // A second instance with the same empty setup is banged by hand to find the step independently
    // of lyapunov().
    auto orbit = Instance::make(load("vt-lyapunov"), {}, {}, error);
    long first = 0;
    // Counts bangs from 1, so 0 can mean that no blow-up was seen; the limit of 1000 keeps the
    // loop finite. Since r.step has to equal this count, it is counted from the object's first
    // bang, not from the end of the transient.
    for (long n = 1; n <= 1000 && !first; ++n) {
        orbit->bang();
        if (!std::isfinite(orbit->values()[0]) || !std::isfinite(orbit->values()[1])) first = n;
    }
    ASSERT_GT(first, 0);
    EXPECT_EQ(r.step, first);
    // A blow-up leaves no exponent: the field holds NaN, so callers must look at kind first.
    EXPECT_TRUE(std::isnan(r.exponent));
}

// Through set the shadow lands on single-precision points; dividing by the
// separation achieved keeps the exponent that of the value messages.
TEST(Lyapunov, SetRouteAgreesWithValueMessages) {
    struct Case {
        std::string cls;
        std::vector<int> positions;  // the set position of each state line
        bool per_time;
    };
    for (const Case& c : std::vector<Case>{{"vt-henon", {0, 1}, false}, {"vt-lorenz", {0, 1, 2}, true}}) {
        Facts by_set = facts(c.cls);
        // An empty selector is what marks a state line as set by position, so clearing it forces
        // the set route. The position has to be filled in at the same time, because a line that
        // had a value message need not carry a usable one.
        for (std::size_t k = 0; k < by_set.state.size(); ++k) {
            by_set.state[k].selector.clear();
            by_set.state[k].position = c.positions[k];
        }
        const Result value = exponent(c.cls, {}, 300000);
        const Result set = exponent(c.cls, {}, 300000, {}, &by_set);
        ASSERT_EQ(value.kind, Result::ok);
        ASSERT_EQ(set.kind, Result::ok);
        // Rounding to single precision must leave some trace in the result. Two identical doubles
        // would mean the edited facts were ignored and both runs used value messages.
        EXPECT_NE(value.exponent, set.exponent) << c.cls << ": the routes took the same path";
        // Both values are estimates, so the allowed gap is three times their combined error, the
        // root of the sum of squares.
        EXPECT_NEAR(set.exponent, value.exponent, 3 * std::hypot(value.error, set.error)) << c.cls;
    }
}

// Every state line sets what its outlet then sends: through its value message
// (the full double) or its position of set (the other positions at their defaults).
TEST(Lyapunov, StateLinesSetWhatTheOutletsSend) {
    // Goes through whatever classes the plug-in directory holds, so a new class is covered without
    // being listed here. Those for which unsupported() gives a reason are skipped.
    for (const std::string& name : vt::host::list_classes({VT_PLUGIN_DIR})) {
        const Facts f = facts(name);
        if (!unsupported(f).empty()) continue;
        for (std::size_t k = 0; k < f.state.size(); ++k) {
            const vt::classdata::Coordinate& c = f.state[k];
            std::string error;
            // A new instance for each state line keeps a value set for one line from affecting the
            // next.
            auto i = Instance::make(load(name), {}, {}, error);
            ASSERT_TRUE(i) << error;
            // 0.375 is 3/8, exact in single precision, so it survives set unchanged.
            // 0.1234567890123 is not, so the equality below fails if a value message rounds to
            // single precision on the way.
            const double v = c.selector.empty() ? 0.375 : 0.1234567890123;
            if (!c.selector.empty()) {
                ASSERT_TRUE(i->send_value(vt::host::intern(c.selector), v, error)) << name << ": " << error;
            } else {
                std::string line = "set";
                // Builds the shortest set line that reaches the position: for position 2 it is
                // "set", the defaults of positions 0 and 1, then 0.375. Later positions are left
                // off. at() throws if the facts list too few positions.
                for (int p = 0; p <= c.position; ++p) {
                    std::ostringstream s;
                    s << (p == c.position ? v : f.positions.at(static_cast<std::size_t>(p)).value);
                    line += " " + s.str();
                }
                ASSERT_TRUE(i->send(line, error)) << name << ": " << error;
            }
            // The first bang after setting has to send the state as set, before any step changes
            // it, which is why exact equality can be asked for.
            ASSERT_TRUE(i->bang());
            EXPECT_EQ(i->values()[static_cast<std::size_t>(c.outlet)], v) << name << " state line " << k;
        }
    }
}

// The time step follows creation arguments, set, its message and the inlet.
TEST(Lyapunov, TimeStepFollowsTheMessages) {
    struct Case {
        std::vector<std::string> args, messages;
        double dt;
    };
    // Numbers typed as floats arrive in single precision, hence the casts to float and back; the
    // default 0.01 is a plain double. The integer 3 at the inlet gives 0.03, while the float 0.004
    // is taken as it is. In the last row reset drops the dt of 0.5 and brings back the 0.02 of the
    // creation arguments.
    const std::vector<Case> cases = {
        {{}, {}, 0.01},
        {{"0.1 0.1 0.1 10 28 2.67 0.02"}, {}, static_cast<double>(0.02f)},
        {{}, {"dt 0.005"}, static_cast<double>(0.005f)},
        {{}, {"3"}, 0.03},
        {{}, {"0.004"}, static_cast<double>(0.004f)},
        {{}, {"set 1 1 1 10 28 2.67 0.002"}, static_cast<double>(0.002f)},
        {{"0.1 0.1 0.1 10 28 2.67 0.02"}, {"dt 0.5", "reset"}, static_cast<double>(0.02f)},
    };
    for (const Case& c : cases) {
        Options o;
        // Only r.dt is looked at, so ten steps without a transient are enough.
        o.steps = 10;
        o.transient = 0;
        Result r;
        std::string error;
        ASSERT_TRUE(
            lyapunov(load("vt-lorenz"), facts("vt-lorenz"), {"vt-lorenz", c.args, c.messages}, o, r, error));
        EXPECT_EQ(r.dt, c.dt) << (c.messages.empty() ? "" : c.messages.back());
    }
    // vt-duffing's time step moves a clock on and set writes its state: the
    // exponent is that of the tangent map x' = y, y' = (1 - 3x^2) x - a y
    // along the object's own orbit, which a shadow with its clock out of step
    // would not give.
    Options o;
    o.steps = 100000;
    Result r;
    std::string error;
    ASSERT_TRUE(
        lyapunov(load("vt-duffing"), facts("vt-duffing"), {"vt-duffing", {}, {"dt 0.5"}}, o, r, error));
    EXPECT_EQ(r.dt, static_cast<double>(0.5f));
    ASSERT_EQ(r.kind, Result::ok);
    // Same class and same message as the run above, so this instance follows the same orbit from
    // the same start.
    auto orbit = Instance::make(load("vt-duffing"), {}, {"dt 0.5"}, error);
    // (u, v) is a tangent vector carried along the orbit and sum gathers the logarithms of its
    // growth.
    double u = 1, v = 0, sum = 0;
    // Bangs 0 to o.transient only turn the vector towards the fastest growing direction. The
    // o.steps bangs after them are summed, so the division below is by exactly the number of
    // terms.
    for (long n = 0; n < o.transient + 1 + o.steps; ++n) {
        orbit->bang();
        const double x = orbit->values()[1];
        // Applies the derivative of the map at the current x, which comes from outlet 1, with a =
        // 0.25. Both new components need the old u and v, so neither may be overwritten before
        // both are computed.
        const double nu = v, nv = (1 - 3 * x * x) * u - 0.25 * v;
        const double norm = std::hypot(nu, nv);
        // Scaling back to length 1 after each bang keeps the vector from overflowing or vanishing;
        // the factor taken out is exactly what the logarithm records.
        u = nu / norm;
        v = nv / norm;
        if (n > o.transient) sum += std::log(norm);
    }
    EXPECT_NEAR(r.exponent, sum / static_cast<double>(o.steps), 3 * r.error);
}

// Each command line must end with status 2 and a message naming the reason. The rows cover classes
// without settable state, bad sweep and plane arguments, a shard index out of range (3/3, as
// indices start at 0) and options used without the one they belong to.
TEST(Lyapunov, RefusesClassesWhoseStateCannotBeHad) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"lyapunov", "vt-henon-heilles"}, "no message sets the state sent on outlet 2 (x')"},
        {{"lyapunov", "vt-collatz"}, "no state to read and set through its messages"},
        {{"lyapunov", "vt-henonf"}, "no state to read and set through its messages"},
        {{"lyapunov", "--sweep", "colour", "1", "2", "vt-logistic"},
         "\"colour\" is not a message that takes one float"},
        {{"lyapunov", "--sweep", "lambda", "1", "x", "vt-logistic"}, "FROM and TO numbers"},
        {{"lyapunov", "--plane", "lambda", "2", "4", "lambda", "2", "4", "--sequence", "AC", "-o", "x",
          "vt-logistic"},
         "the letters A and B"},
        {{"lyapunov", "--plane", "lambda", "2", "4", "lambda", "2", "4", "--shard", "3/3", "-o", "x",
          "vt-logistic"},
         "I from 0 to N - 1"},
        {{"lyapunov", "--shard", "0/3", "vt-logistic"}, "go with --plane"},
        {{"search", "--vary", "reset", "--range", "0", "1", "vt-logistic"},
         "not a message that takes numbers"},
    };
    for (const Case& c : cases) {
        const RunResult r = run_vt(c.args);
        EXPECT_EQ(r.status, 2) << c.args[1] << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        // Exactly one newline: the refusal is a single line, with no usage text after it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // What the option parser refuses is a usage error too.
    EXPECT_EQ(run_vt({"merge", "-o", "x.png"}).status, 2);
    // --sweep wants a selector, FROM and TO. With one number short, the class name falls in the
    // place of TO.
    EXPECT_EQ(run_vt({"lyapunov", "--sweep", "lambda", "1", "vt-logistic"}).status, 2);
}

TEST(Lyapunov, JsonAndBlowUpOnTheCommandLine) {
    RunResult r = run_vt({"lyapunov", "-m", "lambda 4", "--steps", "100000", "--json", "vt-logistic"});
    ASSERT_EQ(r.status, 0) << r.err;
    // rfind with position 0 matches only at the start, so this tests a prefix. ln 2 is 0.6931,
    // hence the 0.69.
    EXPECT_EQ(r.out.rfind("{\"class\": \"vt-logistic\", \"exponent\": 0.69", 0), 0u) << r.out;
    // A map has no time step, so per_time is null; vt-rossler below has one and prints a number
    // near 0.07.
    EXPECT_NE(r.out.find("\"per_time\": null, \"error\": "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"steps\": 100000, \"outcome\": \"ok\""), std::string::npos) << r.out;
    r = run_vt({"lyapunov", "--json", "--steps", "10000", "vt-rossler"});
    EXPECT_NE(r.out.find("\"per_time\": 0.0"), std::string::npos) << r.out;
    r = run_vt({"lyapunov", "vt-lyapunov"});
    // A blow-up is a finding about the orbit, not a failure of the program, so the status stays 0.
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("blows up (NaN or infinite) at step "), std::string::npos) << r.out;
    // A message, then creation arguments.
    r = run_vt({"lyapunov", "-m", "a 1.4", "--steps", "1000", "vt-henon", "0.5", "0.2"});
    EXPECT_EQ(r.status, 0) << r.err;
    // On Linux, writes to /dev/full fail as if the disk were full. The check skips this part on
    // systems without it, and sh is there to do the redirection.
    if (std::filesystem::exists("/dev/full")) {
        r = vt::test::run_program(
            "sh", {"-c", std::string(VT_PROGRAM) + " lyapunov --steps 100 vt-logistic >/dev/full"});
        EXPECT_EQ(r.status, 3);
        EXPECT_NE(r.err.find("write error"), std::string::npos) << r.err;
    }
}

// Negative in the periodic windows, positive in chaos; the same bytes for any
// number of threads.
TEST(Lyapunov, SweepOverLogistic) {
    Options o;
    o.steps = 20000;
    // 121 points with both ends included give steps of 1.2 / 120 = 0.01, so the values looked up
    // below, such as 3.83, lie on the grid.
    const SweepTask task{"lambda", 2.8, 4.0, 121};
    std::vector<SweepPoint> one, many;
    std::string error;
    ASSERT_TRUE(
        sweep(load("vt-logistic"), facts("vt-logistic"), {"vt-logistic", {}, {}}, o, task, 1, one, error));
    ASSERT_TRUE(
        sweep(load("vt-logistic"), facts("vt-logistic"), {"vt-logistic", {}, {}}, o, task, 3, many, error));
    // Comparing the text covers the order of the points as well as their values, whichever thread
    // finished first.
    EXPECT_EQ(sweep_csv(one), sweep_csv(many));
    ASSERT_EQ(one.size(), 121u);
    // Looks up a point within 1e-9, as grid values are computed and may differ from the literal in
    // the last bits. If none matches, the test is marked failed and 0.0 only lets the lambda
    // return.
    auto at = [&](double lambda) {
        for (const SweepPoint& p : one)
            if (std::fabs(p.value - lambda) < 1e-9) return p.result.exponent;
        ADD_FAILURE() << "no point at " << lambda;
        return 0.0;
    };
    EXPECT_LT(at(2.9), -0.1);   // a fixed point
    EXPECT_LT(at(3.2), -0.5);   // period 2
    EXPECT_LT(at(3.83), -0.1);  // the period-3 window
    EXPECT_GT(at(3.7), 0.2);
    EXPECT_NEAR(at(4.0), std::log(2.0), 0.02);
    EXPECT_EQ(sweep_csv(one).substr(0, 21), "value,exponent,error\n");
}

// Draws one plane in a single run with four threads, then as three single-threaded shards, and
// merges them. The second half feeds merge sets of files it must refuse.
TEST(Lyapunov, MergedShardsAreTheSingleRun) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vt-shards-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::vector<std::string> plane = {"lyapunov", "--plane", "lambda",      "2",  "4",      "lambda",
                                            "2",        "4",       "--sequence",  "AB", "--size", "40x30",
                                            "--steps",  "300",     "--transient", "100"};
    // Adds options to a copy of the common command and puts the class name last. Shards can only
    // be merged if they come from the same command, so what they share is kept in plane.
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> a = plane;
        a.insert(a.end(), extra.begin(), extra.end());
        a.push_back("vt-logistic");
        return a;
    };
    const std::string whole = (dir / "whole.png").string();
    RunResult r = run_vt(with({"-o", whole, "--threads", "4"}));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> shards;
    for (int k = 0; k < 3; ++k) {
        shards.push_back((dir / ("s" + std::to_string(k))).string());
        r = run_vt(with({"--shard", std::to_string(k) + "/3", "-o", shards.back(), "--threads", "1"}));
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const std::string merged = (dir / "merged.png").string();
    // The shards are given out of order on purpose: merge has to place them by their own index,
    // not by their place on the command line.
    r = run_vt({"merge", "-o", merged, shards[2], shards[0], shards[1]});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(merged), read_file(whole));
    const std::string png = read_file(whole);
    ASSERT_EQ(png.substr(1, 3), "PNG");
    // Axes around a plot of one pixel per exponent: the picture is larger.
    const auto be32 = [&](std::size_t at) {
        // PNG stores numbers with the highest byte first. Going through unsigned char stops bytes
        // of 0x80 and above from being sign-extended and spoiling the other bits.
        return static_cast<int>(
            static_cast<unsigned char>(png[at]) << 24 | static_cast<unsigned char>(png[at + 1]) << 16 |
            static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3]));
    };
    // The width is at byte 16, after the 8-byte signature and the 4-byte length and 4-byte type of
    // the first chunk; the height follows at 20.
    EXPECT_GT(be32(16), 40);
    EXPECT_GT(be32(20), 30);
    // What merge reads back from a shard's command line.
    vt::explore::PlaneTask task;
    std::string cls;
    // The line mixes quoted messages, a negative bound in exponent form and a trailing creation
    // argument, none of which may be mistaken for an option or for the class name.
    ASSERT_TRUE(vt::explore::plane_of_command(
        "-m 'lambda 3' --exact 'x 0.5' --steps 300 --transient 100 --plane lambda 2 4.5 r -1e-3 4 "
        "--size 40x30 --sequence AAB vt-logistic 0.5",
        task, cls));
    EXPECT_EQ(cls, "vt-logistic");
    EXPECT_EQ(task.x_selector + task.y_selector + task.sequence, "lambdarAAB");
    EXPECT_EQ(std::vector<double>({task.x0, task.x1, task.y0, task.y1}),
              std::vector<double>({2, 4.5, -1e-3, 4}));
    // Checks both sizes at once: 40 * 100 + 30 = 4030.
    EXPECT_EQ(task.width * 100 + task.height, 4030);
    // Without --plane there is no task to read, and the function returns false.
    EXPECT_FALSE(vt::explore::plane_of_command("--steps 300 vt-logistic", task, cls));

    // Same plane and size as the shards above but without --sequence and --transient, so it has a
    // valid index, 1 of 3, and yet belongs to another command.
    const std::string other = (dir / "other").string();
    r = run_vt({"lyapunov", "--plane", "lambda", "2", "4", "lambda", "2", "4", "--size", "40x30", "--steps",
                "300", "--shard", "1/3", "-o", other, "vt-logistic"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::ofstream(dir / "junk") << "not a shard\n";
    struct Case {
        std::vector<std::string> files;
        std::string error;
        int status;
    };
    // Shard numbers in the messages count from 0, so "shard 2 of 3" is the last. Unsuitable input
    // gives status 2; a file that cannot be read gives 3.
    const std::vector<Case> refused = {
        {{shards[0], shards[1]}, "missing shard 2 of 3", 2},
        {{shards[0], shards[1], shards[1], shards[2]}, "shard 1 of 3 is given twice", 2},
        {{shards[0], other, shards[2]}, "is of another command", 2},
        {{shards[0], (dir / "junk").string()}, "not a shard of vt lyapunov --plane", 2},
        {{shards[0], (dir / "none").string()}, "cannot read", 3},
    };
    for (const Case& c : refused) {
        std::vector<std::string> a = {"merge", "-o", (dir / "x.png").string()};
        a.insert(a.end(), c.files.begin(), c.files.end());
        r = run_vt(a);
        EXPECT_EQ(r.status, c.status) << c.error;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
    // A shard cut short.
    const std::string bytes = read_file(shards[1]);
    // Dropping the last 8 bytes leaves the start of the file intact, so it is still recognised as
    // a shard and is refused for the amount of data instead.
    std::ofstream(dir / "short", std::ios::binary) << bytes.substr(0, bytes.size() - 8);
    r = run_vt({"merge", "-o", (dir / "x.png").string(), shards[0], (dir / "short").string(), shards[2]});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("bytes of values"), std::string::npos) << r.err;
    std::filesystem::remove_all(dir);
}

TEST(Search, ClassifiesAndRepeatsFromTheSeed) {
    struct Case {
        std::string cls, vary;
        double lo, hi;
        Find::Kind kind;
        int period;
    };
    // Each range lies within one kind of behaviour, so the expected kind does not depend on which
    // values are drawn. For the logistic map the fixed point is stable up to 3, period 2 lasts to
    // about 3.449, the period-3 window opens near 3.828, and above 4 orbits escape. The period is
    // 0 for kinds that do not repeat.
    const std::vector<Case> cases = {
        {"vt-logistic", "lambda", 2.5, 2.9, Find::fixed_point, 1},
        {"vt-logistic", "lambda", 3.1, 3.4, Find::periodic, 2},
        {"vt-logistic", "lambda", 3.832, 3.838, Find::periodic, 3},
        {"vt-logistic", "lambda", 3.999, 4.0, Find::chaotic, 0},
        {"vt-logistic", "lambda", 4.2, 5, Find::unbounded, 0},
        {"vt-torus", "cr", 0, 0.0004, Find::quasi_periodic, 0},
        {"vt-lorenz", "r", 26, 30, Find::chaotic, 0},
    };
    for (const Case& c : cases) {
        SearchTask task;
        task.vary = {c.vary};
        task.lo = c.lo;
        task.hi = c.hi;
        task.count = 4;
        std::vector<Find> finds;
        std::string error;
        ASSERT_TRUE(search(load(c.cls), facts(c.cls), {c.cls, {}, {}}, task, finds, error)) << error;
        ASSERT_EQ(finds.size(), 4u);
        for (const Find& f : finds) {
            EXPECT_EQ(kind_name(f.kind), std::string(kind_name(c.kind))) << c.cls << " " << f.messages[0];
            EXPECT_EQ(f.period, c.period) << f.messages[0];
        }
    }
    // The second half checks the seed: two runs with the same task must draw the same messages,
    // and a run with only the seed changed must not.
    SearchTask task;
    task.vary = {"a", "b"};
    task.lo = -1.2;
    task.hi = 1.2;
    task.count = 3;
    std::vector<Find> first, again, other;
    std::string error;
    const vt::explore::Setup s{"vt-lyapunov", {}, {}};
    ASSERT_TRUE(search(load("vt-lyapunov"), facts("vt-lyapunov"), s, task, first, error)) << error;
    ASSERT_TRUE(search(load("vt-lyapunov"), facts("vt-lyapunov"), s, task, again, error));
    task.seed = 2;
    ASSERT_TRUE(search(load("vt-lyapunov"), facts("vt-lyapunov"), s, task, other, error));
    // One message for each varied selector, here a and b.
    ASSERT_EQ(first[0].messages.size(), 2u);
    // The first word read is the selector; the loop then counts the words after it.
    std::istringstream words(first[0].messages[0]);
    std::string word;
    int numbers = 0;
    for (words >> word; words >> word;) ++numbers;
    EXPECT_EQ(numbers, 6);  // every coefficient of the list message varied
    for (std::size_t k = 0; k < first.size(); ++k) EXPECT_EQ(first[k].messages, again[k].messages);
    EXPECT_NE(first[0].messages, other[0].messages);
}

TEST(Search, RendersEachChaoticFind) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vt-render-" + std::to_string(getpid()));
    // From 3.0 to 4.0 the logistic map is periodic in some places and chaotic in others, so both
    // outcomes can turn up; the fixed seed makes the draws repeatable.
    RunResult r = run_vt({"search", "--vary", "lambda", "--range", "3.0", "4.0", "--count", "6", "--seed",
                          "3", "--render", dir.string(), "vt-logistic"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    int chaotic = 0, line_no = 0;
    for (std::string line; std::getline(lines, line);) {
        ++line_no;
        EXPECT_NE(line.find("lambda 3."), std::string::npos) << line;
        EXPECT_EQ(line.rfind(std::to_string(line_no) + " ", 0), 0u) << line;
        const bool is_chaotic = line.find(" chaotic ") != std::string::npos;
        chaotic += is_chaotic;
        // The picture is named after the class and the line number of the find. It must exist for
        // chaotic lines and be absent for the others.
        EXPECT_EQ(std::filesystem::exists(dir / ("vt-logistic-" + std::to_string(line_no) + ".png")),
                  is_chaotic)
            << line;
    }
    EXPECT_EQ(line_no, 6);
    // Without at least one chaotic find the loop would only have shown that pictures are absent,
    // never that one is drawn.
    EXPECT_GT(chaotic, 0) << r.out;
    std::filesystem::remove_all(dir);
}

}  // namespace
