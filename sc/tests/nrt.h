// What the SuperCollider tests share: scsynth on a score in a scratch
// directory, its output read back as samples; sclang's environment.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "audio/soundfile.h"
#include "sc/score.h"
#include "tests/scratch.h"

namespace vt::sctest {

// The environment a program needs to load our plug-in: under the
// sanitizers, their runtimes first.
inline std::vector<std::string> preload() {
    if (!*VT_SC_PRELOAD) return {};
    return {std::string("LD_PRELOAD=") + VT_SC_PRELOAD, "ASAN_OPTIONS=detect_leaks=0"};
}

// scsynth with the server's own UGens and, where the plug-in is built, ours.
inline sc::Nrt nrt(int channels, int block = 64) {
#ifdef VT_SC_PLUGIN_DIR
    const std::string plugins = std::string(VT_SC_PLUGIN_DIR) + ":" + VT_SC_UGEN_DIR;
#else
    const std::string plugins = VT_SC_UGEN_DIR;
#endif
    sc::Nrt n{VT_SCSYNTH, plugins, channels, 48000, block, preload()};
    return n;
}

// Renders the score; the sound, or no frames after a test failure. What
// scsynth printed goes to `said`, when given.
inline audio::Sound render(const sc::Nrt& n, const sc::Score& score, const test::Scratch& dir,
                           const std::string& stem = "out", std::string* said = nullptr) {
    std::string error;
    audio::Sound sound;
    const std::string osc = dir.file(stem + ".osc"), wav = dir.file(stem + ".wav");
    if (!score.write(osc, error) || !sc::render(n, osc, wav, error, said) || !audio::read(wav, sound, error))
        ADD_FAILURE() << error;
    return sound;
}

// sclang's environment: no display, the user's folders in `data` and
// `config` (so that no user extension takes part), and the flag it needs as root.
inline std::vector<std::string> sclang_env(const std::string& data, const std::string& config) {
    std::vector<std::string> env = preload();
    env.insert(env.end(), {"QT_QPA_PLATFORM=offscreen", "XDG_DATA_HOME=" + data, "XDG_CONFIG_HOME=" + config});
    if (geteuid() == 0) env.push_back("QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox");
    return env;
}

// A synth of one VtHenon (freq 12000, interp 1) writing its two outputs.
inline sc::Score henon_score(long long samples) {
    sc::SynthDef def("henon");
    std::vector<sc::Input> in;
    for (float v : {12000.0f, 1.0f, 0.0f, 1.4f, 0.3f, 1.0f, 1.0f}) in.push_back(def.constant(v));
    const int unit = def.ugen("VtHenon", sc::Rate::audio, in, 2);
    def.out_ar(0, {sc::SynthDef::out(unit, 0), sc::SynthDef::out(unit, 1)});
    sc::Score score(48000);
    score.at(0, sc::d_recv(def));
    score.at(0, sc::s_new("henon", 1000));
    score.end(samples);
    return score;
}

}  // namespace vt::sctest
