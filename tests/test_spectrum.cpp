// The whole Lyapunov spectrum from the tangent maps: the published spectra
// and dimensions, the sum of the exponents against the mean log |det J| for
// every class, the Kaplan-Yorke dimension and the QR on their own, and what
// vt lyapunov --spectrum prints and refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "explore/spectrum.h"
#include "harness.h"
#include "process.h"

namespace {

using namespace vt::explore;
using vt::classdata::Facts;
using vt::test::run_vt;
using vt::test::RunResult;

struct Loaded {
    vt::host::ClassDef* cls = nullptr;
    Facts facts;
};

Loaded load(const std::string& name) { return {&vt::test::load(name), vt::test::facts(name)}; }

// Sources: J. C. Sprott, Chaos and Time-Series Analysis (Oxford, 2003),
// appendix A, for all but the logistic map, whose exponent at 4 is ln 2. A
// flow's exponents are per unit of time; its zero must lie within its error
// bar, every other exponent and the dimension within 0.5 %, or two error
// bars where those are wider (vt-thomas's first, 0.0349, whose error bar
// is 2 % of it after 4 10^6 steps).
TEST(Spectrum, PublishedSpectraAndDimensions) {
    struct Case {
        std::string cls;
        std::vector<std::string> messages;
        std::vector<Drive> exact;
        long steps;
        std::vector<double> published;
        double dimension;
        // Filled in by the run.
        Spectrum result = {};
        std::string error = {};
    };
    std::vector<Case> cases = {
        {"vt-henon", {}, {{"a", 1.4}, {"b", 0.3}}, 1000000, {0.41922, -1.62319}, 1.25827},
        // Heun's step at dt 0.01 puts the third exponent 0.5 % too high; at 0.005 within 0.1 %.
        {"vt-lorenz", {"dt 0.005"}, {{"a", 10}, {"r", 28}, {"c", 8.0 / 3.0}}, 1000000, {0.9056, 0, -14.5723},
         2.06215},
        {"vt-rossler", {}, {{"a", 0.2}, {"b", 0.2}, {"c", 5.7}}, 1000000, {0.0714, 0, -5.3943}, 2.0132},
        // b = 0.18; the sum is -3 b, the divergence of the flow.
        {"vt-thomas", {}, {{"b", 0.18}}, 4000000, {0.0349, 0, -0.5749}, 2.0607},
        {"vt-logistic", {"lambda 4"}, {}, 1000000, {std::log(2.0)}, 1},
    };
    // Classes are loaded on one thread, then run on many.
    std::vector<Loaded> loaded;
    for (const Case& c : cases) loaded.push_back(load(c.cls));
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < cases.size(); ++k)
        threads.emplace_back([&c = cases[k], &l = loaded[k]] {
            try {
                SpectrumOptions o;
                o.steps = c.steps;
                if (!spectrum(*l.cls, l.facts, {c.cls, {}, c.messages, c.exact}, o, c.result, c.error))
                    c.error = c.error.empty() ? "no spectrum" : c.error;
            } catch (const std::exception& e) {
                c.error = e.what();
            }
        });
    for (std::thread& t : threads) t.join();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        ASSERT_TRUE(c.error.empty()) << c.error;
        const Spectrum& s = c.result;
        ASSERT_EQ(s.kind, Spectrum::ok);
        ASSERT_EQ(s.exponents.size(), c.published.size());
        const double per = s.timed ? s.dt : 1;
        for (std::size_t k = 0; k < c.published.size(); ++k) {
            const double value = s.exponents[k] / per, error = s.errors[k] / per;
            EXPECT_GT(error, 0) << "exponent " << k + 1;
            if (c.published[k] == 0)
                EXPECT_LE(std::fabs(value), error) << "exponent " << k + 1 << ": " << value;
            else
                EXPECT_NEAR(value, c.published[k], std::max(0.005 * std::fabs(c.published[k]), 2 * error))
                    << "exponent " << k + 1;
        }
        EXPECT_NEAR(s.dimension, c.dimension, 0.005 * c.dimension);
        EXPECT_FALSE(s.kinked);
    }
}

