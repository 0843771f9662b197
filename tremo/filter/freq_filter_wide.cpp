#include "tremo/filter/freq_filter_wide.h"

#include <immintrin.h>

#include <cmath>

#include "common/convert.h"

bool wide_filter_supported() {
    return __builtin_cpu_supports("avx2");
}

WideFilterTables wide_filter_tables(const SplitTransform& t) {
    const int n = t.size();
    const auto src = t.source();
    if (n < 64 || n % 64 != 0) return {};
    std::vector<int32_t> dest(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) dest[static_cast<size_t>(src[static_cast<size_t>(k)])] = k;
    WideFilterTables tab;
    // A group for each run of eight sources that fills element 0 of eight
    // blocks.
    for (int h = 0; h < n; h += 8) {
        if (dest[static_cast<size_t>(h)] % 8 != 0) continue;
        for (int b = 0; b < 8; ++b) tab.rows.push_back(dest[static_cast<size_t>(h + b)]);
        const int32_t* row = tab.rows.data() + tab.rows.size() - 8;
        for (int c = 0; c < 8; ++c) {
            const int32_t first = src[static_cast<size_t>(row[0] + c)];
            tab.sources.push_back(first);
            for (int b = 0; b < 8; ++b)
                if (row[b] % 8 != 0 || src[static_cast<size_t>(row[b] + c)] != first + b) return {};
        }
    }
    if (tab.rows.size() != static_cast<size_t>(n / 8)) return {};
    return tab;
}

// Everything below runs only where wide_filter_supported() says so.  It
// uses raw pointers and the vector operations alone, so that no shared
// library code is compiled here for the wider instruction set.  No fused
// multiply-add is enabled: each product is rounded before its sum, as in
// the plain code.
#pragma GCC push_options
#pragma GCC target("avx2")

