// make bench-sc: our objects at audio rate against scsynth's own chaos UGens,
// at 48 kHz with one step per sample (freq 48000), in scsynth's
// non-real-time mode:
//   one voice   `vt render` into a 32-bit float WAV (outlet 0) against one
//               synth writing the UGen to a WAV of one channel;
//   256 voices  256 Pd signal objects in Pd's batch mode against 256 synths
//               of the UGen alone; Pd's own block overhead is on our side;
//   our UGens   VtHenon and VtLorenz against HenonN and LorenzL, both in
//               scsynth, one voice (its first output written) and 256.
// Each figure is one side's long run less its own short run (the start, the
// loading and the end of the process left out), per voice-sample. Every
// round runs each pair in turn, and the ratios are taken within a round;
// the table shows medians. This process and everything it starts stay on
// the core it runs on (taskset picks it). Results go to build/bench-sc.json
// and build/bench-sc.md.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "audio/soundfile.h"
#include "bench/sound_dir.h"
#include "score.h"

namespace {

using namespace vt;
using Clock = std::chrono::steady_clock;

constexpr int rate = 48000, rounds = 7;
// Samples of one voice's long and short runs, and of the 256 voices': long
// enough that a few ms of a process's start on a loaded machine stay small
// against the work (`vt render vt-henon` makes a sample in 2 to 5 ns).
constexpr long long one_long = 28800000, one_short = 48000;
constexpr int voices = 256;
constexpr long long many_long = 480000, many_short = 9600;

std::string scratch;  // a directory of this run

struct Failure {
    std::string what;
};

double seconds(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    const std::string log = scratch + "/log";
    const auto start = Clock::now();
    const int status = sc::run_program(argv, env, log);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    if (status != 0) {
        std::ifstream in(log);
        std::stringstream said;
        said << in.rdbuf();
        throw Failure{argv[0] + " failed (status " + std::to_string(status) + "): " + said.str()};
    }
    return s;
}

// One side of a pair: the seconds of a run of so many samples.
struct Side {
    std::string label;
    std::function<double(long long samples)> run;
    std::string file;  // the sound it writes, if any
};

// vt render of outlet 0, with the messages before it.
Side vt_render(const std::string& cls, const std::string& interp, const std::vector<std::string>& messages) {
    std::string label = "vt render --interp " + interp;
    for (const std::string& m : messages) label += " -m '" + m + "'";
    label += " " + cls;
    return {label,
            [=](long long samples) {
                std::vector<std::string> argv = {VT_PROGRAM,  "render", "--freq",    std::to_string(rate),
                                                 "--interp",  interp,   "--samples", std::to_string(samples),
                                                 "--outlets", "0",      "-o",        scratch + "/vt.wav"};
                for (const std::string& m : messages) {
                    argv.push_back("-m");
                    argv.push_back(m);
                }
                argv.push_back(cls);
                return seconds(argv);
            },
            scratch + "/vt.wav"};
}

// A synth definition of one UGen with constant inputs, its first output
// into Out.ar(0) or alone.
sc::SynthDef one_ugen(const std::string& ugen, const std::vector<float>& inputs, bool out, int outputs = 1) {
    sc::SynthDef def("bench");
    std::vector<sc::Input> in;
    for (float v : inputs) in.push_back(def.constant(v));
    const int u = def.ugen(ugen, sc::Rate::audio, in, outputs);
    if (out) def.out_ar(0, {sc::SynthDef::out(u)});
    return def;
}

// scsynth's own UGens, and ours where the plug-in is built.
#ifdef VT_SC_PLUGIN_DIR
const std::string plugins = std::string(VT_SC_PLUGIN_DIR) + ":" + VT_SC_UGEN_DIR;
#else
const std::string plugins = VT_SC_UGEN_DIR;
#endif

// scsynth on a score of `count` synths of the definition.
Side scsynth(const std::string& label, const sc::SynthDef& def, int count) {
    return {label,
            [=](long long samples) {
                sc::Score score(rate);
                score.at(0, sc::d_recv(def));
                for (int k = 0; k < count; ++k) score.at(0, sc::s_new(def.name(), 1000 + k));
                score.end(samples);
                const std::string osc = scratch + "/score.osc", wav = scratch + "/sc.wav";
                std::string error;
                if (!score.write(osc, error)) throw Failure{error};
                return seconds({VT_SCSYNTH, "-D", "0", "-U", plugins, "-o", "1", "-N", osc, "_", wav,
                                std::to_string(rate), "WAV", "float"});
            },
            count == 1 ? scratch + "/sc.wav" : ""};
}

#ifdef VT_PD_PROGRAM
// Pd in batch mode: `count` signal objects, each sent the messages at load,
// their outlets unconnected, for so many samples (whole blocks of 64).
Side pd(const std::string& object, const std::vector<std::string>& messages, int count) {
    std::string label = std::to_string(count) + " [" + object + "]";
    for (const std::string& m : messages) label += " (" + m + ")";
    return {
        label,
        [=](long long samples) {
            const long long blocks = samples / 64;
            std::string sends;
            for (const std::string& m : messages) sends += " \\; objects " + m;
            std::ostringstream p;
            p << "#N canvas 0 50 900 600 10;\n#X obj 10 10 loadbang;\n"
              << "#X msg 10 30 \\; pd dsp 1" << sends << ";\n"
              << "#X obj 10 50 bang~;\n#X obj 10 70 f;\n#X obj 50 70 + 1;\n"
              << "#X obj 10 90 sel " << blocks << ";\n#X msg 10 110 \\; pd quit;\n"
              << "#X obj 200 10 r objects;\n";
            std::ostringstream wires;
            wires << "#X connect 0 0 1 0;\n#X connect 2 0 3 0;\n#X connect 3 0 4 0;\n#X connect 4 0 3 1;\n"
                  << "#X connect 3 0 5 0;\n#X connect 5 0 6 0;\n";
            for (int k = 0; k < count; ++k) {
                p << "#X obj 300 " << 10 + k << " " << object << ";\n";
                wires << "#X connect 7 0 " << 8 + k << " 0;\n";
            }
            const std::string file = scratch + "/voices.pd";
            std::ofstream(file) << p.str() << wires.str();
            const double s =
                seconds({VT_PD_PROGRAM, "-nrt", "-nogui", "-noaudio", "-nomidi", "-batch", "-noprefs",
                         "-stderr", "-r", std::to_string(rate), "-path", VT_PD_DIR, "-open", file});
            std::ifstream in(scratch + "/log");
            for (std::string line; std::getline(in, line);)
                if (line.find("couldn't") != std::string::npos || line.find("error") != std::string::npos)
                    throw Failure{"Pd said: " + line};
            return s;
        },
        ""};
}
#endif

struct Pair {
    std::string name;
    Side ours, theirs;
    int voices;
    long long long_samples, short_samples;
    std::vector<double> ours_ns, theirs_ns, ratio;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A sound on a live orbit: every sample finite and bounded, not one value throughout.
void check_alive(const std::string& file, const std::string& label) {
    audio::Sound sound;
    std::string error;
    if (!audio::read(file, sound, error)) throw Failure{label + ": " + error};
    const auto [lo, hi] = std::minmax_element(sound.frames.begin(), sound.frames.end());
    if (sound.frames.empty() || !(*hi - *lo > 0.01f) || !(*lo > -1e3f) || !(*hi < 1e3f))
        throw Failure{label + ": the orbit is not alive (samples from " + std::to_string(*lo) + " to " +
                      std::to_string(*hi) + ")"};
}

// The sounds of a run, removed before the next: a run that writes over a
// long run's file would pay for freeing it.
void remove_sounds() {
    std::filesystem::remove(scratch + "/vt.wav");
    std::filesystem::remove(scratch + "/sc.wav");
}

// ns per voice-sample: the long run less the short one.
double per_voice_sample(const Side& side, const Pair& p, bool check) {
    const double s = side.run(p.short_samples);
    remove_sounds();
    const double l = side.run(p.long_samples);
    if (check && !side.file.empty()) check_alive(side.file, side.label);
    remove_sounds();
    return (l - s) / static_cast<double>((p.long_samples - p.short_samples) * p.voices) * 1e9;
}

int stay_on_this_cpu() {
    const int cpu = sched_getcpu();
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
    return cpu;
}

}  // namespace

int main(int argc, char** argv) {
    // An argument keeps the pairs whose names contain it, and the files are not written.
    const std::string only = argc > 1 ? argv[1] : "";
    const int cpu = stay_on_this_cpu();
    const std::string place = vt::bench::sound_dir();
    std::string tmpl = place + "/vt-bench-sc-XXXXXX";
    if (!mkdtemp(tmpl.data())) {
        std::fprintf(stderr, "vt_bench_sc: cannot make a directory in %s: %s\n", place.c_str(),
                     std::strerror(errno));
        return 1;
    }
    scratch = tmpl;

    const std::vector<std::string> lorenz = {"set 0.1 0.1 0.1 10 28 2.67 0.01"};
    const std::vector<float> henon_in = {rate, 1.4f, 0.3f, 0, 0};  // freq a b x0 y0
    // freq s r b h xi yi zi: vt-lorenz's orbit.
    const std::vector<float> lorenz_in = {rate, 10, 28, 2.67f, 0.01f, 0.1f, 0.1f, 0.1f};
    std::vector<Pair> pairs;
    const auto one = [&](const std::string& name, Side ours, Side theirs) {
        pairs.push_back({name, std::move(ours), std::move(theirs), 1, one_long, one_short, {}, {}, {}});
    };
    one("vt-henon none / HenonN", vt_render("vt-henon", "none", {}),
        scsynth("HenonN.ar(48000)", one_ugen("HenonN", henon_in, true), 1));
    one("vt-henon linear / HenonL", vt_render("vt-henon", "linear", {}),
        scsynth("HenonL.ar(48000)", one_ugen("HenonL", henon_in, true), 1));
    one("vt-henon cubic / HenonC", vt_render("vt-henon", "cubic", {}),
        scsynth("HenonC.ar(48000)", one_ugen("HenonC", henon_in, true), 1));
    one("vt-lorenz linear / LorenzL", vt_render("vt-lorenz", "linear", lorenz),
        scsynth("LorenzL.ar(48000, 10, 28, 2.67, 0.01, 0.1, 0.1, 0.1)", one_ugen("LorenzL", lorenz_in, true),
                1));
#ifdef VT_SC_PLUGIN_DIR
    // Our UGens against theirs, both in scsynth: freq interp reset, then the parameters.
    const std::vector<float> vt_henon_in = {rate, 0, 0, 1.4f, 0.3f, 1, 1};  // a b x y
    const std::vector<float> vt_lorenz_in = {rate, 1,     0,    0.01f, 10,
                                             28,   2.67f, 0.1f, 0.1f,  0.1f};  // dt a r c x y z
    one("VtHenon / HenonN", scsynth("VtHenon.ar(48000)", one_ugen("VtHenon", vt_henon_in, true, 2), 1),
        scsynth("HenonN.ar(48000)", one_ugen("HenonN", henon_in, true), 1));
    one("VtLorenz linear / LorenzL",
        scsynth("VtLorenz.ar(48000, 1)", one_ugen("VtLorenz", vt_lorenz_in, true, 3), 1),
        scsynth("LorenzL.ar(48000, ...)", one_ugen("LorenzL", lorenz_in, true), 1));
    pairs.push_back({"256 VtHenon / 256 HenonN",
                     scsynth("256 VtHenon.ar(48000)", one_ugen("VtHenon", vt_henon_in, false, 2), voices),
                     scsynth("256 HenonN.ar(48000)", one_ugen("HenonN", henon_in, false), voices),
                     voices,
                     many_long,
                     many_short,
                     {},
                     {},
                     {}});
    pairs.push_back(
        {"256 VtLorenz / 256 LorenzL",
         scsynth("256 VtLorenz.ar(48000, 1)", one_ugen("VtLorenz", vt_lorenz_in, false, 3), voices),
         scsynth("256 LorenzL.ar(48000, ...)", one_ugen("LorenzL", lorenz_in, false), voices),
         voices,
         many_long,
         many_short,
         {},
         {},
         {}});
#endif
#ifdef VT_PD_PROGRAM
    const auto many = [&](const std::string& name, Side ours, Side theirs) {
        pairs.push_back(
            {name, std::move(ours), std::move(theirs), voices, many_long, many_short, {}, {}, {}});
    };
    const std::string freq = "freq " + std::to_string(rate);
    many("256 vt-henon~ / 256 HenonN", pd("vt-henon~", {freq}, voices),
         scsynth("256 HenonN.ar(48000)", one_ugen("HenonN", henon_in, false), voices));
    std::vector<std::string> lorenz_pd = lorenz;
    lorenz_pd.insert(lorenz_pd.end(), {freq, "interp 1"});
    many("256 vt-lorenz~ / 256 LorenzL", pd("vt-lorenz~", lorenz_pd, voices),
         scsynth("256 LorenzL.ar(48000, ...)", one_ugen("LorenzL", lorenz_in, false), voices));
#endif

    std::erase_if(pairs, [&](const Pair& p) { return p.name.find(only) == std::string::npos; });
    if (pairs.empty()) {
        std::fprintf(stderr, "vt_bench_sc: no pair's name contains \"%s\"\n", only.c_str());
        std::filesystem::remove_all(scratch);
        return 2;
    }
    try {
        for (int r = 0; r < rounds; ++r)
            for (Pair& p : pairs) {
                // Which side goes first alternates from round to round.
                double ours, theirs;
                if (r % 2 == 0) {
                    ours = per_voice_sample(p.ours, p, r == 0);
                    theirs = per_voice_sample(p.theirs, p, r == 0);
                } else {
                    theirs = per_voice_sample(p.theirs, p, false);
                    ours = per_voice_sample(p.ours, p, false);
                }
                p.ours_ns.push_back(ours);
                p.theirs_ns.push_back(theirs);
                p.ratio.push_back(ours / theirs);
            }
    } catch (const Failure& f) {
        std::fprintf(stderr, "vt_bench_sc: %s\n", f.what.c_str());
        std::filesystem::remove_all(scratch);
        return 1;
    }
    std::filesystem::remove_all(scratch);

    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::ostringstream md, json;
    md << "| pair | voices | vt, ns per voice-sample | scsynth, ns per voice-sample | vt / scsynth |\n"
       << "|---|---|---|---|---|\n";
    json << "{\n  \"samplerate\": " << rate << ",\n  \"rounds\": " << rounds << ",\n  \"cpu\": " << cpu
         << ",\n  \"cores\": " << cores << ",\n  \"files\": \"" << place << "\""
         << ",\n  \"load\": " << load[0] << ",\n  \"pairs\": [\n";
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const Pair& p = pairs[k];
        char row[512];
        std::snprintf(row, sizeof row, "| %s | %d | %.1f | %.1f | %.2f |\n", p.name.c_str(), p.voices,
                      median(p.ours_ns), median(p.theirs_ns), median(p.ratio));
        md << row;
        json << "    {\"name\": \"" << p.name << "\", \"voices\": " << p.voices << ", \"vt\": \""
             << p.ours.label << "\", \"sc\": \"" << p.theirs.label << "\", \"vt_ns\": " << median(p.ours_ns)
             << ", \"sc_ns\": " << median(p.theirs_ns) << ", \"ratio\": " << median(p.ratio)
             << ", \"ratio_min\": " << *std::min_element(p.ratio.begin(), p.ratio.end())
             << ", \"ratio_max\": " << *std::max_element(p.ratio.begin(), p.ratio.end()) << "}"
             << (k + 1 < pairs.size() ? "," : "") << "\n";
    }
    json << "  ]\n}\n";
    char foot[512];
    std::snprintf(foot, sizeof foot,
                  "\n(48 kHz, one step per sample; medians of %d interleaved rounds, on core %d of %ld, load "
                  "average %.1f at the end; sound files in %s)\n",
                  rounds, cpu, cores, load[0], place.c_str());
    md << foot;
    if (only.empty()) {
        std::ofstream(VT_BENCH_SC_JSON) << json.str();
        std::ofstream(VT_BENCH_SC_MD) << md.str();
    }
    std::printf("%s", md.str().c_str());
    return 0;
}
