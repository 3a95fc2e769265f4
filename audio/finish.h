// What `vt render` may do to the samples after the voice, for sound that goes
// into a piece: remove DC as Pd's [hip~] does, fade in and out, and scale
// each channel or all of them to a peak. All of it is off by default, so
// that a file holds the samples the Pd object sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vt::audio {

// Pd's one-pole high-pass [hip~ HZ], to the bit, on one channel: every
// operation in single precision, the state checked after each block of 64
// samples counted from the first.
class HighPass {
public:
    // HZ arrives as a Pd float; a negative one counts as 0, and 0 passes
    // the signal unchanged.
    HighPass(double hz, double samplerate);
    float coefficient() const { return coef_; }
    // n samples in place, `stride` apart.
    void run(float* samples, std::size_t n, std::size_t stride = 1);

private:
    float coef_, normal_, last_ = 0;
    int in_block_ = 0;  // samples of the current block done
};

// The gain of a raised-cosine fade of `fade` samples at each end of a file
// of `length` samples, at sample k: 0 at the first and the last sample.
// Fades longer than half the file are cut to half of it.
double fade_gain(std::int64_t k, std::int64_t length, std::int64_t fade);

struct FinishSettings {
    bool dc_block = false;
    double dc_hz = 5;
    std::int64_t fade = 0;  // samples at each end
    std::int64_t length = 0;
};

// The DC blocker on each channel, then the fades, on interleaved frames
// that arrive in order from the first.
class Finish {
public:
    Finish(const FinishSettings& s, int channels, double samplerate);
    void run(float* frames, std::size_t count);

private:
    FinishSettings settings_;
    std::size_t channels_;
    std::vector<HighPass> filters_;
    std::int64_t at_ = 0;
};

// The largest magnitude of each channel, kept over the frames given.
struct Peaks {
    explicit Peaks(int channels) : peak(static_cast<std::size_t>(channels), 0.0f) {}
    void add(const float* frames, std::size_t count);
    std::vector<float> peak;
};

// The gains that bring the peaks to `target`: one for all channels (the
// loudest at the target) or, with `each`, one per channel. A silent
// channel keeps a gain of 1.
std::vector<double> peak_gains(const std::vector<float>& peaks, double target, bool each);

}  // namespace vt::audio
