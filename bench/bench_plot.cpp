// Benchmarks of the pictures, each figure a ratio of two things measured in the same run:
//   density/vt-clifford    ns per plotted point of a density picture (vt plot with a
//                          range, one pass) against ns per bang through the host
//   sweep/vt-logistic/T    a sweep diagram on T threads against the same on 1: the
//                          speed-up, and it divided by T (the efficiency)
//   orbit1e8/vt-clifford   a Clifford density picture of 10^8 points in one orbit
//                          against 10^8 bangs through the host
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "classdata/classdata.h"
#include "explore/plot.h"

namespace {

using namespace vt;
using Clock = std::chrono::steady_clock;

long sent;
void count_float(void*, Object*, int, double) { ++sent; }
void count_int(void*, Object*, int, std::int32_t) { ++sent; }

struct Loaded {
    host::ClassDef* cls = nullptr;
    classdata::Facts facts;
};

Loaded load(const std::string& name) {
    Loaded l;
    std::string error;
    if (classdata::read_facts(name, host::SearchPath{VT_PLUGIN_DIR}, l.facts, error))
        l.cls = host::load_class(name, {VT_PLUGIN_DIR}, error);
    return l;
}

template <class F>
double seconds(F&& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds for n bangs of a fresh instance through the host, into a counting sink.
double host_bangs(host::ClassDef& cls, long long n) {
    std::string error;
    Object* o = host::create(cls, {}, error);
    host::set_output_sink({nullptr, count_float, count_int});
    const double s = seconds([&] {
        for (long long k = 0; k < n; ++k) host::send_bang(o, error);
    });
    host::destroy(o);
    return s;
}

// Seconds for the picture; a failure stops the benchmark.
double picture(benchmark::State& state, const Loaded& l, const explore::PlotSpec& spec) {
    explore::PlotReport report;
    std::string error;
    std::unique_ptr<explore::Figure> fig;
    const double s = seconds([&] { fig = explore::plot(*l.cls, l.facts, spec, report, error); });
    if (!fig) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(report);
    return s;
}

explore::PlotSpec clifford(long long points) {
    explore::PlotSpec spec;
    spec.setup = {"vt-clifford", {}, {}};
    spec.points = points;
    spec.transient = 1000;
    spec.range_given = true;
    spec.x0 = spec.y0 = -2.2;
    spec.x1 = spec.y1 = 2.2;
    return spec;
}

void density(benchmark::State& state, long long points) {
    const Loaded l = load("vt-clifford");
    if (!l.cls) return state.SkipWithError("vt-clifford is not on the plug-in path");
    double tp = 0, tb = 0;
    for (auto _ : state) {
        const double p = picture(state, l, clifford(points));
        const double b = host_bangs(*l.cls, points);
        tp += p;
        tb += b;
        state.SetIterationTime(p + b);
    }
    const double n = static_cast<double>(state.iterations()) * static_cast<double>(points);
    state.counters["point_ns"] = tp / n * 1e9;
    state.counters["bang_ns"] = tb / n * 1e9;
    state.counters["ratio"] = tp / tb;
}

void sweep(benchmark::State& state, int threads) {
    const Loaded l = load("vt-logistic");
    if (!l.cls) return state.SkipWithError("vt-logistic is not on the plug-in path");
    explore::PlotSpec spec;
    spec.setup = {"vt-logistic", {}, {}};
    spec.mode = explore::PlotSpec::Mode::sweep;
    spec.sweep = "lambda";
    spec.from = 2.8;
    spec.to = 4;
    spec.columns = 1024;
    spec.points = 50000;
    spec.transient = 1000;
    spec.range_given = true;
    spec.y0 = 0;
    spec.y1 = 1;
    double t1 = 0, tt = 0;
    for (auto _ : state) {
        spec.threads = 1;
        const double one = picture(state, l, spec);
        spec.threads = threads;
        const double many = picture(state, l, spec);
        t1 += one;
        tt += many;
        state.SetIterationTime(one + many);
    }
    state.counters["speedup"] = t1 / tt;
    state.counters["efficiency"] = t1 / tt / threads;
    state.counters["cores"] = std::thread::hardware_concurrency();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("density/vt-clifford", density, 4000000LL)->UseManualTime()->Iterations(3)->Unit(
        benchmark::kMillisecond);
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int t = 2; t <= cores; t *= 2)
        benchmark::RegisterBenchmark(("sweep/vt-logistic/" + std::to_string(t)).c_str(), sweep, t)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    if (cores & (cores - 1))
        benchmark::RegisterBenchmark(("sweep/vt-logistic/" + std::to_string(cores)).c_str(), sweep, cores)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("orbit1e8/vt-clifford", density, 100000000LL)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
