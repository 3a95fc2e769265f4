// Sections, maxima and basins: crossings placed within a step against a
// curve known in closed form, maxima on a parabola and Rössler's period
// doubling, planes read from text, vt orbit --section's table and its empty
// one, basins against the orbits themselves, and the same pictures for any
// thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

#include "explore/basins.h"
#include "explore/section.h"
#include "harness.h"
#include "process.h"

namespace {

using namespace vt::explore;
using vt::classdata::Facts;
using vt::test::run_vt;
using vt::test::RunResult;

using vt::test::facts;
using vt::test::load;

// A helix (cos t, sin t, t) at steps of 0.1: x = 0 is crossed going down
// at t = pi/2 + 2 pi k, up at 3 pi/2 + 2 pi k. The cubic places each within
// 10^-5; a straight line between the two states would be 10^-3 off.
TEST(Section, CrossingsOfAKnownCurveWithinTheirStep) {
    const double h = 0.1, pi = 3.141592653589793;
    struct Case {
        Plane::Direction direction;
        std::vector<double> times;  // of the crossings, in order
    };
    const std::vector<Case> cases = {
        {Plane::down, {pi / 2, pi / 2 + 2 * pi}},
        {Plane::up, {3 * pi / 2, 3 * pi / 2 + 2 * pi}},
        {Plane::both, {pi / 2, 3 * pi / 2, pi / 2 + 2 * pi, 3 * pi / 2 + 2 * pi}},
    };
    for (const Case& c : cases) {
        SectionFinder finder({0, 0.0, c.direction}, 3);
        std::vector<Crossing> found;
        for (int k = 0; k * h < 4 * pi; ++k) {
            const double t = k * h, state[3] = {std::cos(t), std::sin(t), t};
            ASSERT_TRUE(finder.add(state, found));
        }
        ASSERT_EQ(found.size(), c.times.size()) << c.direction;
        for (std::size_t k = 0; k < found.size(); ++k) {
            const double t = c.times[k];
            EXPECT_NEAR(found[k].step * h, t, 1e-5);
            EXPECT_EQ(found[k].point[0], 0);
            EXPECT_NEAR(found[k].point[1], std::sin(t), 1e-5);
            EXPECT_NEAR(found[k].point[2], t, 1e-6);  // linear in t: off by the crossing's time only
        }
    }
    // NaN ends it.
    SectionFinder finder({0, 0.0, Plane::up}, 3);
    std::vector<Crossing> found;
    const double bad[3] = {0, NAN, 0};
    EXPECT_FALSE(finder.add(bad, found));
}

TEST(Section, MaximaOnTheParabolaThroughThree) {
    MaximaFinder finder(1);
    std::vector<double> maxima;
    // y = 5 - (t - 0.37)^2 at steps of 0.25, and sin t with its peaks at 1.
    for (int k = 0; k < 12; ++k) {
        const double t = k * 0.25, state[2] = {0, 5 - (t - 0.37) * (t - 0.37)};
        double m;
        if (finder.add(state, m)) maxima.push_back(m);
    }
    ASSERT_EQ(maxima.size(), 1u);
    EXPECT_DOUBLE_EQ(maxima[0], 5);
    MaximaFinder sine(0);
    int peaks = 0;
    for (int k = 0; k < 400; ++k) {
        const double state[1] = {std::sin(k * 0.05)};
        double m;
        if (sine.add(state, m)) {
            EXPECT_NEAR(m, 1, 2e-6);
            ++peaks;
        }
    }
    EXPECT_EQ(peaks, 3);
}

// vt-rossler's maxima of x on its way to chaos in c: one value on the
// limit cycle, two after the first doubling, four after the second.
TEST(Section, RosslerDoublesItsPeriodInC) {
    struct Case {
        double c;
        std::size_t values;
    };
    for (const Case& k : std::vector<Case>{{2.5, 1}, {3.3, 2}, {4.0, 4}}) {
        std::string error;
        auto inst = Instance::make(load("vt-rossler"), {{"vt-rossler"}, {}, {}, {{"c", k.c}}}, error);
        ASSERT_TRUE(inst) << error;
        for (int n = 0; n < 100000; ++n) inst->bang();
        MaximaFinder finder(0);
        std::vector<double> maxima;
        for (int n = 0; n < 40000; ++n) {
            inst->bang();
            double m;
            if (finder.add(inst->values().data(), m)) maxima.push_back(m);
        }
        ASSERT_GT(maxima.size(), 30u);
        std::set<long long> distinct;  // to 10^-3
        for (double m : maxima) distinct.insert(std::llround(m * 1000));
        EXPECT_EQ(distinct.size(), k.values) << "c = " << k.c;
    }
}

TEST(Section, PlanesReadFromText) {
    const Facts f = facts("vt-lorenz");
    struct Case {
        std::string text;
        int outlet;
        double value;
        std::string error;  // "" for none
    };
    const std::vector<Case> cases = {
        {"z = 27", 2, 27, ""},
        {"x=-1.5e1", 0, -15, ""},
        {"  1 =  0 ", 1, 0, ""},
        {"z 27", 0, 0, "a section is OUTLET = VALUE"},
        {"z = = 27", 0, 0, "a section is OUTLET = VALUE"},
        {"w = 1", 0, 0, "the section's \"w\" is no outlet of vt-lorenz (its outlets: x, y, z, or their numbers)"},
        {"3 = 1", 0, 0, "no outlet"},
        {"z = inf", 0, 0, "is not a finite number"},
        {"z = 2x", 0, 0, "is not a finite number"},
        {"z =", 0, 0, "is not a finite number"},
    };
    for (const Case& c : cases) {
        Plane p;
        std::string error;
        const bool ok = read_plane(f, 3, c.text, p, error);
        EXPECT_EQ(ok, c.error.empty()) << c.text;
        if (ok) {
            EXPECT_EQ(p.outlet, c.outlet) << c.text;
            EXPECT_EQ(p.value, c.value) << c.text;
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
        }
    }
}

std::vector<std::vector<double>> rows(const std::string& csv) {
    std::vector<std::vector<double>> out;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        std::vector<double> row;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');) row.push_back(std::stod(cell));
        out.push_back(row);
    }
    return out;
}

