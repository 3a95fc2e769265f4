// Benchmarks of the objects at audio rate, each a ratio of two things
// measured in the same run, against ns per bang of the same class through
// our host (into a sink that only counts):
//   render/CLASS      ns per sample of `vt render --freq <rate>
//                     --interp cubic ... CLASS` (a new 32-bit float WAV in
//                     bench/sound_dir.h's folder), less
//                     the same command for no samples; vt-lorenz, vt-logistic
//                     and vt-clifford
//   pd/vt-lorenz~     in Pd's batch mode, 256 vt-lorenz~ at freq = rate: the
//                     cost per instance per sample (the same patch without
//                     them subtracted)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/sound_dir.h"
#include "host/host.h"

extern char** environ;

namespace {

using namespace vt;
using Clock = std::chrono::steady_clock;

constexpr int rate = 48000;

long sent;
void count_float(void*, Object*, int, double) { ++sent; }
void count_int(void*, Object*, int, std::int32_t) { ++sent; }

// ns per bang of the class through the host.
double bang_ns(const std::string& name = "vt-lorenz") {
    std::string error;
    host::ClassDef* cls = host::load_class(name, {VT_PLUGIN_DIR}, error);
    if (!cls) return 0;
    Object* o = host::create(*cls, {}, {&sent, count_float, count_int}, error);
    constexpr long n = 20000000;
    const auto start = Clock::now();
    for (long k = 0; k < n; ++k) host::send_bang(o, error);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    host::destroy(o);
    return s / n * 1e9;
}

// Seconds a program takes, its output discarded.
double seconds(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid;
    int status = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return status == 0 ? s : -1;
}

// Seconds of `vt render --freq <rate> --interp cubic CLASS` for so many
// samples into a new file, removed after the timing.
double render_seconds(const std::string& name, long samples) {
    const std::string out = vt::bench::sound_dir() + "/vt_bench_audio_" + std::to_string(getpid()) + ".wav";
    const double s = seconds({VT_PROGRAM, "render", "--freq", std::to_string(rate), "--interp", "cubic",
                              "--samples", std::to_string(samples), "-o", out, name});
    unlink(out.c_str());
    return s;
}

void render_against_bang(benchmark::State& state, const std::string& name) {
    constexpr long samples = 4800000;
    double render = 0, bang = 0;
    for (auto _ : state) {
        // The same command for no samples is the start and the end of the
        // process, left out of the cost per sample.
        const double empty = render_seconds(name, 0), s = render_seconds(name, samples);
        if (empty < 0 || s < 0) {
            state.SkipWithError("vt render failed");
            break;
        }
        render += (s - empty) / samples * 1e9;
        bang += bang_ns(name);
        state.SetIterationTime(s);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["sample_ns"] = render / n;
    state.counters["bang_ns"] = bang / n;
    state.counters["ratio"] = render / bang;
}

#ifdef VT_PD_PROGRAM
// A patch of `instances` vt-lorenz~, each sent `freq <rate>` at load, that
// runs DSP for `blocks` blocks in batch mode and quits.
std::string pd_patch(int instances, int blocks) {
    std::string text =
        "#N canvas 0 50 900 600 10;\n#X obj 10 10 loadbang;\n#X msg 10 30 \\; pd dsp 1 \\; freqs freq " +
        std::to_string(rate) +
        ";\n#X obj 10 50 bang~;\n#X obj 10 70 f;\n#X obj 50 70 + 1;\n#X obj 10 90 sel " +
        std::to_string(blocks) + ";\n#X msg 10 110 \\; pd quit;\n#X obj 200 10 r freqs;\n";
    std::string wires =
        "#X connect 0 0 1 0;\n#X connect 2 0 3 0;\n#X connect 3 0 4 0;\n#X connect 4 0 3 1;\n"
        "#X connect 3 0 5 0;\n#X connect 5 0 6 0;\n";
    for (int k = 0; k < instances; ++k) {
        text += "#X obj 300 " + std::to_string(10 + k) + " vt-lorenz~;\n";
        wires += "#X connect 7 0 " + std::to_string(8 + k) + " 0;\n";
    }
    return text + wires;
}

void pd_against_bang(benchmark::State& state) {
    constexpr int instances = 256, blocks = 20000;  // 1280000 samples, 26.7 s of sound
    const std::string stem = "/tmp/vt_bench_audio_" + std::to_string(getpid());
    const std::string with = stem + "_with.pd", without = stem + "_without.pd";
    std::ofstream(with) << pd_patch(instances, blocks);
    std::ofstream(without) << pd_patch(0, blocks);
    const std::vector<std::string> pd = {VT_PD_PROGRAM, "-nrt",     "-nogui", "-noaudio",           "-nomidi",
                                         "-batch",      "-noprefs", "-r",     std::to_string(rate), "-path",
                                         VT_PD_DIR,     "-open"};
    double per = 0, bang = 0;
    for (auto _ : state) {
        std::vector<std::string> a = pd, b = pd;
        a.push_back(with);
        b.push_back(without);
        const double t_with = seconds(a), t_without = seconds(b);
        if (t_with < 0 || t_without < 0) {
            state.SkipWithError("pd failed");
            break;
        }
        per += (t_with - t_without) / (static_cast<double>(instances) * blocks * 64) * 1e9;
        bang += bang_ns();
        state.SetIterationTime(t_with);
    }
    unlink(with.c_str());
    unlink(without.c_str());
    const double n = static_cast<double>(state.iterations());
    state.counters["instance_sample_ns"] = per / n;
    state.counters["bang_ns"] = bang / n;
    state.counters["ratio"] = per / bang;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    host::set_console_sink([](void*, const char*) {}, nullptr);
    auto repeated = [](benchmark::internal::Benchmark* b) {
        b->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(
            benchmark::kMillisecond);
    };
    for (const char* name : {"vt-lorenz", "vt-logistic", "vt-clifford"})
        repeated(benchmark::RegisterBenchmark((std::string("render/") + name).c_str(), render_against_bang,
                                              std::string(name)));
#ifdef VT_PD_PROGRAM
    repeated(benchmark::RegisterBenchmark("pd/vt-lorenz~", pd_against_bang));
#endif
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
