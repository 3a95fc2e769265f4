// Benchmarks, each figure a ratio of two things measured in the same run:
//   ratio/<class>    ns per bang through the host (into a sink that only counts)
//                    against the same step formula called directly in a loop
//   bang/<class>     ns per bang through the host, for every class on the path
//   selector/vt-henon  "x 0.5" against a bang, both through the dispatch
//   int/vt-fibonacci   the int 2147483647 against the int 10
//   startup/vt-run     `vt run vt-logistic` with empty input, against /bin/true
// Classes missing from the plug-in path are skipped.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "host/host.h"

extern char** environ;

namespace {

using namespace vt;
using Clock = std::chrono::steady_clock;

long sent;
void count_float(void*, Object*, int, double) { ++sent; }
void count_int(void*, Object*, int, std::int32_t) { ++sent; }
void quiet(void*, const char*) {}

host::ClassDef* find(const std::string& name) {
    std::string error;
    return host::load_class(name, {VT_PLUGIN_DIR}, error);
}

Object* make(host::ClassDef* cls) {
    std::string error;
    return host::create(*cls, {}, error);
}

// Seconds for `batch` calls of f, in a loop the compiler sees whole.
template <class F>
double seconds(long batch, F&& f) {
    const auto start = Clock::now();
    for (long k = 0; k < batch; ++k) f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times batches of a and b in turn; reports ns per call of each and a / b.
template <class A, class B>
void compare(benchmark::State& state, const char* a_name, const char* b_name, long batch, A&& a, B&& b) {
    double ta = 0, tb = 0;
    for (auto _ : state) {
        const double sa = seconds(batch, a);
        const double sb = seconds(batch, b);
        ta += sa;
        tb += sb;
        state.SetIterationTime(sa + sb);
    }
    const double n = static_cast<double>(state.iterations()) * static_cast<double>(batch);
    state.counters[std::string(a_name) + "_ns"] = ta / n * 1e9;
    state.counters[std::string(b_name) + "_ns"] = tb / n * 1e9;
    state.counters["ratio"] = ta / tb;
}

// ---- the step formulas, as the objects have them ------------------------------------

struct LorenzState {
    double a = 10.0, r = 28.0, c = 2.67, x = 0.1, y = 0.1, z = 0.1, dt = 0.01;
};
void lorenz_step(LorenzState* x) {
    const double h = x->dt / 2;
    const double kx = (x->y - x->x) * x->a;
    const double kz = x->x * x->y - x->z * x->c;
    const double ky = (x->r - x->z) * x->x - x->y;
    const double px = x->dt * kx + x->x;
    const double py = x->dt * ky + x->y;
    const double pz = x->dt * kz + x->z;
    const double qx = (py - px) * x->a;
    const double qz = px * py - pz * x->c;
    const double qy = (x->r - pz) * px - py;
    x->x = (kx + qx) * h + x->x;
    x->y = (ky + qy) * h + x->y;
    x->z = (kz + qz) * h + x->z;
}

struct LogisticState {
    double lambda = 3.9f, x = 0.777f;
};
void logistic_step(LogisticState* x) { x->x = (x->lambda * x->x) * (1 - x->x); }

template <class S, void (*Step)(S*), int Outlets>
void host_against_direct(benchmark::State& state, host::ClassDef* cls) {
    Object* o = make(cls);
    S direct;
    std::string error;
    compare(
        state, "host", "direct", 10000, [&] { host::send_bang(o, error); },
        [&] {
            sent += Outlets;
            Step(&direct);
            benchmark::DoNotOptimize(direct);
        });
    host::destroy(o);
}

// ---- the rest ----------------------------------------------------------------------------

void bang(benchmark::State& state, host::ClassDef* cls) {
    Object* o = make(cls);
    std::string error;
    for (auto _ : state) host::send_bang(o, error);
    host::destroy(o);
}

void selector_against_bang(benchmark::State& state, host::ClassDef* cls) {
    Object* o = make(cls);
    host::Message x, b;
    std::string error;
    host::parse_line("x 0.5", x, error);
    host::parse_line("bang", b, error);
    compare(
        state, "selector", "bang", 10000, [&] { host::deliver(o, x, error); }, [&] { host::deliver(o, b, error); });
    host::destroy(o);
}

void large_against_small(benchmark::State& state, host::ClassDef* cls) {
    Object* o = make(cls);
    std::string error;
    compare(
        state, "int_2147483647", "int_10", 10000, [&] { host::send_int(o, 2147483647, error); },
        [&] { host::send_int(o, 10, error); });
    host::destroy(o);
}

void run_process(const char* program, char* const argv[]) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) == 0) waitpid(pid, nullptr, 0);
    posix_spawn_file_actions_destroy(&actions);
}

void startup(benchmark::State& state) {
    char* vt_argv[] = {const_cast<char*>(VT_PROGRAM), const_cast<char*>("run"), const_cast<char*>("vt-logistic"),
                       nullptr};
    char* true_argv[] = {const_cast<char*>("/bin/true"), nullptr};
    compare(
        state, "vt_run", "true", 1, [&] { run_process(VT_PROGRAM, vt_argv); },
        [&] { run_process("/bin/true", true_argv); });
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    host::set_console_sink(quiet, nullptr);
    host::set_output_sink({&sent, count_float, count_int});
    // Each ratio is reported as mean, median and spread over five runs.
    auto repeated = [](benchmark::internal::Benchmark* b) {
        b->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true);
    };
    auto skipped = [](const char* name) {
        std::fprintf(stderr, "vt_bench: %s is not on the plug-in path: skipped\n", name);
    };

    if (host::ClassDef* c = find("vt-lorenz"))
        repeated(benchmark::RegisterBenchmark("ratio/vt-lorenz", host_against_direct<LorenzState, lorenz_step, 3>, c));
    else
        skipped("vt-lorenz");
    if (host::ClassDef* c = find("vt-logistic"))
        repeated(
            benchmark::RegisterBenchmark("ratio/vt-logistic", host_against_direct<LogisticState, logistic_step, 1>, c));
    else
        skipped("vt-logistic");
    if (host::ClassDef* c = find("vt-henon"))
        repeated(benchmark::RegisterBenchmark("selector/vt-henon", selector_against_bang, c));
    else
        skipped("vt-henon");
    if (host::ClassDef* c = find("vt-fibonacci"))
        repeated(benchmark::RegisterBenchmark("int/vt-fibonacci", large_against_small, c));
    else
        skipped("vt-fibonacci");
    if (find("vt-logistic")) repeated(benchmark::RegisterBenchmark("startup/vt-run", startup));
    for (const std::string& name : host::list_classes({VT_PLUGIN_DIR}))
        if (host::ClassDef* c = find(name)) benchmark::RegisterBenchmark(("bang/" + name).c_str(), bang, c);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
