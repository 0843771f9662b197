/*
 * Designs a symmetric FIR operator from frequency bands and applies it to traces. filt_coeff draws
 * the wanted spectrum with band_frequency, transforms it with fft and the table of setup_sine,
 * then cuts and tapers the result. convolution later takes one half of that operator and passes it
 * to a kernel built for several vector widths. The design length n ties the design together, as it
 * sizes both the spectrum and the sine table.
 */
#include "tremo/filter/time_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Picks the smallest listed power of two not below half the sample count: 1000 samples give h =
// 500 and so 512. Above 4097 samples the result stays at 4096, however long the trace.
int16_t opt_size_for(int samp) {
    const int h = samp / 2;
    for (const int16_t n : {int16_t{128}, int16_t{256}, int16_t{512}, int16_t{1024}, int16_t{2048}})
        if (h <= n) return n;
    return 4096;
}

std::vector<float> setup_sine(int n) {
    // The entry count is part of the contract: fft recovers n from it, as in (34 - 2) * 4 = 128.
    // The last entry stays 0.
    std::vector<float> sint(static_cast<size_t>(n / 4 + 2), 0.0f);
    for (int i = 0; i <= n / 4; ++i)
        sint[static_cast<size_t>(i)] = static_cast<float>(std::sin(i * 6.283185307 / n));
    return sint;
}

int band_frequency(std::span<float> rey, int n, int smpl_rate, int low, int high, float value) {
    // Both divisions truncate. With n = 128 at 500 samples per second, 50 to 70 Hz becomes bins 12
    // to 17, both included, with mirrors at 116 down to 111.
    const int32_t first = static_cast<int32_t>(n) * low / smpl_rate;
    const int32_t last = static_cast<int32_t>(n) * high / smpl_rate;
    if (last > n / 2) return last;
    for (int32_t i = std::max(first, 0); i <= last; ++i) {
        rey[static_cast<size_t>(i)] = value;
        // Bin 0 mirrors to index n, which is why rey needs n + 1 entries.
        rey[static_cast<size_t>(n - i)] = value;
    }
    return -1;
}

