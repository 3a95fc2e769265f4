// Benchmarks of the pictures, each figure a ratio of two things measured in the same run:
//   density/vt-clifford    ns per plotted point of a density picture (with a range: one
//                          pass), the difference of 5·10^6 and 10^6 points, against ns per
//                          bang through the host; picture_ms: what a picture costs besides
//   sweep/vt-logistic/T    a sweep diagram on T threads against the same on 1: the
//                          speed-up of the whole picture and of the banging on the
//                          workers, each also divided by T; serial_ms: the rest
//   orbits/vt-clifford/T   a Clifford density picture of 10^8 points in T orbits (--orbits T)
//                          on T threads against the same on 1: the speed-up, and divided by T
//   orbit1e8/vt-clifford   a Clifford density picture of 10^8 points in one orbit
//                          against 10^8 bangs through the host
//   series/vt-logistic     ns per point of a series picture of 10^6 points against one of
//                          10^5 (1 for a cost linear in the points), and against a bang
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "bench/live.h"
#include "explore/plot.h"

namespace {

using namespace vt;
using Clock = std::chrono::steady_clock;

long sent;
void count_float(void*, Object*, int, double) { ++sent; }
void count_int(void*, Object*, int, std::int32_t) { ++sent; }

using bench::load;
using bench::Loaded;

template <class F>
double seconds(F&& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds for n bangs of a fresh instance through the host, into a counting sink.
double host_bangs(host::ClassDef& cls, long long n) {
    std::string error;
    Object* o = host::create(cls, {}, {nullptr, count_float, count_int}, error);
    const double s = seconds([&] {
        for (long long k = 0; k < n; ++k) host::send_bang(o, error);
    });
    host::destroy(o);
    return s;
}

// Seconds for the picture; a failure stops the benchmark.
double picture(benchmark::State& state, const Loaded& l, const explore::PlotTask& task,
               explore::PlotReport* out = nullptr) {
    explore::PlotReport report;
    std::string error;
    std::unique_ptr<explore::Figure> fig;
    const double s = seconds([&] { fig = explore::plot(*l.cls, l.facts, task, report, error); });
    if (!fig) state.SkipWithError(error.c_str());
    if (out) *out = report;
    return s;
}

explore::PlotTask clifford(long long points) {
    explore::PlotTask task;
    task.setup = {"vt-clifford", {}, {}};
    task.points = points;
    task.transient = 1000;
    task.range_given = true;
    task.x0 = task.y0 = -2.2;
    task.x1 = task.y1 = 2.2;
    return task;
}

// Seconds a run for pictures of few and of many points, and for `bangs` bangs, timed in turn.
struct FewMany {
    double few = 0, many = 0, bangs = 0;
};
FewMany few_and_many(benchmark::State& state, const Loaded& l, explore::PlotTask (*task)(long long),
                     long long few, long long many, long long bangs) {
    FewMany t;
    for (auto _ : state) {
        const double a = picture(state, l, task(few));
        const double b = picture(state, l, task(many));
        const double c = host_bangs(*l.cls, bangs);
        t.few += a;
        t.many += b;
        t.bangs += c;
        state.SetIterationTime(a + b + c);
    }
    const double runs = static_cast<double>(state.iterations());
    return {t.few / runs, t.many / runs, t.bangs / runs};
}

void density(benchmark::State& state) {
    const Loaded l = load("vt-clifford");
    if (!l.cls) return state.SkipWithError("vt-clifford is not on the plug-in path");
    const long long few = 1000000, many = 5000000;
    const FewMany t = few_and_many(state, l, clifford, few, many, many - few);
    const double point = (t.many - t.few) / static_cast<double>(many - few);
    state.counters["point_ns"] = point * 1e9;
    state.counters["bang_ns"] = t.bangs / static_cast<double>(many - few) * 1e9;
    state.counters["ratio"] = (t.many - t.few) / t.bangs;
    state.counters["picture_ms"] = (t.few - point * static_cast<double>(few)) * 1e3;
}

void orbit1e8(benchmark::State& state) {
    const Loaded l = load("vt-clifford");
    if (!l.cls) return state.SkipWithError("vt-clifford is not on the plug-in path");
    const long long points = 100000000;
    double tp = 0, tb = 0;
    for (auto _ : state) {
        const double p = picture(state, l, clifford(points));
        const double b = host_bangs(*l.cls, points);
        tp += p;
        tb += b;
        state.SetIterationTime(p + b);
    }
    state.counters["picture_s"] = tp / static_cast<double>(state.iterations());
    state.counters["bangs_s"] = tb / static_cast<double>(state.iterations());
    state.counters["ratio"] = tp / tb;
}

void orbits(benchmark::State& state, int threads) {
    const Loaded l = load("vt-clifford");
    if (!l.cls) return state.SkipWithError("vt-clifford is not on the plug-in path");
    explore::PlotTask task = clifford(100000000);
    task.orbits = threads;
    double t1 = 0, tt = 0;
    for (auto _ : state) {
        task.threads = 1;
        const double a = picture(state, l, task);
        task.threads = threads;
        const double b = picture(state, l, task);
        t1 += a;
        tt += b;
        state.SetIterationTime(a + b);
    }
    state.counters["one_s"] = t1 / static_cast<double>(state.iterations());
    state.counters["threads_s"] = tt / static_cast<double>(state.iterations());
    state.counters["speedup"] = t1 / tt;
    state.counters["efficiency"] = t1 / tt / threads;
    state.counters["cores"] = std::thread::hardware_concurrency();
}

explore::PlotTask series_of(long long points) {
    explore::PlotTask task;
    task.setup = {"vt-logistic", {}, {}};
    task.mode = explore::PlotTask::Mode::series;
    task.points = points;
    task.width = 1024;
    task.height = 512;
    return task;
}

void series(benchmark::State& state) {
    const Loaded l = load("vt-logistic");
    if (!l.cls) return state.SkipWithError("vt-logistic is not on the plug-in path");
    const long long few = 100000, many = 1000000;
    const FewMany t = few_and_many(state, l, series_of, few, many, many);
    state.counters["few_point_ns"] = t.few / static_cast<double>(few) * 1e9;
    state.counters["many_point_ns"] = t.many / static_cast<double>(many) * 1e9;
    state.counters["ratio"] = (t.many / static_cast<double>(many)) / (t.few / static_cast<double>(few));
    state.counters["ratio_bang"] = t.many / t.bangs;
}

void sweep(benchmark::State& state, int threads) {
    const Loaded l = load("vt-logistic");
    if (!l.cls) return state.SkipWithError("vt-logistic is not on the plug-in path");
    explore::PlotTask task;
    task.setup = {"vt-logistic", {}, {}};
    task.mode = explore::PlotTask::Mode::sweep;
    task.sweep = "lambda";
    task.from = 2.8;
    task.to = 4;
    task.columns = 1024;
    task.points = 50000;
    task.transient = 1000;
    task.range_given = true;
    task.y0 = 0;
    task.y1 = 1;
    double t1 = 0, tt = 0, w1 = 0, wt = 0;
    for (auto _ : state) {
        explore::PlotReport one, many;
        task.threads = 1;
        const double a = picture(state, l, task, &one);
        task.threads = threads;
        const double b = picture(state, l, task, &many);
        t1 += a;
        tt += b;
        w1 += one.work_seconds;
        wt += many.work_seconds;
        state.SetIterationTime(a + b);
    }
    state.counters["speedup"] = t1 / tt;
    state.counters["efficiency"] = t1 / tt / threads;
    state.counters["work_speedup"] = w1 / wt;
    state.counters["work_efficiency"] = w1 / wt / threads;
    state.counters["serial_ms"] = (tt - wt) / static_cast<double>(state.iterations()) * 1e3;
    state.counters["cores"] = std::thread::hardware_concurrency();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("density/vt-clifford", density)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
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
    for (int t = 2; t <= cores; t *= 2)
        benchmark::RegisterBenchmark(("orbits/vt-clifford/" + std::to_string(t)).c_str(), orbits, t)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    if (cores & (cores - 1))
        benchmark::RegisterBenchmark(("orbits/vt-clifford/" + std::to_string(cores)).c_str(), orbits, cores)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("series/vt-logistic", series)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("orbit1e8/vt-clifford", orbit1e8)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
