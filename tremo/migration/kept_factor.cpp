/*
 * Stores an amplitude factor as the raw bits of a float split over two 16-bit header words, and
 * scales amplitudes to 16-bit counts. requantise returns the factor that set_kept_factor can
 * store, so that count times factor gives the amplitude back to within rounding.
 */
#include "tremo/migration/kept_factor.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "common/convert.h"

namespace migr_amplitude {

float kept_factor(const seis::Header& h) {
    const auto lo = static_cast<uint16_t>(seis::word(h, kFactorLowWord));
    const auto hi = static_cast<uint16_t>(seis::word(h, kFactorHighWord));
    // A stored 0.0f also has both words 0, so it reads back as 1.
    if (lo == 0 && hi == 0) return 1.0f;
    return std::bit_cast<float>(static_cast<uint32_t>(lo) | (static_cast<uint32_t>(hi) << 16));
}

void set_kept_factor(seis::Header& h, float factor) {
    const auto bits = std::bit_cast<uint32_t>(factor);
    seis::word(h, kFactorLowWord) = static_cast<int16_t>(static_cast<uint16_t>(bits & 0xFFFFu));
    seis::word(h, kFactorHighWord) = static_cast<int16_t>(static_cast<uint16_t>(bits >> 16));
}

void clear_kept_factor(seis::Header& h) {
    seis::word(h, kFactorLowWord) = 0;
    seis::word(h, kFactorHighWord) = 0;
}

float requantise(std::span<const float> x, std::span<int16_t> counts) {
    float peak = 0.0f;
    for (float v : x) peak = std::max(peak, std::abs(v));
    const size_t n = std::min(x.size(), counts.size());
    if (!(peak > 0.0f) || !std::isfinite(peak)) {
        std::fill(counts.begin(), counts.begin() + static_cast<ptrdiff_t>(n), int16_t{0});
        return 0.0f;
    }
    // A peak of 60000 gives f = 2, so a sample of 60000 becomes 30000 counts.
    const float f = peak / kPeakCount;
    for (size_t i = 0; i < n; ++i)
        counts[i] =
            seis::clamp16(seis::round32(static_cast<double>(x[i]) / static_cast<double>(f)));
    return f;
}

}  // namespace migr_amplitude
