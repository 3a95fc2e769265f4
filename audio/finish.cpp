/*
 * Finishes rendered sound in place: a high-pass per channel removes DC, then raised-cosine gains
 * shape both ends. Finish carries the filter states and the frame position from one run to the
 * next, so blocks may have any size but must come in order. The fade-out is placed by the length
 * in the settings, which must therefore be known before the first block. Peaks and peak_gains work
 * apart from Finish: they measure and give factors, and the caller does the scaling.
 */
#include "finish.h"

#include <algorithm>
#include <cmath>

#include "voice.h"

namespace vt::audio {
namespace {

constexpr int pd_block = 64;

}  // namespace

HighPass::HighPass(double hz, double samplerate) {
    float f = static_cast<float>(hz);
    if (f < 0) f = 0;
    const float sr = static_cast<float>(samplerate);
    // Pd's own constant, 3.14159, and its double arithmetic.
    coef_ = static_cast<float>(1 - f * (2 * 3.14159) / sr);
    // A cutoff above about a sixth of the sample rate would go negative here; held at 0, the
    // filter gives half the difference of neighbouring samples.
    coef_ = std::clamp(coef_, 0.0f, 1.0f);
    normal_ = static_cast<float>(0.5 * (1 + coef_));
}

void HighPass::run(float* samples, std::size_t n, std::size_t stride) {
    for (std::size_t k = 0; k < n; ++k) {
        float& s = samples[k * stride];
        if (coef_ < 1) {
            const float next = s + coef_ * last_;
            s = normal_ * (next - last_);
            last_ = next;
        } else {
            last_ = 0;
        }
        // The count outlives the call, so the check falls on the same samples however the sound is
        // cut into runs.
        if (++in_block_ == pd_block) {
            in_block_ = 0;
            last_ = sample_of(last_);  // Pd's garbage test: 0 when too big or too small
        }
    }
}

double fade_gain(std::int64_t k, std::int64_t length, std::int64_t fade) {
    fade = std::min(fade, length / 2);
    // Distance to the nearer end: with length 100 and fade 10, k = 5 and k = 94 both give 5, a
    // gain of 0.5.
    const std::int64_t from_end = std::min(k, length - 1 - k);
    if (fade <= 0 || from_end >= fade) return 1;
    return 0.5 - 0.5 * std::cos(M_PI * static_cast<double>(from_end) / static_cast<double>(fade));
}

Finish::Finish(const FinishSettings& s, int channels, double samplerate)
    : settings_(s), channels_(static_cast<std::size_t>(channels)) {
    if (s.dc_block) filters_.assign(channels_, HighPass(s.dc_hz, samplerate));
}

void Finish::run(float* frames, std::size_t count) {
    for (std::size_t c = 0; c < filters_.size(); ++c) filters_[c].run(frames + c, count, channels_);
    // As tabwrite~ records the filter's output: a sample Pd treats as garbage is 0.
    if (!filters_.empty())
        for (std::size_t k = 0; k < count * channels_; ++k) frames[k] = sample_of(frames[k]);
    const std::int64_t fade = std::min(settings_.fade, settings_.length / 2);
    for (std::size_t k = 0; k < count && fade > 0; ++k) {
        const std::int64_t at = at_ + static_cast<std::int64_t>(k);
        // With length 100 and fade 10, frame 10 sets k to 89 and the loop's increment lands on 90,
        // the first frame of the fade-out. If that lies past this block, the loop just ends.
        if (at >= fade && at < settings_.length - fade) {
            // Skip the middle of the file, where the gain is 1.
            k = static_cast<std::size_t>(settings_.length - fade - at_) - 1;
            continue;
        }
        const double g = fade_gain(at, settings_.length, fade);
        for (std::size_t c = 0; c < channels_; ++c) {
            float& s = frames[k * channels_ + c];
            s = static_cast<float>(s * g);
        }
    }
    at_ += static_cast<std::int64_t>(count);
}

void Peaks::add(const float* frames, std::size_t count) {
    const std::size_t channels = peak.size();
    for (std::size_t k = 0; k < count; ++k)
        for (std::size_t c = 0; c < channels; ++c)
            peak[c] = std::max(peak[c], std::fabs(frames[k * channels + c]));
}

std::vector<double> peak_gains(const std::vector<float>& peaks, double target, bool each) {
    const float loudest = peaks.empty() ? 0 : *std::max_element(peaks.begin(), peaks.end());
    std::vector<double> gains;
    for (float p : peaks) {
        const float scale_by = each ? p : loudest;
        // The test also avoids dividing by zero; a peak of 0.5 with a target of 1 gives a gain of
        // 2.
        gains.push_back(scale_by > 0 ? target / scale_by : 1.0);
    }
    return gains;
}

}  // namespace vt::audio
