// vt::math against the C library, side by side on the same inputs:
//   math/<function>/<range>   ns a value of the C library's function, of
//                             ours and of our four-lane form, timed in turn
//                             in each iteration; ratio = ours / C library,
//                             four_ratio = four lanes / ours.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/math.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times three implementations of each function over one array of 4096 inputs and reports the cost
// per value. main registers an instantiation of side_by_side for each function and range; that
// builds the array once per run, then passes it through one() twice and four() once in each
// iteration. Only the passes are timed, not the making of the inputs.
std::vector<double> inputs(double lo, double hi) {
    std::vector<double> v(4096);
    // A fixed start makes the inputs the same in every run; the unsigned product below wraps
    // modulo 2^64.
    std::uint64_t s = 0x9e3779b97f4a7c15u;
    for (double& x : v) {
        s = s * 6364136223846793005u + 1442695040888963407u;
        // The top 53 bits fit a double exactly, and scaling gives a fraction in [0, 1). For -10 to
        // 10, s >> 11 equal to 2^52 gives 0.5 and so x = 0.
        x = lo + (hi - lo) * double(s >> 11) * 0x1p-53;
    }
    return v;
}

template <class F>
double one(const std::vector<double>& in, F f) {
    const auto start = Clock::now();
    double sum = 0;
    // Summing makes each result needed, so no call can be dropped as unused.
    for (double x : in) sum += f(x);
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <class F4>
double four(const std::vector<double>& in, F4 f) {
    const auto start = Clock::now();
    double sum = 0, out[4];
    // The size must be a multiple of four, as 4096 is, or the last call would be handed fewer than
    // four values.
    for (std::size_t i = 0; i < in.size(); i += 4) {
        f(&in[i], out);
        sum += (out[0] + out[1]) + (out[2] + out[3]);
    }
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <double (*Libc)(double), double (*Ours)(double), void (*Ours4)(const double*, double*)>
void side_by_side(benchmark::State& state, double lo, double hi) {
    const std::vector<double> in = inputs(lo, hi);
    double tc = 0, tv = 0, t4 = 0;
    for (auto _ : state) {
        // Declarators are evaluated left to right, so the three passes run back to back and a slow
        // drift in machine speed touches them alike.
        const double c = one(in, Libc), v = one(in, Ours), f = four(in, Ours4);
        tc += c;
        tv += v;
        t4 += f;
        state.SetIterationTime(c + v + f);
    }
    // Counts values, not calls: the 1024 four-lane calls of a pass count as 4096, which keeps
    // four_ns comparable with the others.
    const double n = double(state.iterations()) * double(in.size());
    state.counters["libc_ns"] = tc / n * 1e9;
    state.counters["vt_ns"] = tv / n * 1e9;
    state.counters["four_ns"] = t4 / n * 1e9;
    state.counters["ratio"] = tv / tc;
    state.counters["four_ratio"] = t4 / tv;
}

// std::sin is overloaded; a plain wrapper fixes the double version and gives the template one
// function to name.
double libc_sin(double x) { return std::sin(x); }
double libc_cos(double x) { return std::cos(x); }
double libc_tan(double x) { return std::tan(x); }
double libc_exp(double x) { return std::exp(x); }
double libc_tanh(double x) { return std::tanh(x); }
double libc_log(double x) { return std::log(x); }

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    namespace m = vt::math;
    const auto add = [](const char* name, auto fn, double lo, double hi) {
        // Without UseManualTime the library would ignore the times set in side_by_side and use its
        // own.
        benchmark::RegisterBenchmark(name, fn, lo, hi)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true);
    };
    add("math/sin/[-10,10]", side_by_side<libc_sin, m::sin, m::sin4>, -10, 10);
    add("math/cos/[-10,10]", side_by_side<libc_cos, m::cos, m::cos4>, -10, 10);
    add("math/tan/[-10,10]", side_by_side<libc_tan, m::tan, m::tan4>, -10, 10);
    add("math/exp/[-20,20]", side_by_side<libc_exp, m::exp, m::exp4>, -20, 20);
    add("math/tanh/[-20,20]", side_by_side<libc_tanh, m::tanh, m::tanh4>, -20, 20);
    add("math/tanh/[-3,3]", side_by_side<libc_tanh, m::tanh, m::tanh4>, -3, 3);
    // The lower bound is the smallest normal double, which keeps zero, where log is infinite, out
    // of the inputs.
    add("math/log/(0,100]", side_by_side<libc_log, m::log, m::log4>, 0x1p-1022, 100);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