namespace {

using v8 = __m256;

inline v8 load8(const float* p) {
    return _mm256_loadu_ps(p);
}
inline void store8(float* p, v8 v) {
    _mm256_storeu_ps(p, v);
}
inline v8 splat(float x) {
    return _mm256_set1_ps(x);
}

// The butterflies of half-sizes 1, 2 and 4 of eight blocks of eight
// elements: element c of the blocks in re[c], im[c], one block per lane.
// The operations of SplitTransform::butterflies for each element.
inline void first_stages(v8* re, v8* im, const float* wr, const float* wi) {
    for (int i = 0; i < 8; i += 2) {
        const v8 ar = re[i], ai = im[i], br = re[i + 1], bi = im[i + 1];
        re[i + 1] = ar - br;
        re[i] = ar + br;
        im[i + 1] = ai - bi;
        im[i] = ai + bi;
    }
    {
        const v8 cr = splat(wr[2]), ci = splat(wi[2]);
        for (int i = 0; i < 8; i += 4) {
            const v8 a0r = re[i], a0i = im[i], b0r = re[i + 2], b0i = im[i + 2];
            re[i + 2] = a0r - b0r;
            re[i] = a0r + b0r;
            const v8 xr = re[i + 3], xi = im[i + 3];
            const v8 tr = cr * xr - ci * xi;
            const v8 ti = cr * xi + ci * xr;
            const v8 a1r = re[i + 1], a1i = im[i + 1];
            re[i + 3] = a1r - tr;
            re[i + 1] = a1r + tr;
            im[i + 2] = a0i - b0i;
            im[i] = a0i + b0i;
            im[i + 3] = a1i - ti;
            im[i + 1] = a1i + ti;
        }
    }
    for (int m = 0; m < 4; ++m) {
        const v8 cr = splat(wr[3 + m]), ci = splat(wi[3 + m]);
        const v8 yr = re[4 + m], yi = im[4 + m];
        const v8 tr = cr * yr - ci * yi;
        const v8 pr = re[m];
        re[4 + m] = pr - tr;
        re[m] = pr + tr;
        const v8 ti = cr * yi + ci * yr;
        const v8 pi = im[m];
        im[4 + m] = pi - ti;
        im[m] = pi + ti;
    }
}

// Stores the eight blocks of r (element c of block b in lane b of r[c]),
// block b at dst + row[b].
inline void transpose_store(const v8* r, float* dst, const int32_t* row) {
    const v8 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const v8 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const v8 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const v8 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const v8 s0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const v8 s1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const v8 s2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const v8 s3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const v8 s4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const v8 s5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const v8 s6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const v8 s7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    store8(dst + row[0], _mm256_permute2f128_ps(s0, s4, 0x20));
    store8(dst + row[1], _mm256_permute2f128_ps(s1, s5, 0x20));
    store8(dst + row[2], _mm256_permute2f128_ps(s2, s6, 0x20));
    store8(dst + row[3], _mm256_permute2f128_ps(s3, s7, 0x20));
    store8(dst + row[4], _mm256_permute2f128_ps(s0, s4, 0x31));
    store8(dst + row[5], _mm256_permute2f128_ps(s1, s5, 0x31));
    store8(dst + row[6], _mm256_permute2f128_ps(s2, s6, 0x31));
    store8(dst + row[7], _mm256_permute2f128_ps(s3, s7, 0x31));
}

// The butterflies of half-size 8 and up, eight at a time along the
// factors; without want_im the last stage leaves im as it is.  Two stages
// l and 2 l are made in one pass over four quarters of each span of 4 l
// elements: each element goes through the same two butterflies as in two
// passes, one stage after the other.
void later_stages(float* re, float* im, int n, const float* wr_all, const float* wi_all,
                  bool want_im) {
    const int last = n / 2;
    int l = 8;
    for (; 4 * l <= n; l *= 4) {
        const float* wr1 = wr_all + (l - 1);
        const float* wi1 = wi_all + (l - 1);
        const float* wr2 = wr_all + (2 * l - 1);
        const float* wi2 = wi_all + (2 * l - 1);
        const bool im_too = want_im || 2 * l < last;
        for (int b = 0; b < n; b += 4 * l) {
            float* r0 = re + b;
            float* i0 = im + b;
            for (int m = 0; m < l; m += 8) {
                v8 ar = load8(r0 + m), ai = load8(i0 + m);
                v8 br = load8(r0 + l + m), bi = load8(i0 + l + m);
                v8 cr = load8(r0 + 2 * l + m), ci = load8(i0 + 2 * l + m);
                v8 dr = load8(r0 + 3 * l + m), di = load8(i0 + 3 * l + m);
                // Half-size l: (a, b) and (c, d), the same factor.
                {
                    const v8 wr = load8(wr1 + m), wi = load8(wi1 + m);
                    v8 tr = wr * br - wi * bi;
                    v8 ti = wr * bi + wi * br;
                    br = ar - tr;
                    ar = ar + tr;
                    bi = ai - ti;
                    ai = ai + ti;
                    tr = wr * dr - wi * di;
                    ti = wr * di + wi * dr;
                    dr = cr - tr;
                    cr = cr + tr;
                    di = ci - ti;
                    ci = ci + ti;
                }
                // Half-size 2 l: (a, c) with factor m, (b, d) with factor l + m.
                {
                    const v8 wr = load8(wr2 + m), wi = load8(wi2 + m);
                    const v8 tr = wr * cr - wi * ci;
                    store8(r0 + 2 * l + m, ar - tr);
                    store8(r0 + m, ar + tr);
                    if (im_too) {
                        const v8 ti = wr * ci + wi * cr;
                        store8(i0 + 2 * l + m, ai - ti);
                        store8(i0 + m, ai + ti);
                    }
                }
                {
                    const v8 wr = load8(wr2 + l + m), wi = load8(wi2 + l + m);
                    const v8 tr = wr * dr - wi * di;
                    store8(r0 + 3 * l + m, br - tr);
                    store8(r0 + l + m, br + tr);
                    if (im_too) {
                        const v8 ti = wr * di + wi * dr;
                        store8(i0 + 3 * l + m, bi - ti);
                        store8(i0 + l + m, bi + ti);
                    }
                }
            }
        }
    }
    // A last stage alone.
    for (; l < n; l *= 2) {
        const float* wr = wr_all + (l - 1);
        const float* wi = wi_all + (l - 1);
        const bool im_too = want_im || l < last;
        for (int b = 0; b < n; b += 2 * l) {
            float* ar = re + b;
            float* ai = im + b;
            float* xr = re + b + l;
            float* xi = im + b + l;
            for (int m = 0; m < l; m += 8) {
                const v8 cr = load8(wr + m), ci = load8(wi + m);
                const v8 yr = load8(xr + m), yi = load8(xi + m);
                const v8 tr = cr * yr - ci * yi;
                const v8 pr = load8(ar + m);
                store8(xr + m, pr - tr);
                store8(ar + m, pr + tr);
                if (im_too) {
                    const v8 ti = cr * yi + ci * yr;
                    const v8 pi = load8(ai + m);
                    store8(xi + m, pi - ti);
                    store8(ai + m, pi + ti);
                }
            }
        }
    }
}

}  // namespace