// Each crossing lies on the plane, in order, between the two states of its
// step (the orbit's own rows), off the straight line between them by no more
// than the orbit bends there; a plane never crossed gives the header, one
// line and status 0.
TEST(Section, OrbitTableOfCrossings) {
    RunResult r = run_vt({"orbit", "--section", "z = 27", "-n", "40", "--transient", "500", "vt-lorenz"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("step,x,y,z\n", 0), 0u);
    const auto crossings = rows(r.out);
    ASSERT_EQ(crossings.size(), 40u);
    const RunResult orbit = run_vt({"orbit", "-n", "4000", "--transient", "500", "vt-lorenz"});
    const auto states = rows(orbit.out);  // x, y, z per bang
    double last = -1;
    for (const auto& c : crossings) {
        ASSERT_EQ(c.size(), 4u);
        EXPECT_EQ(c[3], 27);
        EXPECT_GT(c[0], last);
        last = c[0];
        const std::size_t n = static_cast<std::size_t>(std::floor(c[0]));
        ASSERT_TRUE(n >= 1 && n + 2 < states.size());
        EXPECT_LT(states[n][2], 27);
        EXPECT_GE(states[n + 1][2], 27);
        const double t = c[0] - static_cast<double>(n);
        for (std::size_t i = 0; i < 2; ++i) {
            const double a = states[n][i], b = states[n + 1][i];
            const double bend = std::max(std::fabs((b - 2 * a) + states[n - 1][i]),
                                         std::fabs((states[n + 2][i] - 2 * b) + a));
            EXPECT_LE(std::fabs(c[i + 1] - (a + t * (b - a))), 0.2 * bend + 1e-12) << "crossing at " << c[0];
        }
    }
    // Both ways: the crossings up and down alternate, twice as many in the same span.
    r = run_vt({"orbit", "--section", "z = 27", "--direction", "both", "-n", "80", "--transient", "500",
                "vt-lorenz"});
    ASSERT_EQ(r.status, 0);
    EXPECT_NEAR(rows(r.out)[79][0], crossings[39][0], 80);

    r = run_vt({"orbit", "--section", "z = 300", "-n", "5", "vt-lorenz"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "step,x,y,z\n");
    EXPECT_EQ(r.err, "vt orbit: the orbit does not cross z = 300 (up) in 5000 steps\n");
    r = run_vt({"orbit", "--section", "z = 40", "-n", "1000", "--steps", "3000", "vt-lorenz"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find(" of 1000 crossings of z = 40 (up) in 3000 steps\n"), std::string::npos) << r.err;
    struct Refused {
        std::vector<std::string> args;
        std::string line;
    };
    for (const Refused& c : std::vector<Refused>{
             {{"orbit", "--section", "q = 1", "vt-lorenz"}, "the section's \"q\" is no outlet of vt-lorenz"},
             {{"orbit", "--direction", "up", "vt-lorenz"}, "--direction and --steps go with --section"},
             {{"orbit", "--section", "z = 1", "--every", "2", "vt-lorenz"}, "--every does not go with --section"},
         }) {
        r = run_vt(c.args);
        EXPECT_EQ(r.status, 2) << c.line;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// Hénon's basin: a start escapes exactly when its own orbit, the map run
// here in doubles, goes past the bound; every other goes to the one attractor.
TEST(Basins, HenonsBasinIsWhereOrbitsStayBounded) {
    BasinTask task;
    task.x = "x", task.y = "y";
    task.x0 = -2, task.x1 = 2, task.y0 = -2, task.y1 = 2;
    task.width = 60, task.height = 40;
    task.threads = 3;
    Basins out;
    std::string error;
    ASSERT_TRUE(basins(load("vt-henon"), facts("vt-henon"), {"vt-henon", {}, {}, {{"a", 1.4}, {"b", 0.3}}}, task, out,
                       error))
        << error;
    ASSERT_EQ(out.attractors.size(), 1u);
    int escaped = 0;
    for (int j = 0; j < task.height; ++j)
        for (int i = 0; i < task.width; ++i) {
            double x = task.x_at(i), y = task.y_at(j);
            bool gone = false;
            for (long long k = 0; k < task.transient + task.window && !gone; ++k) {
                gone = !(std::fabs(x) <= task.escape && std::fabs(y) <= task.escape);
                const double nx = (y + 1.0) - (x * x) * 1.4;
                y = 0.3 * x;
                x = nx;
            }
            const int label = out.label[static_cast<std::size_t>(j * task.width + i)];
            EXPECT_EQ(label, gone ? 0 : 1) << "cell " << i << ", " << j;
            escaped += gone;
        }
    EXPECT_GT(escaped, 100);
    EXPECT_LT(escaped, task.width * task.height - 100);
}

TEST(Basins, AttractorsToldApartAndRefusals) {
    // vt-duffing forced at b = 0.2 with its clock's step 0.1: two attractors,
    // a loop and a pair of figure eights, each basin wide.
    BasinTask task;
    task.x = "x", task.y = "y";
    task.x0 = -1.5, task.x1 = 1.5, task.y0 = -1.5, task.y1 = 1.5;
    task.width = task.height = 48;
    task.threads = 2;
    Basins out;
    std::string error;
    const vt::explore::Setup setup{"vt-duffing", {}, {"set 0.25 0.2 1 0.1 0 0"}};
    ASSERT_TRUE(basins(load("vt-duffing"), facts("vt-duffing"), setup, task, out, error)) << error;
    ASSERT_EQ(out.attractors.size(), 2u);
    std::vector<int> counts(3, 0);
    for (int l : out.label) {
        ASSERT_GE(l, 0);
        ++counts[static_cast<std::size_t>(l)];
    }
    EXPECT_GT(counts[1], 200);
    EXPECT_GT(counts[2], 200);
    // Bands of rows computed apart join into the whole.
    std::vector<int> joined;
    for (auto [first, last] : std::vector<std::pair<int, int>>{{0, 17}, {17, 18}, {18, 48}}) {
        BasinTask band = task;
        band.first_row = first, band.last_row = last;
        Basins part;
        ASSERT_TRUE(basins(load("vt-duffing"), facts("vt-duffing"), setup, band, part, error)) << error;
        EXPECT_EQ(part.attractors.size(), 2u);
        joined.insert(joined.end(), part.label.begin(), part.label.end());
    }
    EXPECT_EQ(joined, out.label);

    struct Refused {
        std::string cls, x, y;
        int width;
        std::string error;
    };
    for (const Refused& c : std::vector<Refused>{
             {"vt-henon", "a", "y", 10, "vt-henon: a sets no coordinate of its state (those that can: x, y)"},
             {"vt-henon", "x", "x", 10, "two different coordinates"},
             {"vt-henon", "x", "y", 0, "a grid of basins is 1 to 16384 cells a side"},
             {"vt-logistic", "seed", "seed", 10, "a state of two values or more"},
         }) {
        BasinTask t = task;
        t.x = c.x, t.y = c.y, t.width = c.width;
        EXPECT_FALSE(basins(load(c.cls), facts(c.cls), {c.cls, {}, {}}, t, out, error)) << c.error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// The pictures: the same bytes for any thread count; what the command
// refuses before any work.
TEST(Basins, PicturesAreTheSameForAnyThreadCount) {
    const std::string dir = ::testing::TempDir();
    struct Picture {
        std::vector<std::string> args;
    };
    const std::vector<Picture> pictures = {
        {{"--basins", "x", "-2", "2", "y", "-2", "2", "--size", "90x70", "vt-henon"}},
        {{"--section", "z = 27", "--orbits", "3", "--points", "3000", "--size", "200x200", "vt-lorenz"}},
        {{"--sweep", "c", "2", "6", "--maxima", "x", "--columns", "24", "--points", "30", "--size", "200x150",
          "vt-rossler"}},
        {{"--sweep", "r", "20", "200", "--section", "z = 27", "--columns", "16", "--points", "20", "--size",
          "200x150", "vt-lorenz"}},
        {{"--return", "z", "--points", "2000", "--size", "200x200", "vt-lorenz"}},
    };
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        std::string first;
        for (const char* threads : {"1", "3", "7"}) {
            const std::string file = dir + "/analysis-" + std::to_string(k) + "-" + threads + ".png";
            std::vector<std::string> args = {"plot", "--threads", threads, "-o", file};
            args.insert(args.end(), pictures[k].args.begin(), pictures[k].args.end());
            const RunResult r = run_vt(args);
            ASSERT_EQ(r.status, 0) << r.err;
            const std::string bytes = vt::test::file_bytes(file);
            ASSERT_GT(bytes.size(), 1000u);
            if (first.empty()) first = bytes;
            EXPECT_EQ(bytes, first) << pictures[k].args.back() << " on " << threads << " threads";
        }
    }
    struct Refused {
        std::vector<std::string> args;
        std::string line;
    };
    const std::string png = dir + "/refused.png";
    for (const Refused& c : std::vector<Refused>{
             {{"--basins", "x", "-2", "2", "y", "-2", "2", "--size", "0x10", "vt-henon"}, "--size 0x10"},
             {{"--basins", "x", "2", "-2", "y", "-2", "2", "vt-henon"}, "each range from below to above"},
             {{"--basins", "q", "-2", "2", "y", "-2", "2", "vt-henon"}, "q sets no coordinate of its state"},
             {{"--basins", "x", "-2", "2", "y", "-2", "2", "--points", "9", "vt-henon"}, "--basins takes no --points"},
             {{"--section", "z = 27", "vt-henon"}, "the section's \"z\" is no outlet of vt-henon"},
             {{"--section", "x = 0", "vt-henon"}, "a section's picture needs two outlets across and up"},
             {{"--sweep", "q", "1", "2", "--maxima", "x", "vt-rossler"}, "\"q\""},
             {{"--maxima", "x", "vt-rossler"}, "--maxima goes with --sweep"},
             {{"--return", "w", "vt-lorenz"}, "--return w: vt-lorenz has no such outlet"},
             {{"--return", "z", "--series", "vt-lorenz"}, "draw different pictures"},
             {{"--steps", "5", "vt-lorenz"}, "--steps goes with --section, --return and --maxima"},
         }) {
        std::vector<std::string> args = {"plot", "-o", png};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = run_vt(args);
        EXPECT_EQ(r.status, 2) << c.line;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // A plane never crossed: an empty picture and one line, status 0.
    const RunResult r = run_vt({"plot", "--section", "z = 300", "--points", "10", "-o", png, "vt-lorenz"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "vt plot: no crossings of z = 300 (up) within 1,000 steps a point: the picture is empty\n");
}

}  // namespace
