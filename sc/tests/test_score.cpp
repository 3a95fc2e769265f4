// Our synth definitions and scores, as scsynth reads them: a definition with
// a scalar and a control-rate control, a synth made with one of them set,
// the other changed by /n_set at a sample, and the render's length.
#include <gtest/gtest.h>

#include "nrt.h"

namespace {

using namespace vt;

struct Case {
    int block;
    long long at;      // /n_set bus 1 at this sample
    long long end;     // Score::end
    long long moved;   // the first sample on bus 1
    long long frames;  // the render's length
};

TEST(Score, ControlsTimesAndLength) {
    const Case cases[] = {
        {64, 6400, 24000, 6400, 24000},  // on a block's start, a whole number of blocks
        {64, 6430, 24001, 6400, 24064},  // inside a block: from its start; the end rounded up
        {1, 6401, 7001, 6401, 7001},     // block size 1: sample-exact
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("block " + std::to_string(c.block) + ", at " + std::to_string(c.at));
        // DC.ar(level) into Out.ar(bus).
        sc::SynthDef def("probe");
        const sc::Input level = def.control("level", 0.25f, sc::ControlKind::scalar);
        const sc::Input bus = def.control("bus", 0);
        const int dc = def.ugen("DC", sc::Rate::audio, {level}, 1);
        def.ugen("Out", sc::Rate::audio, {bus, sc::SynthDef::out(dc)}, 0);

        sc::Score score(48000);
        score.at(0, sc::d_recv(def));
        score.at(0, sc::s_new("probe", 1000, {{"level", 0.75f}}));
        score.at(c.at, sc::n_set(1000, "bus", 1));
        score.end(c.end);
        test::Scratch dir;
        const audio::Sound s = sctest::render(sctest::nrt(2, c.block), score, dir);
        ASSERT_EQ(s.channels, 2);
        ASSERT_EQ(s.length(), c.frames);
        for (long long k = 0; k < s.length(); ++k) {
            const bool moved = k >= c.moved;
            ASSERT_EQ(s.frames[static_cast<std::size_t>(2 * k)], moved ? 0.0f : 0.75f) << "sample " << k;
            ASSERT_EQ(s.frames[static_cast<std::size_t>(2 * k + 1)], moved ? 0.75f : 0.0f) << "sample " << k;
        }
    }
}

}  // namespace
