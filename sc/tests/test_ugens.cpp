// Every UGen of the plug-in in scsynth's non-real-time mode against `vt render`
// for the same settings, bit for bit on the samples: twice per class (a
// frequency below, at or above the sample rate, each interpolation, the
// class's creation arguments), and rows with what reaches an object mid-run:
// a control-rate parameter, interp, the reset trigger, unit commands, an
// audio-rate frequency, a blown-up orbit; and at block size 1, where each
// change lands on its sample.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>

#include "classdata/classdata.h"
#include "nrt.h"
#include "sc/table.h"
#include "tests/process.h"

namespace {

using namespace vt;

constexpr int rate = 48000;

const sc::TableUGen& ugen_of(const std::string& cls) {
    for (int k = 0; k < sc::table_size; ++k)
        if (cls == sc::table[k].cls) return sc::table[k];
    ADD_FAILURE() << "no UGen for " << cls;
    return sc::table[0];
}

classdata::Facts facts_of(const std::string& name) {
    classdata::Facts f;
    std::string error;
    if (!classdata::read_facts(name, host::SearchPath{VT_PLUGIN_DIR}, f, error)) ADD_FAILURE() << error;
    return f;
}

std::string text_of(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// What reaches a synth at a sample: a control set (a parameter, interp,
// the reset trigger) or a unit command with its arguments.
struct Event {
    long long at;
    enum { control, command } kind;
    std::string name;  // the control or the command's selector
    std::string args;  // the value, or the command's arguments
    std::string rendered = "";  // what vt render is sent instead of args, where they differ
};

struct Row {
    std::string cls;
    float freq = rate / 2;
    bool freq_signal = false;  // the frequency from the score's audio-rate signal
    int interp = 0;
    std::string args;  // creation arguments
    std::vector<Event> events;
    // What vt render is sent after the events' own lines, where the object
    // does more than they say (the parameters a reset sends again).
    std::vector<std::pair<long long, std::string>> also;
};

struct Layout {
    int channels = 1;  // channel 0: the frequency signal
    std::vector<int> first;
};

// One synth definition per row: freq, interp, reset and the parameters as
// controls (reset a trigger), the creation arguments as constants; its
// outputs to its own channels.
sc::SynthDef def_of(const Row& r, int k, int bus, int& unit_index) {
    const sc::TableUGen& u = ugen_of(r.cls);
    sc::SynthDef def("row" + std::to_string(k));
    std::vector<sc::Input> in;
    if (r.freq_signal) {
        // 30000 + 40000 sin(2π 2.3 t) Hz, also written to channel 0.
        const int sine = def.ugen("SinOsc", sc::Rate::audio, {def.constant(2.3f), def.constant(0)}, 1);
        const int freq = def.ugen("MulAdd", sc::Rate::audio,
                                  {sc::SynthDef::out(sine), def.constant(40000), def.constant(30000)}, 1);
        in.push_back(sc::SynthDef::out(freq));
        if (k == 0) def.out_ar(0, {sc::SynthDef::out(freq)});
    } else {
        in.push_back(def.constant(r.freq));
    }
    in.push_back(def.control("interp", static_cast<float>(r.interp)));
    in.push_back(def.control("reset", 0, sc::ControlKind::trigger));
    for (int p = 0; p < u.param_count; ++p)
        in.push_back(def.control(u.params[p].selector, u.params[p].value));
    for (const std::string& a : words(r.args)) in.push_back(def.constant(std::stof(a)));
    const int unit = def.ugen(u.name, sc::Rate::audio, in, u.outputs);
    std::vector<sc::Input> outs;
    for (int j = 0; j < u.outputs; ++j) outs.push_back(sc::SynthDef::out(unit, j));
    def.out_ar(bus, outs);
    unit_index = def.file_index(unit);
    return def;
}

// The rows in one score; each row's samples, interleaved as vt render writes them.
std::vector<audio::Sound> run_rows(std::vector<Row> rows, int block, long long samples,
                                   const test::Scratch& dir, std::string* said = nullptr) {
    // The row with the frequency signal goes first, to write it to channel 0.
    std::stable_partition(rows.begin(), rows.end(), [](const Row& r) { return r.freq_signal; });
    sc::Score score(rate);
    Layout layout;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        int unit = 0;
        const sc::SynthDef def = def_of(rows[k], static_cast<int>(k), layout.channels, unit);
        layout.first.push_back(layout.channels);
        layout.channels += ugen_of(rows[k].cls).outputs;
        const int node = 1000 + static_cast<int>(k);
        score.at(0, sc::d_recv(def));
        score.at(0, sc::s_new(def.name(), node));
        for (const Event& e : rows[k].events) {
            if (e.kind == Event::control) {
                score.at(e.at, sc::n_set(node, e.name, std::stof(e.args)));
                continue;
            }
            std::vector<sc::Arg> args;
            for (const std::string& w : words(e.args)) args.emplace_back(std::stof(w));
            score.at(e.at, sc::u_cmd(node, unit, e.name, args));
        }
    }
    score.end(samples);
    const audio::Sound all = sctest::render(sctest::nrt(layout.channels, block), score, dir, "rows", said);
    std::vector<audio::Sound> out;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const int n = ugen_of(rows[k].cls).outputs;
        audio::Sound s{n, rate, {}};
        for (long long f = 0; f < all.length(); ++f)
            for (int j = 0; j < n; ++j)
                s.frames.push_back(
                    all.frames[static_cast<std::size_t>(f * all.channels + layout.first[k] + j)]);
        out.push_back(s);
    }
    // The frequency signal, for vt render.
    if (!rows.empty() && rows[0].freq_signal) {
        std::vector<float> freq;
        for (long long f = 0; f < all.length(); ++f)
            freq.push_back(all.frames[static_cast<std::size_t>(f * all.channels)]);
        audio::Writer w;
        std::string error;
        int format = 0;
        if (!audio::format_of(dir.file("freq.wav"), format, error) ||
            !w.open(dir.file("freq.wav"), format, 1, rate, error) ||
            !w.write(freq.data(), static_cast<std::int64_t>(freq.size()), error) || !w.commit(error))
            ADD_FAILURE() << error;
    }
    return out;
}