void fft(std::span<float> rey, std::span<float> imy, std::span<const float> sint) {
    const int n = static_cast<int>(sint.size() - 2) * 4;
    // Bit-reversal reordering.
    for (int i = 0, j = 0; i < n; ++i) {
        // Swapping on i < j handles a pair once; a second swap at the later index would undo it.
        if (i < j) {
            std::swap(rey[static_cast<size_t>(i)], rey[static_cast<size_t>(j)]);
            std::swap(imy[static_cast<size_t>(i)], imy[static_cast<size_t>(j)]);
        }
        // Adds one to j with the carry running from the top bit down: for n = 8, j goes 0, 4, 2,
        // 6, 1, 5, 3, 7. The test m >= 1 ends the loop after the last element, when all bits have
        // been cleared.
        int m = n / 2;
        while (m >= 1 && j >= m) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
    // Butterflies of half-size h; butterfly i turns its lower element by
    // e^(-i theta), theta = pi i / h, read from the quarter-wave table.
    const int q = n / 4;
    for (int h = 1; h < n; h *= 2) {
        for (int i = 0; i < h; ++i) {
            // Angles past a quarter turn are folded back into the table. For n = 128, h = 4, i =
            // 3: g = 48 and q = 32, so s = sint[16] = 0.707 and c = -sint[16] = -0.707, the sine
            // and cosine of 3 pi / 4.
            const int g = i * (n / (2 * h));
            const float s =
                g <= q ? sint[static_cast<size_t>(g)] : sint[static_cast<size_t>(2 * q - g)];
            const float c =
                g <= q ? sint[static_cast<size_t>(q - g)] : -sint[static_cast<size_t>(g - q)];
            for (int k = i; k < n; k += 2 * h) {
                const size_t lo = static_cast<size_t>(k), hi = static_cast<size_t>(k + h);
                const float a = rey[hi], b = imy[hi];
                const float tr = a * c + b * s;
                const float ti = b * c - a * s;
                // The differences are stored first because they need the old lower element, which
                // the sums then overwrite.
                rey[hi] = rey[lo] - tr;
                imy[hi] = imy[lo] - ti;
                rey[lo] = rey[lo] + tr;
                imy[lo] = imy[lo] + ti;
            }
        }
    }
}

int filt_coeff(const TimeFilterDesign& d, std::span<float> hhpk) {
    const int n = d.n;
    const std::vector<float> sint = setup_sine(n);
    const float s = std::sqrt(static_cast<float>(n));
    std::vector<float> imy(static_cast<size_t>(n) + 1, 0.0f);
    std::vector<float> rey(static_cast<size_t>(n) + 1, d.filter_type == 1 ? 0.0f : 1.0f / s);
    const float value = d.filter_type == 1 ? 1.0f / s : 0.0f;
    for (const auto& [low, high] : d.bands)
        if (int bad = band_frequency(rey, n, d.smpl_rate, low, high, value); bad >= 0) return bad;
    // The notch has to follow the bands: a pass band covering 50 to 70 Hz would otherwise fill the
    // zeroed bins again.
    if (d.notch) {
        if (int bad = band_frequency(rey, n, d.smpl_rate, 50, 70, 0.0f); bad >= 0) return bad;
        if (int bad = band_frequency(rey, n, d.smpl_rate, 115, 125, 0.0f); bad >= 0) return bad;
    }
    // The spectrum is real and even, so the forward transform serves as the inverse apart from
    // scale, and the imaginary part holds nothing but rounding error.
    fft(rey, imy, sint);

    // Cut to L points and taper; tap i is weighted at angle (i + 1) c.
    const int l = d.filter_length % 2 == 0 ? d.filter_length + 1 : d.filter_length;
    const float c = static_cast<float>(3.1415926535 / l);
    float angle = c;
    // Tap 0 keeps its full weight. For L = 31, tap 1 is weighted at 2 pi / 31 (0.991) and tap 15
    // at 16 pi / 31 (0.517).
    for (int i = 1; i <= (l - 1) / 2; ++i) {
        angle = angle + c;
        const float w = static_cast<float>(0.46 * std::cos(static_cast<double>(angle)) + 0.54);
        const size_t a = static_cast<size_t>(i), b = static_cast<size_t>(n - i);
        rey[a] = rey[a] * w;
        rey[b] = rey[a];
        imy[a] = imy[b] = 0.0f;
    }
    for (int j = (l - 1) / 2 + 1; j <= n / 2; ++j) {
        const size_t a = static_cast<size_t>(j), b = static_cast<size_t>(n - j);
        rey[a] = imy[a] = rey[b] = imy[b] = 0.0f;
    }
    for (int j = 0; j < l; ++j)
        hhpk[static_cast<size_t>(j)] = rey[static_cast<size_t>(j)] * static_cast<float>(n);
    return -1;
}

// The convolution's kernel, once for 128-bit vectors, once for AVX2's 256
// bits and once for AVX-512's 512: the same operations on each output
// sample (AVX2 and AVX-512 bring no fused multiply-add).
namespace {
namespace plain {
#define TIME_FILTER_LANES 4
#include "tremo/filter/time_filter_kernel.inc"
#undef TIME_FILTER_LANES
}  // namespace plain

#if defined(__x86_64__)
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
// Code compiled under this target may hold AVX2 instructions, so it must be reached only on a
// processor that has them; the namespace keeps its convolve apart from the other builds.
#define TIME_FILTER_LANES 8
#include "tremo/filter/time_filter_kernel.inc"
#undef TIME_FILTER_LANES
}  // namespace avx2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f")
namespace avx512 {
#define TIME_FILTER_LANES 16
#include "tremo/filter/time_filter_kernel.inc"
#undef TIME_FILTER_LANES
}  // namespace avx512
#pragma GCC pop_options
#endif
}  // namespace

bool convolution_path_available(ConvolutionPath path) {
#if defined(__x86_64__)
    if (path == ConvolutionPath::kAvx2) return __builtin_cpu_supports("avx2");
    if (path == ConvolutionPath::kAvx512) return __builtin_cpu_supports("avx512f");
#endif
    return path == ConvolutionPath::kPlain;
}

void convolution(std::span<int16_t> out, std::span<const int16_t> in, std::span<const float> h,
                 int n, ConvolutionWork& w, ConvolutionPath path) {
    if (in.empty()) return;
#if defined(__x86_64__)
    if (path == ConvolutionPath::kAvx2) return avx2::convolve(out, in, h, n, w);
    if (path == ConvolutionPath::kAvx512) return avx512::convolve(out, in, h, n, w);
#endif
    (void)path;
    plain::convolve(out, in, h, n, w);
}

void convolution(std::span<int16_t> out, std::span<const int16_t> in, std::span<const float> h,
                 int n, ConvolutionWork& w) {
    // The processor is asked once, on the first call, and the widest path wins. The choice affects
    // speed alone, since the paths give the same bytes.
    static const ConvolutionPath widest =
        convolution_path_available(ConvolutionPath::kAvx512) ? ConvolutionPath::kAvx512
        : convolution_path_available(ConvolutionPath::kAvx2) ? ConvolutionPath::kAvx2
                                                             : ConvolutionPath::kPlain;
    convolution(out, in, h, n, w, widest);
}
