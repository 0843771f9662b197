#include "seisconv/scaling.h"

#include <cmath>

#include "seisconv/bytes.h"

namespace seisconv {

float kept_factor(const seis::Header& h) {
    auto lo = static_cast<uint16_t>(seis::word(h, kFactorLowWord));
    auto hi = static_cast<uint16_t>(seis::word(h, kFactorHighWord));
    if (lo == 0 && hi == 0) return 1.0f;
    float f = bits_to_float(static_cast<uint32_t>(lo) | (static_cast<uint32_t>(hi) << 16));
    // A word pair that is not a usable factor (written by someone else) is
    // taken as no factor.
    if (!std::isfinite(f) || f <= 0.0f) return 1.0f;
    return f;
}

void set_kept_factor(seis::Header& h, float factor) {
    uint32_t u = factor == 1.0f ? 0u : float_to_bits(factor);
    seis::word(h, kFactorLowWord) = static_cast<int16_t>(static_cast<uint16_t>(u & 0xFFFF));
    seis::word(h, kFactorHighWord) = static_cast<int16_t>(static_cast<uint16_t>(u >> 16));
}

double scale_for_peak(double peak) {
    return peak > 0 ? kPeakLevel / peak : 1.0;
}

double peak_of(std::span<const double> x) {
    // Four running maxima (a NaN never wins a comparison), then the largest.
    double p[4] = {0, 0, 0, 0};
    size_t i = 0;
    for (; i + 4 <= x.size(); i += 4)
        for (size_t j = 0; j < 4; ++j) {
            const double a = std::fabs(x[i + j]);
            p[j] = a > p[j] ? a : p[j];
        }
    for (; i < x.size(); ++i) {
        const double a = std::fabs(x[i]);
        p[0] = a > p[0] ? a : p[0];
    }
    double m = p[0];
    for (size_t j = 1; j < 4; ++j) m = p[j] > m ? p[j] : m;
    return m;
}

}  // namespace seisconv