audio::Sound render(const Row& r, long long samples, const test::Scratch& dir) {
    std::vector<std::string> args{"render",
                                  "--samples",
                                  std::to_string(samples),
                                  "--samplerate",
                                  std::to_string(rate),
                                  "--interp",
                                  std::to_string(r.interp),
                                  "-o",
                                  dir.file("render.wav")};
    if (r.freq_signal)
        args.insert(args.end(), {"--freq-file", dir.file("freq.wav")});
    else
        args.insert(args.end(), {"--freq", text_of(r.freq)});
    std::vector<std::pair<long long, std::string>> at;
    for (const Event& e : r.events)
        at.push_back({e.at, e.name == "reset" && e.kind == Event::control
                                ? "reset"
                                : e.name + " " + (e.rendered.empty() ? e.args : e.rendered)});
    at.insert(at.end(), r.also.begin(), r.also.end());
    for (const auto& [sample, line] : at)
        args.insert(args.end(), {"--at", std::to_string(sample) + " " + line});
    args.push_back(r.cls);
    for (const std::string& a : words(r.args)) args.push_back(a);
    const test::RunResult run = test::run_vt(args);
    EXPECT_EQ(run.status, 0) << run.err;
    audio::Sound s;
    std::string error;
    EXPECT_TRUE(audio::read(dir.file("render.wav"), s, error)) << error;
    return s;
}

std::string first_difference(const audio::Sound& a, const audio::Sound& b) {
    if (a.channels != b.channels || a.frames.size() != b.frames.size())
        return "channels " + std::to_string(a.channels) + " and " + std::to_string(b.channels) +
               ", samples " + std::to_string(a.frames.size()) + " and " + std::to_string(b.frames.size());
    for (std::size_t k = 0; k < a.frames.size(); ++k)
        if (std::memcmp(&a.frames[k], &b.frames[k], sizeof(float)) != 0) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "frame %zu channel %zu: scsynth %a, vt render %a", k / a.channels,
                          k % a.channels, static_cast<double>(a.frames[k]), static_cast<double>(b.frames[k]));
            return buf;
        }
    return "";
}

void compare(const std::vector<Row>& rows, const std::vector<audio::Sound>& got, long long samples,
             const test::Scratch& dir) {
    ASSERT_EQ(got.size(), rows.size());
    std::vector<Row> ordered = rows;
    std::stable_partition(ordered.begin(), ordered.end(), [](const Row& r) { return r.freq_signal; });
    for (std::size_t k = 0; k < ordered.size(); ++k) {
        const Row& r = ordered[k];
        const audio::Sound want = render(r, samples, dir);
        EXPECT_EQ(first_difference(got[k], want), "")
            << r.cls << " " << r.args << " (freq " << (r.freq_signal ? "signal" : text_of(r.freq))
            << ", interp " << r.interp << ", " << r.events.size() << " events)";
    }
}

