#include "dsp/moveout.h"

#include <algorithm>
#include <cmath>

#include "common/convert.h"

namespace seis::nmo {

float mute_factor(float ratio) {
    if (!(ratio >= 0.001f)) ratio = 0.001f;  // also catches a ratio that is not a number
    if (ratio > 0.99f) ratio = 0.99f;
    return ratio / std::sqrt(1.0f - ratio * ratio);
}

float offset_time(int16_t offset_word, int16_t multiplier_word, float spms) {
    float x =
        static_cast<float>(offset_word) * (spms * 1000.0f) / static_cast<float>(multiplier_word);
    return std::fabs(x);
}

std::vector<float> square_table(int n) {
    std::vector<float> sq(static_cast<size_t>(std::max(n, 0)));
    for (size_t k = 0; k < sq.size(); ++k) sq[k] = static_cast<float>(k) * static_cast<float>(k);
    return sq;
}

namespace {

// The input trace as reals, followed by two zero samples: the sample after the
// last input sample counts as 0, and a time past the input reads only zeros.
const float* pad_input(std::span<const int16_t> in, std::vector<float>& padded) {
    padded.resize(in.size() + 2);
    for (size_t i = 0; i < in.size(); ++i) padded[i] = in[i];
    padded[in.size()] = 0.0f;
    padded[in.size() + 1] = 0.0f;
    return padded.data();
}

// Amplitude at time tau (in samples), linear between the two samples around
// it; end is the input's sample count, past which the trace is 0.
inline int16_t sample_at(const float* s, float end, float tau) {
    tau = std::min(tau, end);
    const int j = static_cast<int>(tau);
    const float a = s[j];
    const float b = s[j + 1];
    // Between two 16-bit samples: always in range, truncated toward zero.
    return static_cast<int16_t>(static_cast<int>((b - a) * (tau - static_cast<float>(j)) + a));
}

}  // namespace

void moveout_trace(std::span<const int16_t> in, std::span<int16_t> out, float x,
                   const NmoVelocity& vel, float aa, std::span<const float> sq) {
    MoveoutScratch scratch;
    moveout_trace(in, out, x, vel, aa, sq, scratch);
}

void moveout_trace(std::span<const int16_t> in, std::span<int16_t> out, float x,
                   const NmoVelocity& vel, float aa, std::span<const float> sq,
                   MoveoutScratch& scratch) {
    const int n = static_cast<int>(in.size());
    const int p = static_cast<int>(out.size());
    const bool single = vel.vel2.empty();
    const float samp2 = static_cast<float>(n) * static_cast<float>(n);

    float q, mute, radicand;
    if (single) {
        q = x * x / (vel.v * vel.v);
        mute = aa * x / vel.v;
        radicand = samp2 - q;
    } else {
        q = x * x;
        mute = aa * x / vel.vmin;
        radicand = samp2 - q / vel.vmax2;
    }

    // Stretch mute: samples 0 to m - 1.
    const int m = std::clamp(seis::trunc32(mute), 0, n);
    const int zeroed = std::min(m, p);
    std::fill(out.begin(), out.begin() + zeroed, int16_t{0});
    if (m == n) {
        std::fill(out.begin() + zeroed, out.end(), int16_t{0});
        return;
    }

    // Output samples from e on would come from beyond the last input sample.
    int e = radicand > 0.0f ? seis::trunc32(std::sqrt(radicand)) : 0;
    e = std::min(e, p);

    const float* s = pad_input(in, scratch.padded);
    const float end = static_cast<float>(n);
    // First the times of all output samples (a loop the compiler can run on
    // several samples at once: division and square root are exactly rounded
    // either way), then the interpolation between input samples.
    scratch.tau.resize(static_cast<size_t>(std::max(e, 0)));
    float* tau = scratch.tau.data();
    if (single) {
        for (int k = m; k < e; ++k) tau[k] = std::sqrt(q + sq[static_cast<size_t>(k)]);
    } else {
        const float* v2 = vel.vel2.data();
        for (int k = m; k < e; ++k) tau[k] = std::sqrt(q / v2[k] + sq[static_cast<size_t>(k)]);
    }
    for (int k = m; k < e; ++k) out[static_cast<size_t>(k)] = sample_at(s, end, tau[k]);
    std::fill(out.begin() + std::max(e, zeroed), out.end(), int16_t{0});
}

}  // namespace seis::nmo