// log |det J| by elimination with partial pivoting, J row by row.
double log_det(std::vector<double> a, int n) {
    double sum = 0;
    for (int k = 0; k < n; ++k) {
        int p = k;
        for (int i = k + 1; i < n; ++i)
            if (std::fabs(a[i * n + k]) > std::fabs(a[p * n + k])) p = i;
        for (int j = 0; j < n; ++j) std::swap(a[k * n + j], a[p * n + j]);
        const double pivot = a[k * n + k];
        sum += std::log(std::fabs(pivot));
        for (int i = k + 1; i < n; ++i) {
            const double f = a[i * n + k] / pivot;
            for (int j = k; j < n; ++j) a[i * n + j] -= f * a[k * n + j];
        }
    }
    return sum;
}

// The exponents sum to the mean of log |det J| along the orbit, whatever
// the QR did: for every class with a spectrum, along the orbit that keeps it
// bounded and moving.
TEST(Spectrum, ExponentsSumToTheMeanLogDeterminant) {
    int measured = 0;
    for (const std::string& name : vt::host::list_classes({VT_PLUGIN_DIR})) {
        Loaded l = load(name);
        if (!no_spectrum(l.facts).empty()) continue;
        SCOPED_TRACE(name);
        std::vector<std::string> messages = l.facts.live;
        if (messages.empty())
            if (const vt::classdata::Preset* p = vt::classdata::find_preset(l.facts, "")) messages = p->messages;
        SpectrumOptions o;
        o.steps = 20000;
        o.transient = 500;
        o.every = 3;
        Spectrum s;
        std::string error;
        ASSERT_TRUE(spectrum(*l.cls, l.facts, {name, {}, messages}, o, s, error)) << error;
        if (s.kind != Spectrum::ok) continue;
        std::unique_ptr<Instance> inst = Instance::make(*l.cls, {}, messages, error);
        ASSERT_TRUE(inst) << error;
        const int n = l.cls->dimension;
        std::vector<double> jacobian(static_cast<std::size_t>(n) * n);
        for (long k = 0; k < o.transient; ++k) inst->bang();
        double sum = 0;
        for (long k = 0; k < o.steps; ++k) {
            l.cls->tangent(inst->object(), nullptr, jacobian.data(), nullptr);
            sum += log_det(jacobian, n);
            inst->bang();
        }
        double total = 0;
        for (double e : s.exponents) total += e;
        const double mean = sum / static_cast<double>(o.steps);
        EXPECT_NEAR(total, mean, 1e-9 * (1 + std::fabs(mean)));
        ++measured;
    }
    EXPECT_GE(measured, 15);
}

