// Benchmarks, each figure a ratio of two things measured in the same run:
//   ratio/<class>      ns per bang through the host (into a sink that only
//                      counts) against the same step with its state in locals
//   record/<class>     the same against the step storing and loading its state
//                      in a record every step, as an object's bang must
//   bang/<class>       ns per bang through the host on the class's live orbit
//                      (its class data's live line), checked afterwards: finite and moving
//   selector/vt-henon  "x 0.5" against a bang, both through the dispatch
//   int/vt-fibonacci   random 31-bit k against one fixed 31-bit k
//   stream/vt-run      `vt run vt-lorenz` on 10^6 bang lines against
//                      `awk '{print}'` and `cat` on the same file
//   startup/vt-run     `vt run vt-logistic` with empty input, against /bin/true
//   subnormal/vt-lorenz ns per bang of vt-lorenz with r 0.5, once its state
//                      has sunk below the normal doubles, against its live orbit
// Classes missing from the plug-in path are skipped.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "host/host.h"
#include "live.h"
#include "steps.h"

extern char** environ;

namespace {

using namespace vt;
using bench::check_alive;
using bench::HenonState;
using bench::LogisticState;
using bench::LorenzState;
using bench::make_live;
using bench::record_steps;
using bench::register_steps;
using Clock = std::chrono::steady_clock;

long sent;
void count_float(void*, Object*, int, double) { ++sent; }
void count_int(void*, Object*, int, std::int32_t) { ++sent; }
void quiet(void*, const char*) {}
const host::OutputSink counting{&sent, count_float, count_int};

host::ClassDef* find(const std::string& name) {
    std::string error;
    return host::load_class(name, {VT_PLUGIN_DIR}, error);
}

// ---- timing two things in turn ---------------------------------------------------

// Seconds for f(batch), which does `batch` operations in a loop the compiler sees whole.
template <class F>
double seconds(long batch, F&& f) {
    const auto start = Clock::now();
    f(batch);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times batches of a and b in turn; reports ns per operation of each and a / b.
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

// A bang through the host against the same step run directly by Steps.
template <class S, void (*Steps)(S&, long)>
void host_against_direct(benchmark::State& state, host::ClassDef* cls) {
    std::string error;
    const bench::Orbit* orbit = nullptr;
    Object* o = make_live(cls, orbit, counting, error);
    if (!o) return state.SkipWithError(error.c_str());
    S direct;
    compare(
        state, "host", "direct", 10000,
        [&](long n) {
            for (long k = 0; k < n; ++k) host::send_bang(o, error);
        },
        [&](long n) { Steps(direct, n); });
    const std::string dead = check_alive(o, *orbit, counting);
    if (!dead.empty()) state.SkipWithError(dead.c_str());
    host::destroy(o);
}

// ---- the rest ----------------------------------------------------------------------------

void bang(benchmark::State& state, host::ClassDef* cls) {
    std::string error;
    const bench::Orbit* orbit = nullptr;
    Object* o = make_live(cls, orbit, counting, error);
    if (!o) return state.SkipWithError(error.c_str());
    host::Message renew;
    if (orbit->every) host::parse_line(orbit->renew, renew, error);
    int n = 0;
    for (auto _ : state) {
        host::send_bang(o, error);
        if (orbit->every && ++n == orbit->every) {
            n = 0;
            host::deliver(o, renew, error);
        }
    }
    const std::string dead = check_alive(o, *orbit, counting);
    if (!dead.empty()) state.SkipWithError(dead.c_str());
    host::destroy(o);
}

void selector_against_bang(benchmark::State& state, host::ClassDef* cls) {
    std::string error;
    Object* o = host::create(*cls, {}, counting, error);
    host::Message x, b;
    host::parse_line("x 0.5", x, error);
    host::parse_line("bang", b, error);
    compare(
        state, "selector", "bang", 10000,
        [&](long n) {
            for (long k = 0; k < n; ++k) host::deliver(o, x, error);
        },
        [&](long n) {
            for (long k = 0; k < n; ++k) host::deliver(o, b, error);
        });
    host::destroy(o);
}

// The same number of ints read from two tables of the same size: random
// 31-bit indexes, and one 31-bit index throughout.
void random_against_fixed(benchmark::State& state, host::ClassDef* cls) {
    std::string error;
    Object* o = host::create(*cls, {}, counting, error);
    constexpr std::size_t size = 4096;
    std::vector<std::int32_t> random(size), fixed(size, 1515870810);
    std::mt19937 r(2026);
    std::uniform_int_distribution<std::int32_t> k31(0, 2147483647);
    for (std::int32_t& k : random) k = k31(r);
    const auto ints = [&](const std::vector<std::int32_t>& ks) {
        return [&, ks = ks.data()](long n) {
            for (long k = 0; k < n; ++k)
                host::send_int(o, ks[static_cast<std::size_t>(k) & (size - 1)], error);
        };
    };
    compare(state, "random_k", "fixed_k", 10000, ints(random), ints(fixed));
    host::destroy(o);
}

// The sent values in the last bang, for the state check.
double last_x;
void keep_float(void*, Object*, int outlet, double v) {
    if (outlet == 0) last_x = v;
}

// vt-lorenz with r 0.5 falls to the origin, where its state sinks below
// the normal doubles and stays, exact: its bangs against those of its live orbit.
void subnormal_against_live(benchmark::State& state, host::ClassDef* cls) {
    std::string error;
    const host::OutputSink keep{nullptr, keep_float, count_int};
    Object* sunk = host::create(*cls, {}, keep, error);
    host::Message r;
    host::parse_line("r 0.5", r, error);
    host::deliver(sunk, r, error);
    for (long k = 0; k < 2000000; ++k) host::send_bang(sunk, error);
    if (!(last_x != 0 && std::fabs(last_x) < 2.2250738585072014e-308))
        return state.SkipWithError("the state of vt-lorenz with r 0.5 is not subnormal");
    const bench::Orbit* orbit = nullptr;
    Object* live = make_live(cls, orbit, counting, error);
    if (!live) return state.SkipWithError(error.c_str());
    compare(
        state, "subnormal", "live", 10000,
        [&](long n) {
            for (long k = 0; k < n; ++k) host::send_bang(sunk, error);
        },
        [&](long n) {
            for (long k = 0; k < n; ++k) host::send_bang(live, error);
        });
    host::destroy(sunk);
    host::destroy(live);
}

// Runs a program with standard input from a file (or /dev/null) and the
// other two streams to /dev/null, and waits for it.
void run_process(const char* program, char* const argv[], const char* input = "/dev/null") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    if (posix_spawnp(&pid, program, &actions, nullptr, argv, environ) == 0) waitpid(pid, nullptr, 0);
    posix_spawn_file_actions_destroy(&actions);
}

char* arg(const char* s) { return const_cast<char*>(s); }

void startup(benchmark::State& state) {
    char* vt_argv[] = {arg(VT_PROGRAM), arg("run"), arg("vt-logistic"), nullptr};
    char* true_argv[] = {arg("/bin/true"), nullptr};
    compare(
        state, "vt_run", "true", 1, [&](long) { run_process(VT_PROGRAM, vt_argv); },
        [&](long) { run_process("/bin/true", true_argv); });
}

// 10^6 lines of `bang` through `vt run vt-lorenz`, `awk '{print}'` and
// `cat`, in turn, each from the same file with its output to /dev/null.
void stream(benchmark::State& state) {
    constexpr long lines = 1000000;
    char file[] = "/tmp/vt_bench_bangs_XXXXXX";
    const int fd = mkstemp(file);
    if (fd < 0) return state.SkipWithError("no temporary file for the bang lines");
    const std::string text = [] {
        std::string t;
        for (long k = 0; k < lines; ++k) t += "bang\n";
        return t;
    }();
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!written) {
        unlink(file);
        return state.SkipWithError("cannot write the bang lines");
    }
    char* vt_argv[] = {arg(VT_PROGRAM), arg("run"), arg("vt-lorenz"), nullptr};
    char* awk_argv[] = {arg("awk"), arg("{print}"), nullptr};
    char* cat_argv[] = {arg("cat"), nullptr};
    double tv = 0, ta = 0, tc = 0;
    for (auto _ : state) {
        const double sv = seconds(1, [&](long) { run_process(VT_PROGRAM, vt_argv, file); });
        const double sa = seconds(1, [&](long) { run_process("awk", awk_argv, file); });
        const double sc = seconds(1, [&](long) { run_process("cat", cat_argv, file); });
        tv += sv;
        ta += sa;
        tc += sc;
        state.SetIterationTime(sv + sa + sc);
    }
    unlink(file);
    const double n = static_cast<double>(state.iterations()) * lines;
    state.counters["vt_run_ns_per_line"] = tv / n * 1e9;
    state.counters["awk_ns_per_line"] = ta / n * 1e9;
    state.counters["cat_ns_per_line"] = tc / n * 1e9;
    state.counters["vt_run_lines_per_s"] = n / tv;
    state.counters["ratio_awk"] = tv / ta;
    state.counters["ratio_cat"] = tv / tc;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    host::set_console_sink(quiet, nullptr);
    // Each ratio is reported as mean, median and spread over five runs.
    auto repeated = [](benchmark::internal::Benchmark* b) {
        return b->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true);
    };
    auto skipped = [](const char* name) {
        std::fprintf(stderr, "vt_bench: %s is not on the plug-in path: skipped\n", name);
    };
    const auto with = [&](const char* name, auto&& add) {
        if (host::ClassDef* c = find(name))
            add(c);
        else
            skipped(name);
    };

    // Host against the step on locals (ratio/) and on its record (record/).
    const auto steps = [&]<class S>(const char* name, S) {
        with(name, [&](host::ClassDef* c) {
            repeated(benchmark::RegisterBenchmark((std::string("ratio/") + name).c_str(),
                                                  host_against_direct<S, register_steps<S>>, c));
            repeated(benchmark::RegisterBenchmark((std::string("record/") + name).c_str(),
                                                  host_against_direct<S, record_steps<S>>, c));
        });
    };
    steps("vt-lorenz", LorenzState{});
    steps("vt-logistic", LogisticState{});
    steps("vt-henon", HenonState{});
    with("vt-henon", [&](host::ClassDef* c) {
        repeated(benchmark::RegisterBenchmark("selector/vt-henon", selector_against_bang, c));
    });
    with("vt-fibonacci", [&](host::ClassDef* c) {
        repeated(benchmark::RegisterBenchmark("int/vt-fibonacci", random_against_fixed, c));
    });
    with("vt-lorenz", [&](host::ClassDef*) {
        repeated(benchmark::RegisterBenchmark("stream/vt-run", stream))->Iterations(1);
    });
    with("vt-logistic",
         [&](host::ClassDef*) { repeated(benchmark::RegisterBenchmark("startup/vt-run", startup)); });
    with("vt-lorenz", [&](host::ClassDef* c) {
        repeated(benchmark::RegisterBenchmark("subnormal/vt-lorenz", subnormal_against_live, c));
    });
    for (const std::string& name : host::list_classes({VT_PLUGIN_DIR}))
        if (host::ClassDef* c = find(name)) benchmark::RegisterBenchmark(("bang/" + name).c_str(), bang, c);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
