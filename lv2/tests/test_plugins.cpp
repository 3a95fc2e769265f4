// Every plug-in of the bundle in our liblilv host at 48 kHz against `vt render`
// of the same command, bit for bit: an automation of controls and CV inputs
// (a parameter's control at a block's start, its CV input and the reset
// trigger within blocks, the frequency), every preset, a song saved and
// reopened, audio-rate CV inputs, the outputs' scale and offset, and bad
// input: controls out of range, CV inputs that are not numbers, states of
// another version or cut short, a blown-up orbit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "audio/soundfile.h"
#include "classdata/classdata.h"
#include "host.h"
#include "host/number.h"
#include "lv2/table.h"
#include "tests/process.h"
#include "tests/scratch.h"

namespace {

using namespace vt;
using lv2test::Plugin;

constexpr int rate = 48000;

lv2test::World& world() {
    static lv2test::World w(VT_LV2_BUNDLE);
    return w;
}

std::string text(float v) { return host::float_text(v); }

// What reaches the plug-in at a sample: a control's value (at the start of
// a block: the run is split there) or a CV input's from then on.
struct Event {
    long long at;
    bool cv;
    std::string symbol;
    float value;
};

// The outputs of n samples in blocks of `block`, split at each control event.
std::vector<std::vector<float>> play(Plugin& p, long long n, std::vector<Event> events, int block = 256) {
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
    std::vector<std::vector<float>> out(static_cast<std::size_t>(p.outputs()));
    std::map<std::string, float> cv;
    for (const Event& e : events)
        if (e.cv) cv[e.symbol] = 0;
    std::map<std::string, float*> buffers;
    for (const auto& [symbol, v] : cv) buffers[symbol] = p.cv(symbol);
    std::size_t next = 0;
    for (long long at = 0; at < n;) {
        long long end = std::min(n, at + block);
        for (const Event& e : events)
            if (!e.cv && e.at > at && e.at < end) end = e.at;
        for (std::size_t k = next; k < events.size() && events[k].at == at; ++k)
            if (!events[k].cv) p.control(events[k].symbol) = events[k].value;
        for (long long s = at; s < end; ++s) {
            for (; next < events.size() && events[next].at <= s; ++next)
                if (events[next].cv) cv[events[next].symbol] = events[next].value;
            for (const auto& [symbol, v] : cv) buffers[symbol][s - at] = v;
        }
        p.run(static_cast<int>(end - at));
        for (int j = 0; j < p.outputs(); ++j)
            out[static_cast<std::size_t>(j)].insert(out[static_cast<std::size_t>(j)].end(), p.output(j),
                                                     p.output(j) + (end - at));
        at = end;
    }
    return out;
}

// The outputs as vt render writes them, and what it says on standard error.
audio::Sound render(const std::vector<std::string>& args, const test::Scratch& dir, std::string* said = nullptr) {
    std::vector<std::string> all = {"render", "-o", dir.file("r.wav")};
    all.insert(all.end(), args.begin(), args.end());
    const test::RunResult r = test::run_vt(all);
    EXPECT_EQ(r.status, 0) << r.err;
    if (said) *said = r.err;
    audio::Sound s;
    std::string error;
    if (r.status == 0) {
        EXPECT_TRUE(audio::read(dir.file("r.wav"), s, error)) << error;
    }
    return s;
}

// The lines of a blown-up orbit, as the plug-in logs them, for each time vt
// render said one.
std::vector<std::string> blow_ups(const std::string& cls, const std::string& said) {
    std::vector<std::string> out;
    const std::string line = "the orbit blew up";
    for (std::size_t at = said.find(line); at != std::string::npos; at = said.find(line, at + 1))
        out.push_back("warning: " + cls +
                      ": the orbit blew up (a value is not a finite float): sending 0 until set or reset gives a "
                      "finite state");
    return out;
}

// Whether each output is the sound's channel, bit for bit; what differs first otherwise.
::testing::AssertionResult same(const std::vector<std::vector<float>>& out, const audio::Sound& s) {
    if (static_cast<std::size_t>(s.channels) != out.size())
        return ::testing::AssertionFailure() << s.channels << " channels for " << out.size() << " outputs";
    for (std::size_t j = 0; j < out.size(); ++j) {
        if (static_cast<long long>(out[j].size()) != s.length())
            return ::testing::AssertionFailure() << out[j].size() << " samples, vt render " << s.length();
        for (std::size_t k = 0; k < out[j].size(); ++k) {
            const float want = s.frames[k * out.size() + j];
            if (std::memcmp(&out[j][k], &want, sizeof want) != 0)
                return ::testing::AssertionFailure() << "output " << j << " sample " << k << ": " << out[j][k]
                                                     << ", vt render " << want;
        }
    }
    return ::testing::AssertionSuccess();
}

// The symbols of a plug-in's ports of a kind, by index.
std::string symbol_of(const Plugin& p, const lv2::TablePlugin& d, lv2::Kind kind, int index = 0) {
    for (int i = 0; i < d.port_count; ++i)
        if (d.ports[i].kind == kind && d.ports[i].index == index) return p.symbol(i);
    return "";
}

// Every output as the orbit sends it: scale 1, offset 0.
std::vector<Event> raw(const Plugin& p, const lv2::TablePlugin& d) {
    std::vector<Event> e;
    for (int j = 0; j < d.outlets; ++j) {
        e.push_back({0, false, symbol_of(p, d, lv2::Kind::scale, j), 1});
        e.push_back({0, false, symbol_of(p, d, lv2::Kind::offset, j), 0});
    }
    return e;
}

// The class data's first preset, the best known setting, as the bundle names
// it; "" for a class without presets.
std::string first_preset(const lv2::TablePlugin& d) {
    classdata::Facts f;
    std::string error;
    EXPECT_TRUE(classdata::read_facts(d.cls, host::SearchPath{VT_PLUGIN_DIR}, f, error)) << error;
    return f.presets.empty() ? "" : std::string(d.uri) + ":preset:" + f.presets.front().name;
}

const lv2::TablePlugin& def_of(const std::string& cls) {
    for (int k = 0; k < lv2::table_size; ++k)
        if (cls == lv2::table[k].cls) return lv2::table[k];
    ADD_FAILURE() << "no plug-in for " << cls;
    return lv2::table[0];
}

std::string at(long long sample, const std::string& message) { return std::to_string(sample) + " " + message; }

// A parameter's value a fraction along its range, as its control takes it.
float along(const lv2::TablePort& c, double fraction) {
    const float v = static_cast<float>(c.lo + (c.hi - c.lo) * fraction);
    return c.integer ? std::round(v) : v;
}

const lv2::TablePort& param_port(const lv2::TablePlugin& d, int k) {
    for (int i = 0; i < d.port_count; ++i)
        if (d.ports[i].kind == lv2::Kind::param && d.ports[i].index == k) return d.ports[i];
    return d.ports[0];
}

// Every plug-in with its first parameter's control moved at a block's start
// and its CV input within a block, the frequency changed, and the reset
// trigger rising within a block, at a frequency below, at or above the
// sample rate and each interpolation.
TEST(Plugins, EachIsVtRenderWithAnAutomation) {
    ASSERT_EQ(static_cast<int>(world().plugin_uris().size()), lv2::table_size);
    test::Scratch dir;
    const float freqs[] = {48000, 24000, 100000};
    for (int i = 0; i < lv2::table_size; ++i) {
        const lv2::TablePlugin& d = lv2::table[i];
        SCOPED_TRACE(d.cls);
        Plugin p(world(), d.uri, rate);
        ASSERT_TRUE(p.ok());
        const float freq = freqs[i % 3];
        const int interp = (i / 3) % 3;
        std::vector<Event> e = raw(p, d);
        e.push_back({0, false, "freq", freq});
        e.push_back({0, false, "interp", static_cast<float>(interp)});
        std::vector<std::string> args = {"--samples", "4800", "--freq", text(freq), "--interp",
                                         std::to_string(interp)};
        auto also = [&](long long sample, const std::string& m) { args.insert(args.end(), {"--at", at(sample, m)}); };
        std::string param;
        float v2 = 0;
        if (d.param_count > 0) {
            const lv2::TablePort& c = param_port(d, 0);
            param = d.params[0].selector;
            const float v1 = along(c, 0.75);
            const float cv = c.integer ? 1 : (c.hi - c.lo) / 8;
            v2 = std::clamp(v1 + cv, c.lo, c.hi);
            e.push_back({1024, false, symbol_of(p, d, lv2::Kind::param), v1});
            e.push_back({2000, true, symbol_of(p, d, lv2::Kind::param_cv), cv});
            also(1024, param + " " + text(v1));
            also(2000, param + " " + text(v2));
        }
        e.push_back({2560, false, "freq", freq / 2});
        also(2560, "freq " + text(freq / 2));
        e.push_back({3001, true, "reset_cv", 1});
        e.push_back({3100, true, "reset_cv", 0});
        if (d.reset) {
            also(3001, "reset");
            if (!param.empty()) also(3001, param + " " + text(v2));
        }
        args.push_back(d.cls);
        std::string said;
        EXPECT_TRUE(same(play(p, 4800, e), render(args, dir, &said)));
        EXPECT_EQ(p.take_log(), blow_ups(d.cls, said));
    }
}

// Every preset, loaded as a host loads it (its ports and its state), plays
// what `vt render --preset` does.
TEST(Plugins, PresetsAreVtRenderPreset) {
    test::Scratch dir;
    int presets = 0;
    for (int i = 0; i < lv2::table_size; ++i) {
        const lv2::TablePlugin& d = lv2::table[i];
        for (const auto& [uri, label] : world().presets(d.uri)) {
            SCOPED_TRACE(uri);
            Plugin p(world(), d.uri, rate);
            ASSERT_TRUE(p.preset(uri));
            const std::string name = uri.substr(uri.rfind(':') + 1);
            EXPECT_EQ(label.substr(0, name.size() + 1), name + ":");
            EXPECT_TRUE(same(play(p, 2048, raw(p, d)),
                             render({"--samples", "2048", "--freq", "24000", "--preset", name, d.cls}, dir)));
            ++presets;
        }
    }
    EXPECT_GT(presets, 2 * lv2::table_size);
}

// A song saved and reopened goes on where it was, to the bit, where the
// orbit is saved (the outlets are the whole state); elsewhere it starts
// again from its starting point with the parameters as they were.
TEST(Plugins, ASongReopensWhereItWas) {
    int saved = 0;
    for (int i = 0; i < lv2::table_size; ++i) {
        const lv2::TablePlugin& d = lv2::table[i];
        SCOPED_TRACE(d.cls);
        // From the first preset, the best known setting, where there is one.
        const std::string preset = first_preset(d);
        Plugin first(world(), d.uri, rate);
        if (!preset.empty()) {
            ASSERT_TRUE(first.preset(preset));
        }
        std::vector<Event> e = raw(first, d);
        e.push_back({0, false, "freq", rate});
        if (d.param_count > 0)
            e.push_back({0, false, symbol_of(first, d, lv2::Kind::param), along(param_port(d, 0), 0.75)});
        play(first, 3000, e);
        first.take_log();
        const std::string song = first.save();
        ASSERT_NE(song.find("vt.lv2 state 1"), std::string::npos) << song;

        Plugin reopened(world(), d.uri, rate);
        ASSERT_TRUE(reopened.restore(song));
        const auto went_on = play(first, 2000, {});
        const auto again = play(reopened, 2000, {});
        if (d.orbit && song.find("orbit ") != std::string::npos) {
            EXPECT_EQ(went_on, again);
            EXPECT_EQ(reopened.take_log(), first.take_log());
            ++saved;
            continue;
        }
        if (d.orbit) {
            // Not saved: the orbit had blown up, and the outputs are 0.
            for (const auto& o : went_on) EXPECT_EQ(*std::max_element(o.begin(), o.end()), 0.0f);
            continue;
        }
        Plugin fresh(world(), d.uri, rate);
        if (!preset.empty()) {
            ASSERT_TRUE(fresh.preset(preset));
        }
        for (const Event& c : e) fresh.control(c.symbol) = c.value;
        EXPECT_EQ(play(fresh, 2000, {}), again);
        EXPECT_EQ(reopened.take_log(), fresh.take_log());
    }
    EXPECT_GT(saved, lv2::table_size * 3 / 4);
}

// A parameter's CV input moving at every sample, and the frequency's: each
// change lands on its sample, as `--at` and `--freq-file` put them.
TEST(Plugins, CVInputsAreSampleAccurate) {
    test::Scratch dir;
    {
        Plugin p(world(), "urn:vt:vt-logistic", rate);
        const lv2::TablePlugin& d = def_of("vt-logistic");
        std::vector<Event> e = raw(p, d);
        e.push_back({0, false, "freq", rate});
        e.push_back({0, false, "lambda", 3.7f});
        std::vector<std::string> args = {"--samples", "3000", "--freq", "48000", "--at", "0 lambda 3.7"};
        float last = 3.7f;
        for (long long k = 1000; k < 1300; ++k) {
            const float cv = 0.05f * static_cast<float>(k % 7) - 0.1f;
            e.push_back({k, true, "lambda_cv", cv});
            const float v = std::clamp(3.7f + cv, 2.8f, 4.0f);
            if (v != last) args.insert(args.end(), {"--at", at(k, "lambda " + text(v))});
            last = v;
        }
        args.push_back("vt-logistic");
        EXPECT_TRUE(same(play(p, 3000, e, 100), render(args, dir)));
    }
    {
        Plugin p(world(), "urn:vt:vt-lorenz", rate);
        const lv2::TablePlugin& d = def_of("vt-lorenz");
        std::vector<Event> e = raw(p, d);
        e.push_back({0, false, "interp", 2});
        std::vector<float> freq;
        for (long long k = 0; k < 4000; ++k) {
            const float cv = static_cast<float>(20000 * std::sin(k / 300.0));
            e.push_back({k, true, "freq_cv", cv});
            freq.push_back(24000.0f + cv);
        }
        audio::Writer w;
        std::string error;
        int format = 0;
        ASSERT_TRUE(audio::format_of(dir.file("freq.wav"), format, error)) << error;
        ASSERT_TRUE(w.open(dir.file("freq.wav"), format, 1, rate, error)) << error;
        ASSERT_TRUE(w.write(freq.data(), static_cast<std::int64_t>(freq.size()), error)) << error;
        ASSERT_TRUE(w.commit(error)) << error;
        EXPECT_TRUE(same(play(p, 4000, e, 512),
                         render({"--samples", "4000", "--interp", "cubic", "--freq-file", dir.file("freq.wav"),
                                 "vt-lorenz"},
                                dir)));
    }
}

// A CV input in an output's buffer (processing in place) plays as in a
// buffer of its own: no CV sample is read after the output's is written there.
TEST(Plugins, ACVInputMayShareAnOutputsBuffer) {
    Plugin own(world(), "urn:vt:vt-lorenz", rate), shared(world(), "urn:vt:vt-lorenz", rate);
    float* separate = own.cv("r_cv");
    float* in_place = shared.share("r_cv", 2);
    for (Plugin* p : {&own, &shared}) p->cv("freq_cv");  // in a buffer of its own, moving
    for (int b = 0; b < 40; ++b) {
        for (Plugin* p : {&own, &shared}) {
            float* cv = p == &own ? separate : in_place;
            float* f = p->cv("freq_cv");
            for (int k = 0; k < 300; ++k) {
                cv[k] = static_cast<float>((b * 300 + k) / 37 % 9);
                f[k] = static_cast<float>(4000 * std::sin((b * 300 + k) / 200.0));
            }
            p->run(300);
        }
        for (int j = 0; j < 3; ++j)
            ASSERT_EQ(std::vector<float>(own.output(j), own.output(j) + 300),
                      std::vector<float>(shared.output(j), shared.output(j) + 300))
                << "block " << b << ", output " << j;
    }
}

// The other controls, row by row, each against its command.
struct ControlCase {
    const char* name;
    const char* cls;
    std::vector<Event> events;
    std::vector<std::string> args;  // vt render's, before the class
    std::vector<std::string> log;   // what the plug-in logs
};

TEST(Plugins, ControlsAsTheirCommands) {
    const float inf = INFINITY, nan = NAN;
    const std::vector<ControlCase> cases = {
        {"the modulation range", "vt-henon", {{0, false, "range", 1}, {0, false, "rate", 100}}, {"--freq", "100"}, {}},
        {"the reset control, at a block's start",
         "vt-lorenz",
         {{0, false, "r", 40}, {1024, false, "reset", 1}, {1500, false, "reset", 0}},
         {"--at", "0 r 40", "--at", "1024 reset", "--at", "1024 r 40"},
         {}},
        {"a control above its range is its maximum", "vt-logistic", {{0, false, "lambda", 99}}, {"--at", "0 lambda 4"},
         {}},
        {"minus infinity is the minimum", "vt-logistic", {{0, false, "lambda", -inf}}, {"--at", "0 lambda 2.8"}, {}},
        {"an enumeration past its range", "vt-henon", {{0, false, "interp", 7}, {0, false, "range", -3}},
         {"--interp", "cubic"}, {}},
        {"the CV plus the control stays within the range", "vt-logistic",
         {{0, false, "lambda", 3.9f}, {100, true, "lambda_cv", 5}}, {"--at", "0 lambda 3.9", "--at", "100 lambda 4"},
         {}},
        {"a control that is not a number keeps the last",
         "vt-henon",
         {{0, false, "a", 1.2f}, {512, false, "a", nan}, {1024, false, "a", nan}},
         {"--at", "0 a 1.2"},
         {"warning: vt-henon: the control a is not a number: it stays at 1.2 (said once)"}},
        {"any control", "vt-henon", {{0, false, "freq", 30000}, {512, false, "freq", nan}}, {"--freq", "30000"},
         {"warning: vt-henon: the control freq is not a number: it stays at 30000 (said once)"}},
        {"a CV input that is not a finite number keeps the last value, said once",
         "vt-henon",
         {{100, true, "a_cv", -0.01f}, {300, true, "a_cv", nan}, {700, true, "a_cv", -0.02f},
          {900, true, "a_cv", inf}, {1000, true, "a_cv", nan}},
         {"--at", "100 a " + text(1.4f - 0.01f), "--at", "700 a " + text(1.4f - 0.02f)},
         {"warning: vt-henon: the CV input of a is not a finite number: a stays at " + text(1.4f - 0.01f) +
          " (said once)"}},
        {"the frequency CV likewise",
         "vt-henon",
         {{0, false, "freq", 30000}, {100, true, "freq_cv", nan}},
         {"--freq", "30000"},
         {"warning: vt-henon: the frequency CV input is not a finite number: the frequency stays at 30000 Hz (said "
          "once)"}},
        {"and the reset trigger",
         "vt-henon",
         {{100, true, "reset_cv", nan}, {200, true, "reset_cv", 1}},
         {"--at", "200 reset"},
         {"warning: vt-henon: the reset trigger input is not a finite number: it stays at 0 (said once)"}},
    };
    test::Scratch dir;
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        Plugin p(world(), std::string("urn:vt:") + c.cls, rate);
        std::vector<Event> e = raw(p, def_of(c.cls));
        e.insert(e.end(), c.events.begin(), c.events.end());
        std::vector<std::string> args = {"--samples", "2048"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(c.cls);
        EXPECT_TRUE(same(play(p, 2048, e), render(args, dir)));
        EXPECT_EQ(p.take_log(), c.log);
    }
}

// Each output is sample × scale + offset, in single precision; at 1 and 0 as
// the orbit sends it; with no offset as vt render --gain scales.
TEST(Plugins, ScaleAndOffset) {
    test::Scratch dir;
    Plugin p(world(), "urn:vt:vt-henon", rate);
    const auto out = play(p, 2048, {{0, false, "scale_x", 0.5f}, {0, false, "offset_x", 0.25f},
                                    {0, false, "scale_y", 1}, {0, false, "offset_y", 0}});
    const audio::Sound s = render({"--samples", "2048", "vt-henon"}, dir);
    ASSERT_EQ(s.length(), 2048);
    for (std::size_t k = 0; k < 2048; ++k) {
        ASSERT_EQ(out[0][k], s.frames[2 * k] * 0.5f + 0.25f) << k;
        ASSERT_EQ(out[1][k], s.frames[2 * k + 1]) << k;
    }
    Plugin q(world(), "urn:vt:vt-henon", rate);
    EXPECT_TRUE(same(play(q, 2048, {{0, false, "scale_x", 0.5f}, {0, false, "offset_x", 0},
                                    {0, false, "scale_y", 0.5f}, {0, false, "offset_y", 0}}),
                     render({"--samples", "2048", "--gain", "0.5", "vt-henon"}, dir)));
}

// With the scales and offsets at their defaults the outputs move about -1
// to 1, where the class data says the outlets move.
TEST(Plugins, DefaultLevelsAreAboutOne) {
    for (int i = 0; i < lv2::table_size; ++i) {
        const lv2::TablePlugin& d = lv2::table[i];
        SCOPED_TRACE(d.cls);
        // At the first preset, the best known setting: some classes' default orbits escape.
        const std::string preset = first_preset(d);
        Plugin p(world(), d.uri, rate);
        if (!preset.empty()) {
            ASSERT_TRUE(p.preset(preset));
        }
        const auto out = play(p, rate, {});
        for (std::size_t j = 0; j < out.size(); ++j) {
            float peak = 0;
            for (float v : out[j]) peak = std::max(peak, std::fabs(v));
            EXPECT_LE(peak, 1.1f) << "output " << j;
        }
    }
}

// A blown-up orbit sends 0, as vt render does, and says so once: through the
// worker to the log, or, for a host without a worker, as a trace line.
TEST(Plugins, ABlownUpOrbitIsSaidOnce) {
    test::Scratch dir;
    const audio::Sound s = render({"--samples", "4096", "vt-lyapunov"}, dir);
    const std::string line =
        "vt-lyapunov: the orbit blew up (a value is not a finite float): sending 0 until set or reset gives a finite "
        "state";
    for (const bool worker : {true, false}) {
        SCOPED_TRACE(worker ? "with a worker" : "without");
        Plugin p(world(), "urn:vt:vt-lyapunov", rate, {worker, true});
        EXPECT_TRUE(same(play(p, 4096, raw(p, def_of("vt-lyapunov"))), s));
        EXPECT_EQ(p.take_log(), std::vector<std::string>{(worker ? "warning: " : "trace: ") + line});
    }
}

// A state that does not read, is of another version or was cut short is
// refused whole with one line, and the plug-in plays on as it was.
TEST(Plugins, BadStatesAreRefused) {
    const std::string good = "vt.lv2 state 1\nclass vt-henon\nparam a 1.2\norbit 0.5 0.25\nend\n";
    struct Case {
        std::string name, text, type, said;
    };
    const std::vector<Case> cases = {
        {"another version", "vt.lv2 state 2\nclass vt-henon\nparam a 1.2\nend\n", "",
         "it is of version 2, and this plug-in reads version 1"},
        {"cut short", good.substr(0, good.size() - 4), "", "it stops before its end line: it was cut short"},
        {"cut inside a line", good.substr(0, 30), "", "cut short"},
        {"empty", "", "", "it is empty"},
        {"not a state", "hello\n", "", "it is not a vt state"},
        {"not text", good, "http://lv2plug.in/ns/ext/atom#Chunk", "it is not text"},
        {"another class", "vt.lv2 state 1\nclass vt-lorenz\nparam a 1.2\nend\n", "", "it is the state of vt-lorenz"},
        {"no such parameter", "vt.lv2 state 1\nclass vt-henon\nparam a 1.2\nparam q 1\nend\n", "",
         "it sets q, which is no parameter of vt-henon"},
        {"a parameter out of range", "vt.lv2 state 1\nclass vt-henon\nparam a 7\nend\n", "",
         "it sets a outside its range"},
        {"a number that does not read", "vt.lv2 state 1\nclass vt-henon\nparam a 1.2x\nend\n", "",
         "line 3 is not a parameter's name and a finite number"},
        {"a message the class refuses", "vt.lv2 state 1\nclass vt-henon\nparam a 1.2\nmessage frob 2\nend\n", "",
         "no method for \"frob\""},
        {"too few coordinates", "vt.lv2 state 1\nclass vt-henon\norbit 0.5\nend\n", "",
         "its orbit has 1 coordinates, where vt-henon has 2"},
        {"more after the end", good + "param a 1.3\n", "", "line 6 comes after the end line"},
    };
    test::Scratch dir;
    const audio::Sound plain = render({"--samples", "1024", "vt-henon"}, dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plugin p(world(), "urn:vt:vt-henon", rate);
        EXPECT_NE(p.restore_raw(c.text, c.type), 0);
        const std::vector<std::string> log = p.take_log();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].rfind("error: vt-henon: the saved state is refused: ", 0), 0u) << log[0];
        EXPECT_NE(log[0].find(c.said), std::string::npos) << log[0];
        EXPECT_NE(log[0].find("; the settings stay as they were"), std::string::npos) << log[0];
        EXPECT_TRUE(same(play(p, 1024, raw(p, def_of("vt-henon"))), plain));
    }
    // The good one, for contrast: the parameter, then the step from the orbit's coordinates.
    Plugin p(world(), "urn:vt:vt-henon", rate);
    EXPECT_EQ(p.restore_raw(good), 0);
    p.control("a") = 1.2f;  // as the host restores its ports with the song
    EXPECT_EQ(p.take_log(), std::vector<std::string>{});
    EXPECT_TRUE(same(play(p, 1024, raw(p, def_of("vt-henon"))),
                     render({"--samples", "1024", "-m", "a 1.2", "-m", "x 0.5", "-m", "y 0.25", "-m", "bang",
                             "vt-henon"},
                            dir)));
}

}  // namespace
