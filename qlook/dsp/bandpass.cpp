#include "qlook/dsp/bandpass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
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

#if defined(__x86_64__)
// The filter with taps of 16 bits (-32767 to 32767) on x86-64: from a copy
// of the trace between `taps - 1` zeros on each side (src, so that
// src[taps - 1 + j] = x[j]), a vector of output samples at a time with all
// taps summed in registers, each pair c_k x[j-k] + c_k x[j+k] formed by one
// 16-bit multiply-add into 32 bits (exact: at most 2 x 32767 x 32768 in
// magnitude; a missing neighbour is one of the zeros and adds 0), then
// divided by 128 toward zero and cut to the low 16 bits.  The same integers
// as accumulate() and the division after it.  Plain SSE2 eight samples at a
// time, AVX2 sixteen, AVX-512 thirty-two; a last partial vector goes through
// a scratch vector.

// v / 128 toward zero: add 127 to negative values before the shift; then the
// low 16 bits, sign-extended, so that the packing keeps them as they are.
inline __m128i scaled(__m128i v) {
    const __m128i q = _mm_srai_epi32(
        _mm_add_epi32(v, _mm_and_si128(_mm_srai_epi32(v, 31), _mm_set1_epi32(127))), 7);
    return _mm_srai_epi32(_mm_slli_epi32(q, 16), 16);
}

// Output samples j to j + 7 from src (padded as above).
inline __m128i taps8(const int16_t* src, size_t j, std::span<const int16_t> c) {
    const int16_t* at = src + (c.size() - 1) + j;
    const __m128i zero = _mm_setzero_si128();
    const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i c0 = _mm_set1_epi16(c[0]);
    __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(x0, zero), c0);
    __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(x0, zero), c0);
    for (size_t k = 1; k < c.size(); ++k) {
        const __m128i ck = _mm_set1_epi16(c[k]);
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k));
        lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), ck));
        hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), ck));
    }
    return _mm_packs_epi32(scaled(lo), scaled(hi));
}

void filter16_sse2(std::span<int16_t> x, const int16_t* src, std::span<const int16_t> c) {
    const size_t n = x.size();
    size_t j = 0;
    for (; j + 8 <= n; j += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(x.data() + j), taps8(src, j, c));
    if (j < n) {
        alignas(16) int16_t last[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(last), taps8(src, j, c));
        std::copy(last, last + (n - j), x.data() + j);
    }
}

#pragma GCC push_options
#pragma GCC target("avx2")

inline __m256i scaled(__m256i v) {
    const __m256i q = _mm256_srai_epi32(
        _mm256_add_epi32(v, _mm256_and_si256(_mm256_srai_epi32(v, 31), _mm256_set1_epi32(127))), 7);
    return _mm256_srai_epi32(_mm256_slli_epi32(q, 16), 16);
}

// Output samples j to j + 15.  The unpacking interleaves within each
// 128-bit half, and so does the packing: the samples come out in order.
inline __m256i taps16(const int16_t* src, size_t j, std::span<const int16_t> c) {
    const int16_t* at = src + (c.size() - 1) + j;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i c0 = _mm256_set1_epi16(c[0]);
    __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(x0, zero), c0);
    __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(x0, zero), c0);
    for (size_t k = 1; k < c.size(); ++k) {
        const __m256i ck = _mm256_set1_epi16(c[k]);
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - k));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + k));
        lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), ck));
        hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), ck));
    }
    return _mm256_packs_epi32(scaled(lo), scaled(hi));
}

void filter16_avx2(std::span<int16_t> x, const int16_t* src, std::span<const int16_t> c) {
    const size_t n = x.size();
    size_t j = 0;
    for (; j + 16 <= n; j += 16)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(x.data() + j), taps16(src, j, c));
    if (j < n) {
        alignas(32) int16_t last[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(last), taps16(src, j, c));
        std::copy(last, last + (n - j), x.data() + j);
    }
}

#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512bw")

// scaled() in 512 bits, written with vector arithmetic (the same shifts).
typedef int32_t v16i __attribute__((vector_size(64)));
typedef uint32_t v16u __attribute__((vector_size(64)));
inline __m512i scaled(__m512i v) {
    v16i q;
    std::memcpy(&q, &v, sizeof q);
    q = (q + ((q >> 31) & 127)) >> 7;
    q = reinterpret_cast<v16i>(reinterpret_cast<v16u>(q) << 16) >> 16;
    std::memcpy(&v, &q, sizeof q);
    return v;
}

