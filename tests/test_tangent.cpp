// The tangent map: dual numbers against differences, and every class's
// tangent, derived from its step, against the step itself: the same values
// to the bit, a Jacobian that central differences agree with, the instance
// left as it was, kinks reported where the step branches on its state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>

#include "classdata/classdata.h"
#include "explore/instance.h"
#include "frame/dual.h"

namespace {

using D2 = vt::Dual<2>;

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); }

TEST(Dual, ValuesAreTheDoublesAndSlopesTheDifferences) {
    struct Case {
        const char* name;
        std::function<double(double)> plain;
        std::function<D2(D2)> dual;
        double at;
    };
    const std::vector<Case> cases = {
        {"sin", [](double v) { return vt::sin(v); }, [](D2 v) { return vt::sin(v); }, 0.7},
        {"cos", [](double v) { return vt::cos(v); }, [](D2 v) { return vt::cos(v); }, 2.1},
        {"tan", [](double v) { return vt::tan(v); }, [](D2 v) { return vt::tan(v); }, 0.4},
        {"exp", [](double v) { return vt::exp(v); }, [](D2 v) { return vt::exp(v); }, -1.3},
        {"tanh", [](double v) { return vt::tanh(v); }, [](D2 v) { return vt::tanh(v); }, 0.9},
        {"log", [](double v) { return vt::log(v); }, [](D2 v) { return vt::log(v); }, 3.5},
        {"sqrt", [](double v) { return vt::sqrt(v); }, [](D2 v) { return vt::sqrt(v); }, 2.25},
        {"fabs", [](double v) { return vt::fabs(v); }, [](D2 v) { return vt::fabs(v); }, -0.8},
        {"fmod", [](double v) { return vt::fmod(v, 0.75); }, [](D2 v) { return vt::fmod(v, 0.75); }, 2.3},
        {"floor", [](double v) { return vt::floor(v); }, [](D2 v) { return vt::floor(v); }, 2.3},
        {"quotient", [](double v) { return 3 / (v * v + 1.0); }, [](D2 v) { return 3 / (v * v + 1.0); }, 0.6},
        {"mixed", [](double v) { return (2 * v - 1) * (v / 4) + 0.5f; },
         [](D2 v) { return (2 * v - 1) * (v / 4) + 0.5f; }, -1.7},
        {"compound",
         [](double v) {
             double r = v;
             r *= v, r -= 2, r /= 3, r += v;
             return r;
         },
         [](D2 v) {
             D2 r = v;
             r *= v, r -= 2, r /= 3, r += v;
             return r;
         },
         1.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const D2 r = c.dual(D2::input(c.at, 1));
        EXPECT_TRUE(same_bits(r.v, c.plain(c.at)));
        EXPECT_EQ(r.d[0], 0);
        const double h = 1e-6;
        const double slope = (c.plain(c.at + h) - c.plain(c.at - h)) / (2 * h);
        EXPECT_NEAR(r.d[1], slope, 1e-7 * (1 + std::fabs(slope)));
    }
}

TEST(Dual, KinksOfVaryingValuesOnlyAndOneSidedAtThem) {
    const D2 x = D2::input(0.0, 0), c(0.0);
    struct Case {
        const char* name;
        std::function<D2()> run;
        unsigned kinks;
        double slope;  // along input 0
    };
    const std::vector<Case> cases = {
        {"fabs at 0: the slope of +0's side", [&] { return vt::fabs(x); }, 1, 1},
        {"fabs of a constant", [&] { return vt::fabs(c); }, 0, 0},
        {"a branch on the state", [&] { return x < 0 ? -x : x; }, 1, 1},
        {"a branch on a constant", [&] { return c < 0 ? -x : x; }, 0, 1},
        {"fmod folds, slope 1", [&] { return vt::fmod(x + 7.5, 2.0); }, 1, 1},
        {"floor rounds, slope 0", [&] { return vt::floor(x * 3 + 1.5); }, 1, 0},
        {"a smooth step", [&] { return vt::sin(x) * x; }, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        vt::dual_kinks() = 0;
        const D2 r = k.run();
        EXPECT_EQ(vt::dual_kinks(), k.kinks);
        EXPECT_EQ(r.d[0], k.slope);
    }
}

// ---- every class ------------------------------------------------------------------

struct Loaded {
    std::string name;
    vt::host::ClassDef* cls = nullptr;
    vt::classdata::Facts facts;
    std::vector<std::string> messages;  // an orbit that stays bounded and moves
};

std::vector<Loaded> every_class() {
    std::vector<Loaded> out;
    for (const std::string& name : vt::host::list_classes({VT_PLUGIN_DIR})) {
        Loaded l;
        l.name = name;
        std::string error;
        l.cls = vt::host::load_class(name, {VT_PLUGIN_DIR}, error);
        EXPECT_TRUE(l.cls) << error;
        EXPECT_TRUE(vt::classdata::read_facts(name, vt::host::SearchPath{VT_PLUGIN_DIR}, l.facts, error))
            << error;
        if (!l.cls) continue;
        if (!l.facts.live.empty())
            l.messages = l.facts.live;
        else if (const vt::classdata::Preset* p = vt::classdata::find_preset(l.facts, ""))
            l.messages = p->messages;
        out.push_back(std::move(l));
    }
    EXPECT_GT(out.size(), 20u);
    return out;
}

std::unique_ptr<vt::explore::Instance> make(const Loaded& l) {
    std::string error;
    auto i = vt::explore::Instance::make(*l.cls, {}, l.messages, error);
    EXPECT_TRUE(i) << l.name << ": " << error;
    return i;
}

TEST(Tangent, EveryClassWhoseBangIsAStepOverNumbersHasOne) {
    // Their bangs are their own (vt-baker's mode byte, vt-fibonacci's bang
    // that does not step) or they count in integers.
    const std::set<std::string> without = {"vt-baker", "vt-collatz", "vt-fibonacci"};
    for (const Loaded& l : every_class()) {
        SCOPED_TRACE(l.name);
        int dimension = -1;
        const vt::Tangent t = vt::embed::tangent_of(reinterpret_cast<const vt::Class*>(l.cls), &dimension);
        EXPECT_EQ(t == nullptr, without.count(l.name) == 1);
        EXPECT_EQ(l.facts.tangent, t != nullptr);
        if (!t) {
            EXPECT_EQ(dimension, 0);
            EXPECT_FALSE(l.facts.no_tangent.empty());
            continue;
        }
        EXPECT_EQ(dimension, static_cast<int>(l.facts.outlets.size()));
    }
}

// The dual step's values are the step's, to the bit, along 3000 steps of
// an orbit; the tangent leaves the instance as it was (its twin, never
// asked, sends the same); and the step branches on its state exactly in
// the classes whose class data says where (kinks).
TEST(Tangent, ValuesAreTheStepsToTheBitAndTheInstanceStaysAsItWas) {
    for (const Loaded& l : every_class()) {
        if (!l.cls->tangent) continue;
        SCOPED_TRACE(l.name);
        auto asked = make(l), twin = make(l);
        ASSERT_TRUE(asked && twin);
        const std::size_t n = static_cast<std::size_t>(l.cls->dimension);
        std::vector<double> jacobian(n * n), next(n);
        unsigned flags = 0;
        for (int k = 0; k < 3000; ++k) {
            flags |= l.cls->tangent(asked->object(), nullptr, jacobian.data(), next.data());
            asked->bang();
            twin->bang();
            for (std::size_t j = 0; j < n; ++j)
                ASSERT_TRUE(same_bits(asked->values()[j], twin->values()[j])) << "step " << k;
            // The values the next bang sends are those the step made.
            std::vector<double> made = next;
            asked->bang();
            twin->bang();
            for (std::size_t j = 0; j < n; ++j)
                ASSERT_TRUE(same_bits(asked->values()[j], made[j])) << "step " << k << ", outlet " << j;
        }
        EXPECT_EQ((flags & vt::TANGENT_KINK) != 0, !l.facts.kinks.empty()) << l.facts.kinks;
    }
}

// At points along an orbit, each column of the Jacobian against central
// differences of the step (its values, from the tangent at a moved state).
// Where the step meets a kink between the moved states, the Jacobian is a
// one-sided derivative: it agrees with the difference on one side.
TEST(Tangent, JacobianAgreesWithDifferences) {
    for (const Loaded& l : every_class()) {
        if (!l.cls->tangent) continue;
        SCOPED_TRACE(l.name);
        auto inst = make(l);
        ASSERT_TRUE(inst);
        const std::size_t n = static_cast<std::size_t>(l.cls->dimension);
        std::vector<double> jacobian(n * n), state(n), next(n), up(n), down(n), ignored(n * n), moved(n);
        for (int point = 0; point < 6; ++point) {
            for (int k = 0; k < 97; ++k) inst->bang();
            l.cls->tangent(inst->object(), nullptr, jacobian.data(), state.data());
            inst->bang();  // the instance now holds `state`
            const bool kinked = l.cls->tangent(inst->object(), nullptr, jacobian.data(), next.data()) != 0;
            double scale = 0;
            for (double v : jacobian) scale = std::max(scale, std::fabs(v));
            for (std::size_t j = 0; j < n; ++j) {
                const double h = 1e-6 * (1 + std::fabs(state[j]));
                moved = state;
                moved[j] = state[j] + h;
                l.cls->tangent(inst->object(), moved.data(), ignored.data(), up.data());
                moved[j] = state[j] - h;
                l.cls->tangent(inst->object(), moved.data(), ignored.data(), down.data());
                for (std::size_t i = 0; i < n; ++i) {
                    const double slope = jacobian[i * n + j];
                    const double central = (up[i] - down[i]) / (2 * h);
                    const bool near = std::fabs(slope - central) <= 1e-5 * (1 + scale);
                    const bool one_side = kinked && (std::fabs(slope - (up[i] - next[i]) / h) <= 1e-4 * (1 + scale) ||
                                                     std::fabs(slope - (next[i] - down[i]) / h) <= 1e-4 * (1 + scale));
                    EXPECT_TRUE(near || one_side) << "d next[" << i << "] / d state[" << j << "] at point " << point
                                                  << ": " << slope << " against " << central;
                }
            }
        }
    }
}

}  // namespace
