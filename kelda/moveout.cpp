/*
 * Moves integer samples out to zero offset at one trial velocity and cuts float values back to 16
 * bits. The results of mute_factor and sample_interval_seconds are the factor and dt that
 * moveout_trace takes; no state is kept between calls.
 */
#include "kelda/moveout.h"

#include <algorithm>
#include <cmath>

#include "common/convert.h"

namespace kelda {

float limit_stretch_ratio(float ratio) {
    if (!(ratio >= kMinStretchRatio)) return kMinStretchRatio;  // also catches NaN
    if (ratio > kMaxStretchRatio) return kMaxStretchRatio;
    return ratio;
}

// Output sample i is taken from input time tau = sqrt(i*i + g*g), and i/tau reaches r at i = g * r
// / sqrt(1 - r*r). For r = 0.6 the factor is 0.75: with g = 100 the mute ends at sample 75, where
// tau = 125.
float mute_factor(float ratio) {
    float r = limit_stretch_ratio(ratio);
    return r / std::sqrt(1.0f - r * r);
}

float sample_interval_seconds(int16_t microseconds) {
    return static_cast<float>(microseconds * 0.000001);
}

void moveout_trace(std::span<const int16_t> amp, std::span<float> out, int16_t offset,
                   int16_t multiplier, float dt, int velocity, float factor) {
    const int msam = static_cast<int>(amp.size());
    const int n = static_cast<int>(out.size());

    // Moveout of the offset at zero time, in samples.
    const float g = std::fabs(static_cast<float>(offset) / static_cast<float>(multiplier)) / dt /
                    static_cast<float>(velocity);
    const float g2 = g * g;

    int m = seis::trunc32(factor * g);
    m = std::clamp(m, 0, n);

    // Below e, tau stays inside the input: msam = 1000 and g = 600 give e = 800. Only the
    // neighbour j + 1 can then fall past the end, where sample() gives 0.
    const float radicand = static_cast<float>(static_cast<int32_t>(msam) * msam) - g2;
    int e = radicand < 0.0f ? 0 : seis::trunc32(std::sqrt(radicand));
    e = std::clamp(e, 0, n);

    auto sample = [&](int j) -> int { return j < msam ? amp[static_cast<size_t>(j)] : 0; };

    std::fill(out.begin(), out.begin() + m, 0.0f);
    for (int i = m; i < e; ++i) {
        const float tau = std::sqrt(static_cast<float>(static_cast<int32_t>(i) * i) + g2);
        const int j = seis::trunc32(tau);
        const int a0 = sample(j);
        const int a1 = sample(j + 1);
        out[static_cast<size_t>(i)] =
            static_cast<float>(a1 - a0) * (tau - static_cast<float>(j)) + static_cast<float>(a0);
    }
    std::fill(out.begin() + std::max(m, e), out.end(), 0.0f);
}

// The fraction is dropped towards zero, so 2.9 gives 2 and -2.9 gives -2.
void truncate_samples(std::span<const float> values, std::span<int16_t> out) {
    // Moveout values lie between two input samples, so they are in range; the
    // limits only guard the conversion.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] =
            static_cast<int16_t>(static_cast<int32_t>(std::clamp(values[i], -32768.0f, 32767.0f)));
}

}  // namespace kelda
