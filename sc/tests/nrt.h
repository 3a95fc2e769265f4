// What the scsynth tests share: scsynth on a score in a scratch directory,
// its output read back as samples.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/soundfile.h"
#include "sc/score.h"
#include "tests/scratch.h"

namespace vt::sctest {

// scsynth with the server's own UGens and, where the plug-in is built, ours.
inline sc::Nrt nrt(int channels, int block = 64) {
#ifdef VT_SC_PLUGIN_DIR
    const std::string plugins = std::string(VT_SC_PLUGIN_DIR) + ":" + VT_SC_UGEN_DIR;
#else
    const std::string plugins = VT_SC_UGEN_DIR;
#endif
    sc::Nrt n{VT_SCSYNTH, plugins, channels, 48000, block, {}};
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

}  // namespace vt::sctest