TEST(UGens, EveryUGenSendsWhatRenderWrites) {
    constexpr long long samples = 6400;
    const float freqs[] = {9000, rate, 130000};
    std::vector<Row> rows;
    for (int k = 0; k < sc::table_size; ++k) {
        const std::string cls = sc::table[k].cls;
        Row by_default{cls, rate / 2, false, 0, "", {}, {}};
        by_default.interp = k % 3;
        rows.push_back(by_default);
        Row with_args{cls, rate / 2, false, 0, "", {}, {}};
        with_args.freq = freqs[k % 3];
        with_args.interp = (k + 1) % 3;
        with_args.args = facts_of(cls).args;
        rows.push_back(with_args);
    }
    test::Scratch dir;
    compare(rows, run_rows(rows, 64, samples, dir), samples, dir);
}

// Changes at block boundaries (block size 64): a control-rate parameter,
// interp, the reset trigger (which sends the changed parameter again), unit
// commands (set, om, then a parameter that with om on also steps), an
// audio-rate frequency, ints for int parameters, a blown-up orbit brought
// back by set, which posts one line. An interp input that no message would
// take is taken as docs/supercollider.md says: 2 and above cubic, 1 up to 2
// linear, anything else none.
TEST(UGens, ChangesMidRun) {
    constexpr long long samples = 6400;
    std::vector<Row> rows;
    Row lorenz{"vt-lorenz", rate / 2, true, 0, "", {}, {}};
    lorenz.events = {{1280, Event::control, "r", "33"},
                     {2560, Event::control, "interp", "2"},
                     {3840, Event::control, "reset", "1"}};
    lorenz.also = {{3840, "r 33"}};
    rows.push_back(lorenz);
    Row rossler{"vt-rossler", 12000, false, 1, "", {}, {}};
    rossler.events = {{1280, Event::command, "set", "1 1 1 0.3 0.2 5.7 0.01"},
                      {1920, Event::control, "interp", "7", "2"},
                      {2560, Event::control, "interp", "1.5", "1"},
                      {3200, Event::control, "reset", "1"},
                      {3840, Event::control, "interp", "-3", "0"},
                      {4480, Event::command, "om", "1"},
                      {4480, Event::control, "a", "0.25"}};
    rows.push_back(rossler);
    Row collatz{"vt-collatz", 6000, false, 0, "27", {}, {}};
    collatz.events = {{1280, Event::control, "offset", "100"}, {2560, Event::control, "mode", "1"}};
    rows.push_back(collatz);
    Row lyapunov{"vt-lyapunov", rate, false, 2, "", {}, {}};
    lyapunov.events = {
        {1280, Event::command, "set", "-0.6 -0.1 1.1 0.2 -0.8 0.6 -0.7 0.7 0.7 0.3 0.6 0.9 0.05 0.05"}};
    rows.push_back(lyapunov);
    Row baker{"vt-baker", 20000, false, 0, "0.3", {}, {}};
    baker.events = {{1280, Event::command, "cut", "0.6"},
                    {1920, Event::control, "fold_cut", "1"},
                    {2560, Event::control, "fold_cut", "0"}};
    rows.push_back(baker);
    test::Scratch dir;
    std::string said;
    const std::vector<audio::Sound> got = run_rows(rows, 64, samples, dir, &said);
    compare(rows, got, samples, dir);
    EXPECT_NE(said.find("VtLyapunov: the orbit blew up"), std::string::npos) << said;
}

// Block size 1: a parameter, the reset trigger and a unit command each on
// their own sample.
TEST(UGens, SampleExactAtBlockSizeOne) {
    constexpr long long samples = 3000;
    Row ikeda{"vt-ikeda", 30000, false, 1, "0.1 0.2", {}, {}};
    ikeda.events = {{1001, Event::command, "set", "0.3 0.1 0.85 0.9 0.4 7.7"},
                    {1501, Event::control, "a", "0.8"},
                    {2001, Event::control, "reset", "1"}};
    ikeda.also = {{2001, "a 0.8"}};
    test::Scratch dir;
    compare({ikeda}, run_rows({ikeda}, 1, samples, dir), samples, dir);
}

}  // namespace
