// Benchmarks of the whole spectrum and of basins, each a ratio or a time
// against a published one, measured in the same run:
//   spectrum/vt-henon-heilles  the 4 exponents over 10^4 steps (energy near
//                              1/6), ms a run, and 95.7 ms / that
//   spectrum_cost/vt-lorenz    the spectrum over 10^6 steps / the largest
//                              exponent alone over the same steps
//   basins/threads:T           1000 x 1000 starts of vt-henon: the speed-up
//                              on T threads against the fastest of two
//                              one-thread runs, measured first
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "bench/live.h"
#include "bench/speedup.h"
#include "explore/basins.h"
#include "explore/lyapunov.h"
#include "explore/spectrum.h"

namespace {

using namespace vt;
using Clock = std::chrono::steady_clock;
using bench::load;
using bench::Loaded;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Only the call to explore::spectrum lies between the two clock readings. Loading the class,
// finding the preset and creating the result stay outside the figure.
void henon_heiles(benchmark::State& state) {
    Loaded l = load("vt-henon-heilles");
    if (!l.cls) return state.SkipWithError("vt-henon-heilles not on the plug-in path");
    const classdata::Preset* sixth = classdata::find_preset(l.facts, "sixth");
    if (!sixth) return state.SkipWithError("no preset sixth");
    explore::SpectrumOptions o;
    o.steps = 10000;
    o.transient = 0;
    const explore::Setup setup{"vt-henon-heilles", {}, sixth->messages};
    double total = 0;
    std::string error;
    for (auto _ : state) {
        explore::Spectrum s;
        const auto start = Clock::now();
        if (!explore::spectrum(*l.cls, l.facts, setup, o, s, error)) return state.SkipWithError(error.c_str());
        const double t = since(start);
        benchmark::DoNotOptimize(s.exponents.data());
        // A run that stops early would give a short and flattering time, so a result of another
        // kind, or without four exponents, ends the benchmark with an error.
        if (s.kind != explore::Spectrum::ok || s.exponents.size() != 4) return state.SkipWithError("no spectrum");
        total += t;
        state.SetIterationTime(t);
    }
    // The total is in seconds, so this is the mean per run in ms. A mean of 47.85 ms would give
    // 95.7 / 47.85 = 2 for "faster".
    const double ms = total / static_cast<double>(state.iterations()) * 1e3;
    state.counters["ms"] = ms;
    state.counters["faster"] = 95.7 / ms;  // the published time of the same spectrum
}

// Both computations run in turn within the same iteration, over the same number of steps, so a
// change in the machine's speed during the run touches both sides of the ratio.
void lorenz_cost(benchmark::State& state) {
    Loaded l = load("vt-lorenz");
    if (!l.cls) return state.SkipWithError("vt-lorenz not on the plug-in path");
    const long steps = 1000000;
    const explore::Setup setup{"vt-lorenz", {}, {}};
    double t_spectrum = 0, t_largest = 0;
    std::string error;
    for (auto _ : state) {
        explore::SpectrumOptions so;
        so.steps = steps;
        explore::Spectrum s;
        auto start = Clock::now();
        explore::spectrum(*l.cls, l.facts, setup, so, s, error);
        const double a = since(start);
        explore::Options o;
        o.steps = steps;
        explore::Result r;
        start = Clock::now();
        explore::lyapunov(*l.cls, l.facts, setup, o, r, error);
        const double b = since(start);
        benchmark::DoNotOptimize(s.exponents.data());
        benchmark::DoNotOptimize(r.exponent);
        t_spectrum += a;
        t_largest += b;
        state.SetIterationTime(a + b);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["spectrum_ms"] = t_spectrum / n * 1e3;
    state.counters["largest_ms"] = t_largest / n * 1e3;
    // The iteration count divides out, so the ratio of the totals equals the ratio of the two
    // means.
    state.counters["ratio"] = t_spectrum / t_largest;
}

double basins_seconds(const Loaded& l, int threads) {
    explore::BasinTask t;
    t.x = "x", t.y = "y";
    t.x0 = t.y0 = -2;
    t.x1 = t.y1 = 2;
    t.width = t.height = 1000;
    t.threads = threads;
    explore::Basins out;
    std::string error;
    const auto start = Clock::now();
    explore::basins(*l.cls, l.facts, {"vt-henon", {}, {}, {{"a", 1.4}, {"b", 0.3}}}, t, out, error);
    return since(start);
}

// Kept outside the benchmark function because the library calls that once for each thread count.
// bench::speedup measures the one-thread time only while this is 0, so later thread counts reuse
// the first measurement.
double one_thread = 0;

// The lambda refers to the local class data, which outlives each call since speedup returns before
// it goes.
void basins_speedup(benchmark::State& state) {
    Loaded l = load("vt-henon");
    if (!l.cls) return state.SkipWithError("vt-henon not on the plug-in path");
    bench::speedup(state, one_thread, 2, [&](int threads) { return basins_seconds(l, threads); });
}

// With UseManualTime the library reports what SetIterationTime was given, not its own clock.
BENCHMARK(henon_heiles)->Name("spectrum/vt-henon-heilles")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(lorenz_cost)->Name("spectrum_cost/vt-lorenz")->UseManualTime()->Unit(benchmark::kMillisecond);
// One iteration per thread count, so the speed-up is the one-thread time over a single run. With 6
// cores the counts registered are 1, 2, 4 and 6.
BENCHMARK(basins_speedup)
    ->Name("basins/threads")
    ->Apply(bench::thread_counts)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
