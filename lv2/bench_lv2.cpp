// make bench-lv2: the time per sample of a plug-in's run() in our liblilv
// host against `vt render`'s, side by side, for the same samples: at half the
// sample rate (vt render's default), no interpolation, in blocks of 256.
// vt render's time per sample is the difference between its least times for
// 2N and for N samples, over N, so that its start (loading, checking) drops out;
// it writes its WAV file into /dev/null through a link. The plug-in runs
// with its outputs as the orbit sends them (scale 1, offset 0) and its CV
// inputs unconnected; with every CV input connected (silent), as jalv and
// most hosts connect them; and at its defaults (the outputs scaled) with
// every CV input connected. Each figure is the least of several rounds,
// which take one of each in turn. Writes build/bench-lv2.json.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lv2/table.h"
#include "lv2/tests/host.h"
#include "tests/process.h"

namespace {

using namespace vt;
using clock_type = std::chrono::steady_clock;

constexpr int rate = 48000, block = 256, repeats = 9;
constexpr long long samples = 1 << 23;

double seconds_since(clock_type::time_point t) {
    return std::chrono::duration<double>(clock_type::now() - t).count();
}

double render_seconds(const std::string& cls, long long n, const std::string& out) {
    const auto t = clock_type::now();
    const test::RunResult run = test::run_vt({"render", "--samples", std::to_string(n), "-o", out, cls});
    const double s = seconds_since(t);
    if (run.status != 0) {
        std::fprintf(stderr, "vt render: %s", run.err.c_str());
        std::exit(1);
    }
    return s;
}

enum class Setup { raw, all_cv, defaults };

double plugin_seconds(lv2test::World& world, const lv2::TablePlugin& d, Setup setup) {
    lv2test::Plugin p(world, d.uri, rate);
    if (!p.ok()) {
        std::fprintf(stderr, "bench-lv2: %s does not instantiate\n", d.uri);
        std::exit(1);
    }
    if (setup != Setup::defaults)
        for (int i = 0; i < d.port_count; ++i) {
            if (d.ports[i].kind == lv2::Kind::scale) p.control(i) = 1;
            if (d.ports[i].kind == lv2::Kind::offset) p.control(i) = 0;
        }
    if (setup != Setup::raw) p.connect_all_cv();
    const auto t = clock_type::now();
    for (long long done = 0; done < samples; done += block) p.run(block);
    return seconds_since(t);
}

// The least time per sample of each, over rounds that take one of each in
// turn, so that a machine busy with other work slows all alike.
struct Figures {
    double vt = 1e30, raw = 1e30, all = 1e30, defaults = 1e30;
};

Figures measure(lv2test::World& world, const lv2::TablePlugin& d, const std::string& out) {
    Figures f;
    double twice = 1e30, once = 1e30;
    for (int r = 0; r < repeats; ++r) {
        twice = std::min(twice, render_seconds(d.cls, 2 * samples, out));
        once = std::min(once, render_seconds(d.cls, samples, out));
        f.raw = std::min(f.raw, plugin_seconds(world, d, Setup::raw) / samples);
        f.all = std::min(f.all, plugin_seconds(world, d, Setup::all_cv) / samples);
        f.defaults = std::min(f.defaults, plugin_seconds(world, d, Setup::defaults) / samples);
    }
    f.vt = (twice - once) / samples;
    return f;
}

}  // namespace

int main() {
    const std::string dir = "/tmp/vt-bench-lv2-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string out = dir + "/null.wav";
    std::filesystem::create_symlink("/dev/null", out);
    lv2test::World world(VT_LV2_BUNDLE);
    std::string json = "[\n";
    std::printf("| class | vt render | plug-in, as the orbit sends it | all CV inputs connected | at its defaults | "
                "ratio (plug-in / vt render) |\n|---|---|---|---|---|---|\n");
    for (const char* cls : {"vt-henon", "vt-lorenz"}) {
        const lv2::TablePlugin* d = nullptr;
        for (int k = 0; k < lv2::table_size; ++k)
            if (std::string(lv2::table[k].cls) == cls) d = &lv2::table[k];
        const Figures f = measure(world, *d, out);
        const double vt = f.vt, raw = f.raw, all = f.all, def = f.defaults;
        std::printf("| %s | %.2f ns | %.2f ns | %.2f ns | %.2f ns | %.2f, %.2f, %.2f |\n", cls, vt * 1e9, raw * 1e9,
                    all * 1e9, def * 1e9, raw / vt, all / vt, def / vt);
        char line[512];
        std::snprintf(line, sizeof line,
                      "  {\"class\": \"%s\", \"vt_render_ns\": %.4f, \"plugin_raw_ns\": %.4f, \"plugin_all_cv_ns\": "
                      "%.4f, \"plugin_defaults_ns\": %.4f}",
                      cls, vt * 1e9, raw * 1e9, all * 1e9, def * 1e9);
        json += std::string(json.size() > 2 ? ",\n" : "") + line;
    }
    std::filesystem::remove_all(dir);
    std::ofstream(VT_BENCH_LV2_JSON) << json << "\n]\n";
    std::printf("(per sample, at %d Hz and half that many steps a second, blocks of %d, %lld samples, the least of %d "
                "runs; build/bench-lv2.json)\n",
                rate, block, samples, repeats);
    return 0;
}
