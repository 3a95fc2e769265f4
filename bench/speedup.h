// A thread speed-up as a benchmark figure: the work on the benchmark's
// thread count against the fastest of a few one-thread runs, measured once,
// first; with the speed-up per thread and the machine's cores beside it.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <thread>

namespace vt::bench {

// seconds(T): one run of the work on T threads. *one keeps the one-thread
// time (0 until measured), the fastest of `ones` runs, so that a slow one
// does not inflate the speed-ups.
inline void speedup(benchmark::State& state, double& one, int ones, const std::function<double(int)>& seconds) {
    const int threads = static_cast<int>(state.range(0));
    if (one == 0) {
        one = seconds(1);
        for (int k = 1; k < ones; ++k) one = std::min(one, seconds(1));
    }
    double total = 0;
    for (auto _ : state) {
        const double s = seconds(threads);
        total += s;
        state.SetIterationTime(s);
    }
    state.counters["speedup"] = one / (total / static_cast<double>(state.iterations()));
    state.counters["per_thread"] = state.counters["speedup"] / threads;
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}

// The thread counts: 1, 2, 4, ... below the cores, and the cores.
inline void thread_counts(benchmark::internal::Benchmark* b) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int t = 1; t < cores; t *= 2) b->Arg(t);
    b->Arg(cores);
}

}  // namespace vt::bench
