#include "qlook/dsp/spectrum.h"

#include <algorithm>
#include <cmath>

#include "qlook/dsp/bandpass.h"

namespace qlook {
namespace {

constexpr int kTransform = 1024;
constexpr int kFirstScaledBin = 5;  // bins below are the DC region

}  // namespace

std::vector<int16_t> compute_spectrum(std::span<const int16_t> trace, int first, int last,
                                      bool linear) {
    std::vector<float> re(kTransform, 0.0f), im(kTransform, 0.0f);
    first = std::max(first, 0);
    // The taper's right end weighs index M, the first zero after the window.
    const int m = std::clamp(last - first + 1, 0, kTransform - 1);
    const int h = (m + 1) / 2;
    for (int k = 0; k < m; ++k) {
        const auto i = static_cast<size_t>(first) + static_cast<size_t>(k);
        re[static_cast<size_t>(k)] = i < trace.size() ? trace[i] : 0;
    }
    double weight = 1e-9;
    for (int k = 0; k < h; ++k) {
        re[static_cast<size_t>(k)] = static_cast<float>(re[static_cast<size_t>(k)] * weight);
        re[static_cast<size_t>(m - k)] =
            static_cast<float>(re[static_cast<size_t>(m - k)] * weight);
        weight += 1e-9;
    }
    // An even window has a middle sample neither side reaches: left at full
    // weight it would outweigh the tapered rest a million times over and
    // flatten the spectrum. It takes the triangle's peak weight.
    if (m > 0 && m % 2 == 0)
        re[static_cast<size_t>(m / 2)] =
            static_cast<float>(re[static_cast<size_t>(m / 2)] * weight);
    fft(re, im, kTransform);

    std::vector<double> value(kSpectrumBins);
    for (size_t k = 0; k < value.size(); ++k) {
        const double power =
            static_cast<double>(re[k]) * re[k] + static_cast<double>(im[k]) * im[k];
        value[k] = linear ? std::sqrt(power) : power;
    }
    const double peak = *std::max_element(value.begin() + kFirstScaledBin, value.end());
    std::vector<int16_t> s(kSpectrumBins, 0);
    if (peak > 0) {
        for (size_t k = 0; k < s.size(); ++k) {
            const double r = value[k] / peak;
            double px = linear ? r * kSpectrumPixels
                               : (r > 1e-8 ? 40 * std::log10(r) : -160.0) + kSpectrumPixels;
            // 40 dB and more below the peak lie on the axis, not under it;
            // the DC bins may exceed the peak but are smoothed away below.
            px = std::clamp(px, 0.0, 32767.0);
            s[k] = static_cast<int16_t>(px);
        }
    }
    for (int j = 0; j <= 5; ++j)
        s[static_cast<size_t>(5 - j)] = static_cast<int16_t>((s[6 - j] + s[7 - j] + s[8 - j]) / 3);
    return s;
}

}  // namespace qlook
