#include "qlook/dsp/bandpass.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/convert.h"

namespace qlook {
namespace {

struct SineTable {
    int n = 0;
    std::vector<float> s;  // sin(2 pi i / n), i = 0 .. n/4 + 1
};
SineTable g_sine;

void build_sine_table(int n) {
    if (g_sine.n == n) return;
    g_sine.n = n;
    g_sine.s.resize(static_cast<size_t>(n / 4 + 2));
    for (int i = 0; i <= n / 4 + 1; ++i)
        g_sine.s[static_cast<size_t>(i)] = static_cast<float>(std::sin(2 * kPi * i / n));
}

// sin and cos of 2 pi k / n for 0 <= k < n/2, from the quarter-wave table.
void twiddle(int k, int n, float& c, float& s) {
    const int q = n / 4;
    const auto& t = g_sine.s;
    if (k <= q) {
        s = t[static_cast<size_t>(k)];
        c = t[static_cast<size_t>(q - k)];
    } else {
        s = t[static_cast<size_t>(n / 2 - k)];
        c = -t[static_cast<size_t>(k - q)];
    }
}

}  // namespace

void fft(std::span<float> re, std::span<float> im, int n) {
    build_sine_table(n);
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j |= bit;
        if (i < j) {
            std::swap(re[static_cast<size_t>(i)], re[static_cast<size_t>(j)]);
            std::swap(im[static_cast<size_t>(i)], im[static_cast<size_t>(j)]);
        }
    }
    for (int len = 2; len <= n; len <<= 1) {
        const int step = n / len;
        for (int start = 0; start < n; start += len) {
            for (int k = 0; k < len / 2; ++k) {
                float c, s;
                twiddle(k * step, n, c, s);
                const auto a = static_cast<size_t>(start + k);
                const auto b = a + static_cast<size_t>(len / 2);
                // e^(-i theta) butterflies.
                const float tr = re[b] * c + im[b] * s;
                const float ti = im[b] * c - re[b] * s;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }
}

std::vector<float> band_pass_spectrum(int low_cut, int high_cut, int sample_rate, int n,
                                      int notch) {
    std::vector<float> re(static_cast<size_t>(n), 0.0f);
    const float unit = 1.0f / static_cast<float>(n);
    const auto at = [&](long i) -> float& { return re[static_cast<size_t>(i)]; };
    const long k_low = static_cast<long>(n) * low_cut / sample_rate;
    const long k_high = static_cast<long>(n) * high_cut / sample_rate;
    // Bins outside 0 .. n/2 have no place in the array: the band is kept inside.
    const long first = std::max(0L, k_low);
    const long last = std::min<long>(k_high, n / 2 + 1);
    for (long i = first; i < last; ++i) {
        at(i) = unit;
        at((n - i) % n) = unit;
    }
    if (notch == 1) {
        for (const auto& [lo, hi] : {std::pair{50, 70}, std::pair{115, 125}}) {
            for (long i = static_cast<long>(n) * lo / sample_rate;
                 i <= static_cast<long>(n) * hi / sample_rate; ++i) {
                if (i < 0 || i >= n) continue;
                at(i) = 0;
                at((n - i) % n) = 0;
            }
        }
    }
    return re;
}

std::vector<float> band_pass_impulse(int low_cut, int high_cut, int sample_rate, int n, int notch,
                                     int filter_length) {
    std::vector<float> re = band_pass_spectrum(low_cut, high_cut, sample_rate, n, notch);
    std::vector<float> im(static_cast<size_t>(n), 0.0f);
    fft(re, im, n);
    const int length = 2 * (filter_length / 2) + 1;
    const int half = std::min(length / 2, n / 2);
    double theta = 0;
    for (int i = 1; i <= half; ++i) {
        theta += kPi / length;
        const double w = 0.54 + 0.46 * std::cos(theta);
        const auto a = static_cast<size_t>(i);
        const auto b = static_cast<size_t>(n - i);
        re[a] = static_cast<float>(re[a] * w);
        re[b] = re[a];
    }
    for (int i = half + 1; i <= n / 2; ++i) {
        re[static_cast<size_t>(i)] = 0;
        re[static_cast<size_t>(n - i)] = 0;
    }
    return re;
}

std::vector<float> design_band_pass(int low_cut, int high_cut, int sample_rate, int n, int notch,
                                    int filter_length) {
    const std::vector<float> re =
        band_pass_impulse(low_cut, high_cut, sample_rate, n, notch, filter_length);
    const int length = std::min(2 * (filter_length / 2) + 1, n);
    std::vector<float> coef(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        coef[static_cast<size_t>(i)] = 128.0f * re[static_cast<size_t>(i)];
    return coef;
}

std::vector<int16_t> band_pass_response(int low_cut, int high_cut, int sample_rate, int n,
                                        int notch, int filter_length) {
    std::vector<float> re =
        band_pass_impulse(low_cut, high_cut, sample_rate, n, notch, filter_length);
    std::vector<float> im(static_cast<size_t>(n), 0.0f);
    fft(re, im, n);
    const int count = std::min(513, n);
    float peak = 0;
    for (int i = 0; i < count; ++i) {
        re[static_cast<size_t>(i)] = std::fabs(re[static_cast<size_t>(i)]);
        peak = std::max(peak, re[static_cast<size_t>(i)]);
    }
    std::vector<int16_t> response(static_cast<size_t>(count), 0);
    if (peak > 0)
        for (int i = 0; i < count; ++i)
            response[static_cast<size_t>(i)] =
                seis::trunc16(re[static_cast<size_t>(i)] * 160 / peak);
    return response;
}

namespace {

// acc[j] = c0 x[j] + sum c_k (x[j-k] + x[j+k]) over the samples that exist,
// the pair added as two products, each over the samples that exist, so the
// loops need no tests and vectorise.  Every term is an exact integer, so the
// order of the sums does not matter.
void accumulate(std::span<const int16_t> x, std::span<const int32_t> c, std::span<int32_t> acc) {
    const size_t n = x.size();
    const int32_t c0 = c[0];
    for (size_t j = 0; j < n; ++j) acc[j] = c0 * x[j];
    for (size_t k = 1; k < c.size() && k < n; ++k) {
        const int32_t ck = c[k];
        if (ck == 0) continue;
        for (size_t j = 0; j + k < n; ++j) acc[j] += ck * x[j + k];
        for (size_t j = k; j < n; ++j) acc[j] += ck * x[j - k];
    }
}

#if defined(__SSE2__)
// The filter with taps of 16 bits (-32767 to 32767), from a copy of the
// input: inside the trace, where every pair exists, eight samples at a time
// with all taps summed in registers, each pair c_k x[j-k] + c_k x[j+k]
// formed by one 16-bit multiply-add into 32 bits (exact: at most
// 2 x 32767 x 32768 in magnitude), then divided by 128 toward zero and cut
// to the low 16 bits; the edges one sample at a time.  The same integers as
// accumulate() and the division after it.
void filter16(std::span<int16_t> x, std::span<const int32_t> c) {
    const size_t n = x.size();
    const size_t taps = c.size();
    const size_t edge = taps - 1;
    const std::vector<int16_t> src(x.begin(), x.end());
    const std::vector<int16_t> c16(c.begin(), c.end());
    const int16_t* xs = src.data();
    auto direct = [&](size_t j) {
        int32_t a = c[0] * xs[j];
        for (size_t k = 1; k < taps; ++k) {
            if (j >= k) a += c[k] * xs[j - k];
            if (j + k < n) a += c[k] * xs[j + k];
        }
        x[j] = seis::low16(a / 128);
    };
    size_t j = 0;
    for (; j < edge && j < n; ++j) direct(j);
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(127);
    auto scaled = [&](__m128i v) {
        // v / 128 toward zero: add 127 to negative values before the shift;
        // then the low 16 bits, sign-extended, so that the packing below
        // keeps them as they are.
        const __m128i q =
            _mm_srai_epi32(_mm_add_epi32(v, _mm_and_si128(_mm_srai_epi32(v, 31), round)), 7);
        return _mm_srai_epi32(_mm_slli_epi32(q, 16), 16);
    };
    for (; j + 8 + edge <= n; j += 8) {
        const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(xs + j));
        const __m128i c0 = _mm_set1_epi16(c16[0]);
        __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(x0, zero), c0);
        __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(x0, zero), c0);
        for (size_t k = 1; k < taps; ++k) {
            const __m128i ck = _mm_set1_epi16(c16[k]);
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(xs + j - k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(xs + j + k));
            lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), ck));
            hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), ck));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(x.data() + j),
                         _mm_packs_epi32(scaled(lo), scaled(hi)));
    }
    for (; j < n; ++j) direct(j);
}
#endif

}  // namespace

void apply_operator(std::span<int16_t> x, std::span<const float> coef, int m) {
    const int taps = std::min<int>((m + 1) / 2, static_cast<int>(coef.size()));
    if (taps <= 0) return;
    const auto n = x.size();
    // Products and sums fit 32 bits: at most 51 taps of |c| <= 128 times a
    // pair of 16-bit samples.
    std::vector<int32_t> c(static_cast<size_t>(taps));
    bool narrow = true;
    for (size_t k = 0; k < c.size(); ++k) {
        c[k] = seis::trunc32(coef[k]);
        narrow = narrow && c[k] >= -32767 && c[k] <= 32767;
    }
#if defined(__SSE2__)
    if (narrow) {
        filter16(x, c);
        return;
    }
#else
    (void)narrow;
#endif
    std::vector<int32_t> acc(n);
    accumulate(x, c, acc);
    for (size_t j = 0; j < n; ++j) x[j] = seis::low16(acc[j] / 128);
}

}  // namespace qlook