// Output samples j to j + 31, as taps16 does in each 128-bit quarter.
inline __m512i taps32(const int16_t* src, size_t j, std::span<const int16_t> c) {
    const int16_t* at = src + (c.size() - 1) + j;
    const __m512i zero = _mm512_setzero_si512();
    const __m512i x0 = _mm512_loadu_si512(at);
    const __m512i c0 = _mm512_set1_epi16(c[0]);
    __m512i lo = _mm512_madd_epi16(_mm512_unpacklo_epi16(x0, zero), c0);
    __m512i hi = _mm512_madd_epi16(_mm512_unpackhi_epi16(x0, zero), c0);
    for (size_t k = 1; k < c.size(); ++k) {
        const __m512i ck = _mm512_set1_epi16(c[k]);
        const __m512i a = _mm512_loadu_si512(at - k);
        const __m512i b = _mm512_loadu_si512(at + k);
        lo = _mm512_add_epi32(lo, _mm512_madd_epi16(_mm512_unpacklo_epi16(a, b), ck));
        hi = _mm512_add_epi32(hi, _mm512_madd_epi16(_mm512_unpackhi_epi16(a, b), ck));
    }
    return _mm512_packs_epi32(scaled(lo), scaled(hi));
}

void filter16_avx512(std::span<int16_t> x, const int16_t* src, std::span<const int16_t> c) {
    const size_t n = x.size();
    size_t j = 0;
    for (; j + 32 <= n; j += 32) _mm512_storeu_si512(x.data() + j, taps32(src, j, c));
    if (j < n) {
        alignas(64) int16_t last[32];
        _mm512_store_si512(last, taps32(src, j, c));
        std::copy(last, last + (n - j), x.data() + j);
    }
}

#pragma GCC pop_options
#endif

}  // namespace

BandPassOperator::BandPassOperator(std::span<const float> coef, int m) {
    const int taps = std::min<int>((m + 1) / 2, static_cast<int>(coef.size()));
    // Products and sums fit 32 bits: at most 51 taps of |c| <= 128 times a
    // pair of 16-bit samples.
    for (int k = 0; k < taps; ++k) {
        const int32_t c = seis::trunc32(coef[static_cast<size_t>(k)]);
        narrow_ = narrow_ && c >= -32767 && c <= 32767;
        c_.push_back(c);
    }
    if (narrow_)
        for (const int32_t c : c_) c16_.push_back(static_cast<int16_t>(c));
}

bool BandPassOperator::path_available(Path path) {
#if defined(__x86_64__)
    if (path == Path::kSse2) return true;
    if (path == Path::kAvx2) return __builtin_cpu_supports("avx2");
    if (path == Path::kAvx512) return __builtin_cpu_supports("avx512bw");
#endif
    return path == Path::kPlain;
}

BandPassOperator::Path BandPassOperator::widest_path() {
    static const Path widest = path_available(Path::kAvx512) ? Path::kAvx512
                               : path_available(Path::kAvx2) ? Path::kAvx2
                               : path_available(Path::kSse2) ? Path::kSse2
                                                             : Path::kPlain;
    return widest;
}

void BandPassOperator::apply(std::span<int16_t> x) const {
    apply(x, widest_path());
}

void BandPassOperator::apply(std::span<int16_t> x, Path path) const {
    if (c_.empty() || x.empty()) return;
#if defined(__x86_64__)
    if (narrow_ && path != Path::kPlain) {
        // The trace between the operator's reach of zeros, with room for the
        // loads of a last partial vector: one buffer for each thread, kept.
        thread_local std::vector<int16_t> src;
        const size_t reach = c16_.size() - 1;
        src.assign(reach, 0);
        src.insert(src.end(), x.begin(), x.end());
        src.resize(src.size() + reach + 32, 0);
        if (path == Path::kAvx512)
            filter16_avx512(x, src.data(), c16_);
        else if (path == Path::kAvx2)
            filter16_avx2(x, src.data(), c16_);
        else
            filter16_sse2(x, src.data(), c16_);
        return;
    }
#else
    (void)path;
#endif
    thread_local std::vector<int32_t> acc;
    acc.resize(x.size());
    accumulate(x, c_, acc);
    for (size_t j = 0; j < x.size(); ++j) x[j] = seis::low16(acc[j] / 128);
}

void apply_operator(std::span<int16_t> x, std::span<const float> coef, int m) {
    BandPassOperator(coef, m).apply(x);
}

}  // namespace qlook