TEST(Spectrum, KaplanYorkeDimension) {
    struct Case {
        std::vector<double> exponents;
        double dimension;
    };
    const std::vector<Case> cases = {
        {{0.5, -1}, 1.5},
        {{-1, 0.5}, 1.5},  // in any order
        {{-0.1, -1}, 0},
        {{0.2, 0.1}, 2},
        {{1, -0.5, -1}, 2.5},
        {{0.9056, 0, -14.5723}, 2 + 0.9056 / 14.5723},
        {{0.1, -0.1}, 2},  // a sum of exactly 0 counts
        {{}, 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(kaplan_yorke(c.exponents), c.dimension);
}

// Q R gives A back, Q is orthonormal, R's diagonal is r: on a plain matrix,
// on one whose columns are nearly parallel (projected twice), with a column
// of 0 and on one of 1 x 1.
TEST(Spectrum, QrGivesAnOrthonormalFrame) {
    struct Case {
        const char* name;
        int n;
        std::vector<double> a;  // column by column
    };
    const std::vector<Case> cases = {
        {"plain", 3, {2, 1, 0, -1, 3, 1, 0.5, 0.25, 4}},
        {"nearly parallel", 3, {1, 1, 1, 1, 1, 1 + 1e-9, 1, 1 + 1e-9, 1 - 2e-9}},
        {"a column of 0", 2, {0, 0, 3, 4}},
        {"one", 1, {-2.5}},
        {"five", 5, {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4, 6, 2, 6, 4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = c.n;
        std::vector<double> q = c.a, r(static_cast<std::size_t>(n));
        qr(n, q.data(), r.data());
        auto Q = [&](int i, int j) { return q[static_cast<std::size_t>(j * n + i)]; };
        auto A = [&](int i, int j) { return c.a[static_cast<std::size_t>(j * n + i)]; };
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                double qq = 0, ra = 0;  // (Q^T Q)_ij, (Q^T A)_ij = R_ij
                for (int m = 0; m < n; ++m) qq += Q(m, i) * Q(m, j), ra += Q(m, i) * A(m, j);
                const bool zero = r[static_cast<std::size_t>(i)] == 0;  // a column of 0 stays 0
                if (!zero && r[static_cast<std::size_t>(j)] != 0) {
                    EXPECT_NEAR(qq, i == j ? 1 : 0, 1e-12);
                }
                if (i > j) {
                    EXPECT_NEAR(ra, 0, 1e-12) << i << " " << j;
                } else if (i == j) {
                    EXPECT_NEAR(ra, r[static_cast<std::size_t>(i)], 1e-12);
                }
            }
    }
}

TEST(Spectrum, CommandPrintsRefusesAndReportsBlowups) {
    // The table: exponents largest first, the dimension, the steps.
    RunResult r = run_vt({"lyapunov", "--spectrum", "--steps", "20000", "--exact", "a 1.4", "vt-henon"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("exponent     per step     error\n1            0.4", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n2            -1.6"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\ndimension 1.2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("steps     20000 after a transient of 1000, a QR every 1 step\n"), std::string::npos);
    // A flow: per unit of time too; a kink said.
    r = run_vt({"lyapunov", "--spectrum", "--steps", "20000", "--every", "5", "--json", "vt-lorenz"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* key : {"\"exponents\": [0.00", "\"per_time\": [0.", "\"dimension\": 2.0", "\"every\": 5",
                            "\"kinks\": false", "\"outcome\": \"ok\", \"at\": null}\n"})
        EXPECT_NE(r.out.find(key), std::string::npos) << key << " in " << r.out;
    r = run_vt({"lyapunov", "--spectrum", "--steps", "2000", "vt-ginger"});
    EXPECT_NE(r.out.find("\nkinks     the step branches on its state: one-sided derivatives"), std::string::npos)
        << r.out;
    // A blow-up is a measurement: status 0, one line.
    r = run_vt({"lyapunov", "--spectrum", "vt-lyapunov"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "vt-lyapunov: the orbit blows up (NaN or infinite) at step 12: no spectrum\n");
    // So is a frame that leaves the doubles' range between two QRs.
    r = run_vt({"lyapunov", "--spectrum", "--every", "5000", "--steps", "10000", "vt-henon"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("vt-henon: the frame overflows between two QRs at step"), std::string::npos) << r.out;

    struct Refused {
        std::vector<std::string> args;
        std::string line;
    };
    const std::vector<Refused> refused = {
        {{"lyapunov", "--spectrum", "vt-collatz"},
         "vt lyapunov: vt-collatz has no tangent map: an integer sequence, which has no derivative\n"},
        {{"lyapunov", "--spectrum", "vt-baker"},
         "vt lyapunov: vt-baker has no tangent map: its bang is not a step over a record of a number type, "
         "from which the tangent is derived\n"},
        {{"lyapunov", "--spectrum", "vt-henonf"},
         "vt lyapunov: vt-henonf: its outlets are not its state: its outlets send the orbit turned by an angle "
         "that grows with its clock, not the state\n"},
        {{"lyapunov", "--every", "2", "vt-henon"}, "vt lyapunov: --every goes with --spectrum\n"},
        {{"lyapunov", "--spectrum", "--sweep", "a", "1", "1.4", "vt-henon"},
         "vt lyapunov: --spectrum is of one setting: not with --sweep or --plane\n"},
    };
    for (const Refused& c : refused) {
        r = run_vt(c.args);
        EXPECT_EQ(r.status, 2) << c.line;
        EXPECT_EQ(r.err, c.line);
        EXPECT_EQ(r.out, "");
    }
    r = run_vt({"lyapunov", "--spectrum", "--every", "0", "vt-henon"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--every 0: "), std::string::npos) << r.err;
    // vt info and vt list --json say whether a class has a tangent map.
    EXPECT_NE(run_vt({"info", "vt-lorenz"}).out.find("\ntangent map\n  derived from its step: vt lyapunov --spectrum "
                                                   "vt-lorenz\n"),
              std::string::npos);
    EXPECT_NE(run_vt({"info", "vt-collatz"}).out.find("\ntangent map\n  none: an integer sequence"),
              std::string::npos);
    // Those without are the three of Tangent.EveryClassWhoseBangIsAStepOverNumbersHasOne.
    const std::string listed = run_vt({"list", "--json"}).out;
    std::size_t without = 0;
    for (std::size_t at = 0; (at = listed.find("\"tangent\": false", at)) != std::string::npos; ++at) ++without;
    EXPECT_EQ(without, 3u);
    EXPECT_NE(listed.find("\"name\": \"vt-collatz\", \"kind\": \"sequence\""), std::string::npos);
}

}  // namespace
