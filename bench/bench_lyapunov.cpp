// Benchmarks of the exponent engine, each a ratio measured in the same run:
//   lyapunov/<class>   ns per step of an exponent against ns per bang of one
//                      instance over the same steps (both through explore::Instance)
//   plane/threads:T    a Markus-Lyapunov plane of vt-logistic on T threads: the
//                      speed-up against the fastest of three runs on one thread, measured first
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "bench/live.h"
#include "bench/speedup.h"
#include "explore/lyapunov.h"
#include "explore/scan.h"

namespace {

using namespace vt;
using Clock = std::chrono::steady_clock;

using bench::load;
using bench::Loaded;

// Measures the exponent engine in two ways: its cost per step beside plain banging, and how its
// plane scan scales with threads. Both benchmarks load their class first and end with an error if
// that fails, then report times taken by hand from a steady clock, so what is built before a clock
// starts stays out of the figures. lyapunov_cost times its two sides in turn within an iteration
// and divides the sums at the end. plane_speedup hands plane_seconds to the shared speed-up
// helper.
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void lyapunov_cost(benchmark::State& state, const std::string& name, std::vector<std::string> messages) {
    Loaded l = load(name);
    if (!l.cls) return state.SkipWithError("class not on the plug-in path");
    const long steps = 200000;
    explore::Options o;
    o.steps = steps;
    // A transient would add steps to the timed run that the division by steps below does not
    // count.
    o.transient = 0;
    const explore::Setup setup{name, {}, messages};
    double t_exponent = 0, t_bangs = 0;
    std::string error;
    for (auto _ : state) {
        auto one = explore::Instance::make(*l.cls, {}, messages, error);
        auto start = Clock::now();
        // Times 200001 bangs where n below counts 200000 an iteration, a difference of 5 parts in
        // a million.
        for (long k = 0; k < steps + 1; ++k) one->bang();
        const double b = since(start);
        // Built after b is taken and before the clock restarts, so its construction counts for
        // neither side.
        auto e = explore::Estimator::make(*l.cls, l.facts, setup, o, error);
        start = Clock::now();
        explore::Result r = e->run();
        const double a = since(start);
        // Keeps the result in use, so the compiler cannot drop the work that produced it.
        benchmark::DoNotOptimize(r.exponent);
        t_exponent += a;
        t_bangs += b;
        state.SetIterationTime(a + b);
    }
    // Ten iterations make n 2000000, so 0.1 s in all comes out as 50 ns a step.
    const double n = static_cast<double>(state.iterations()) * steps;
    state.counters["ns_per_step"] = t_exponent / n * 1e9;
    state.counters["ns_per_bang"] = t_bangs / n * 1e9;
    state.counters["ratio"] = t_exponent / t_bangs;
}

double plane_seconds(const Loaded& l, int threads) {
    explore::Options o;
    o.steps = 1000;
    o.transient = 200;
    explore::PlaneTask task;
    task.x_selector = task.y_selector = "lambda";
    task.x0 = task.y0 = 2;
    task.x1 = task.y1 = 4;
    task.width = 160;
    task.height = 120;
    task.sequence = "AB";
    std::vector<double> values;
    std::string error;
    const auto start = Clock::now();
    explore::plane(*l.cls, l.facts, {"vt-logistic", {}, {}}, o, task, 0, 1, threads, values, error);
    return since(start);
}

// At file level because plane_speedup is called anew for each thread count and a local would be
// lost between calls.
double one_thread = 0;

void plane_speedup(benchmark::State& state) {
    Loaded l = load("vt-logistic");
    if (!l.cls) return state.SkipWithError("vt-logistic not on the plug-in path");
    bench::speedup(state, one_thread, 3, [&](int threads) { return plane_seconds(l, threads); });
}

// The macro turns its second argument into text, spaces included, so a filter must match "vt -
// logistic" in the name.
BENCHMARK_CAPTURE(lyapunov_cost, vt - logistic, "vt-logistic", {"lambda 4"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(lyapunov_cost, vt - henon, "vt-henon", {})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(lyapunov_cost, vt - lorenz, "vt-lorenz", {})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(lyapunov_cost, vt - duffing, "vt-duffing", {})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(plane_speedup)
    ->Name("plane/threads")
    ->Apply(bench::thread_counts)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