void wide_filter(const SplitTransform& fwd, const SplitTransform& inv, const WideFilterTables& tab,
                 const WideFilterWork& work, std::span<int16_t> out_span,
                 std::span<const int16_t> in_span) {
    const int16_t* in = in_span.data();
    int16_t* out = out_span.data();
    const size_t s = in_span.size();
    const int n = fwd.size();
    const size_t nn = static_cast<size_t>(n);

    // The peak absolute sample and the trace scaled, zeros past its end.
    float* x = work.x;
    const float sc = fwd.scale();
    const v8 vsc = splat(sc);
    __m256i vmax = _mm256_setzero_si256();
    size_t i = 0;
    for (; i + 8 <= s; i += 8) {
        const __m256i w =
            _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
        vmax = _mm256_max_epi32(vmax, _mm256_abs_epi32(w));
        store8(x + i, _mm256_cvtepi32_ps(w) * vsc);
    }
    alignas(32) int32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), vmax);
    int fmax = 0;
    for (const int32_t v : lanes) fmax = v > fmax ? v : fmax;
    for (; i < s; ++i) {
        const int a = in[i] < 0 ? -static_cast<int>(in[i]) : in[i];
        fmax = a > fmax ? a : fmax;
        x[i] = static_cast<float>(in[i]) * sc;
    }
    if (fmax == 0) {
        for (size_t k = 0; k < s; ++k) out[k] = in[k];
        return;
    }
    for (size_t k = s; k < nn; ++k) x[k] = 0.0f;

    // Forward: the imaginary part is zero.
    const size_t groups = nn / 64;
    v8 re[8], im[8];
    {
        const float* wr = fwd.factors_re().data();
        const float* wi = fwd.factors_im().data();
        for (size_t g = 0; g < groups; ++g) {
            const int32_t* from = tab.sources.data() + 8 * g;
            for (int c = 0; c < 8; ++c) {
                re[c] = load8(x + from[c]);
                im[c] = _mm256_setzero_ps();
            }
            first_stages(re, im, wr, wi);
            const int32_t* row = tab.rows.data() + 8 * g;
            transpose_store(re, work.ar, row);
            transpose_store(im, work.ai, row);
        }
        later_stages(work.ar, work.ai, n, wr, wi, true);
    }

    // Inverse: the spectrum through the gain curve, reordered and scaled.
    {
        const float* wr = inv.factors_re().data();
        const float* wi = inv.factors_im().data();
        const v8 isc = splat(inv.scale());
        for (size_t g = 0; g < groups; ++g) {
            const int32_t* from = tab.sources.data() + 8 * g;
            for (int c = 0; c < 8; ++c) {
                const int32_t j = from[c];
                const v8 f1 = load8(work.g1 + j), f2 = load8(work.g2 + j);
                re[c] = load8(work.ar + j) * f1 * f2 * isc;
                im[c] = load8(work.ai + j) * f1 * f2 * isc;
            }
            first_stages(re, im, wr, wi);
            const int32_t* row = tab.rows.data() + 8 * g;
            transpose_store(re, work.br, row);
            transpose_store(im, work.bi, row);
        }
        later_stages(work.br, work.bi, n, wr, wi, false);
    }

    // The peak absolute value of the result.
    const float* br = work.br;
    const v8 nosign = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    v8 vamax = _mm256_setzero_ps();
    i = 0;
    for (; i + 8 <= s; i += 8) vamax = _mm256_max_ps(vamax, _mm256_and_ps(load8(br + i), nosign));
    alignas(32) float flanes[8];
    _mm256_store_ps(flanes, vamax);
    float amax = 0.0f;
    for (const float v : flanes) amax = v > amax ? v : amax;
    for (; i < s; ++i) {
        const float a = std::fabs(br[i]);
        amax = a > amax ? a : amax;
    }
    // Nothing left of the trace (all of it in a rejected band): zeros.
    if (amax == 0.0f) {
        for (size_t k = 0; k < s; ++k) out[k] = 0;
        return;
    }
    const float scale = static_cast<float>(fmax) / amax;
    // Truncation toward zero held at the 16-bit limits, a value that is not
    // a number 0: clamped in single precision first, the same integers.
    const v8 vscale = splat(scale);
    const v8 lo = splat(-32768.0f), hi = splat(32767.0f);
    i = 0;
    for (; i + 8 <= s; i += 8) {
        v8 y = load8(br + i) * vscale;
        y = _mm256_and_ps(y, _mm256_cmp_ps(y, y, _CMP_ORD_Q));
        y = _mm256_min_ps(_mm256_max_ps(y, lo), hi);
        const __m256i q = _mm256_cvttps_epi32(y);
        const __m128i w =
            _mm_packs_epi32(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), w);
    }
    for (; i < s; ++i) out[i] = seis::clamp16(seis::trunc32(br[i] * scale));
}

#pragma GCC pop_options
