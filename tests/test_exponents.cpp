// Every class whose class data gives its largest Lyapunov exponent (published,
// or computed here with an error bar) matches it: vt lyapunov's estimate at
// the class's first preset, 10^6 steps after the transient unless the class
// data asks for more, within 1 % (2 % where the exponent is below 0.05)
// or, for one computed with an error bar, within twice the bar where that
// is wider; per step for a map and per unit of time for a flow.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <thread>

#include "classdata/classdata.h"
#include "explore/lyapunov.h"

namespace {

using vt::classdata::Facts;
using vt::explore::Result;

struct Measured {
    std::string name, error;
    Facts facts;
    Result result;
};

TEST(Exponents, EveryClassMatchesItsClassData) {
    std::vector<Measured> classes;
    for (const std::string& name : vt::host::list_classes({VT_PLUGIN_DIR})) {
        Measured m{name, "", {}, {}};
        ASSERT_TRUE(vt::classdata::read_facts(name, vt::host::SearchPath{VT_PLUGIN_DIR}, m.facts, m.error))
            << m.error;
        if (m.facts.exponent.given) classes.push_back(std::move(m));
    }
    ASSERT_FALSE(classes.empty());
    // The classes on every core; each run is its own and gives the same bits on any thread.
    std::size_t next = 0;
    std::mutex lock;
    auto work = [&] {
        for (;;) {
            Measured* m;
            {
                std::lock_guard<std::mutex> hold(lock);
                if (next == classes.size()) return;
                m = &classes[next++];
            }
            vt::host::ClassDef* cls = vt::host::load_class(m->name, {VT_PLUGIN_DIR}, m->error);
            const vt::classdata::Preset* first = vt::classdata::find_preset(m->facts, "");
            if (!cls || !first) {
                if (!first) m->error = "no preset to measure at";
                continue;
            }
            vt::explore::Options o;
            o.steps = m->facts.exponent.steps;
            if (!vt::explore::lyapunov(*cls, m->facts, {m->name, {}, first->messages}, o, m->result,
                                       m->error))
                m->error = m->error.empty() ? "no estimate" : m->error;
        }
    };
    {
        std::vector<std::thread> threads;
        for (unsigned k = 0; k < std::max(1u, std::thread::hardware_concurrency()); ++k)
            threads.emplace_back(work);
        for (std::thread& t : threads) t.join();
    }
    for (const Measured& m : classes) {
        const vt::classdata::Exponent& e = m.facts.exponent;
        SCOPED_TRACE(m.name + ": " + e.source);
        ASSERT_TRUE(m.error.empty()) << m.error;
        ASSERT_EQ(m.result.kind, Result::ok);
        const bool flow =
            m.facts.kind == vt::classdata::Kind::flow || m.facts.kind == vt::classdata::Kind::driven;
        ASSERT_EQ(m.result.timed, flow) << "a flow's exponent is per unit of time";
        const double value = flow ? m.result.per_time() : m.result.exponent;
        // A computed exponent holds within twice its error bar, where that is wider.
        const double tolerance =
            std::max((std::fabs(e.value) < 0.05 ? 0.02 : 0.01) * std::fabs(e.value), 2 * e.error);
        EXPECT_NEAR(value, e.value, tolerance);
    }
}

}  // namespace
