// Eight output samples of a moveout at a time with AVX2, for the loops of
// scan_moveout.cpp and semblance.cpp.  Each lane does what the plain loop
// does for its own sample, in the same order, so the values are the same
// bits.  Only for code compiled with the "avx2" target.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace seis::scan::lanes {

// (a1 - a0) x frac + a0 from the pairs (a0, a1) of 16-bit samples held in
// the 32-bit lanes of pair.
__attribute__((target("avx2"))) inline __m256 interpolate8(__m256i pair, const float* fr) {
    const __m256i a0 = _mm256_srai_epi32(_mm256_slli_epi32(pair, 16), 16);
    const __m256i a1 = _mm256_srai_epi32(pair, 16);
    const __m256 d = _mm256_cvtepi32_ps(_mm256_sub_epi32(a1, a0));
    return _mm256_add_ps(_mm256_mul_ps(d, _mm256_loadu_ps(fr)), _mm256_cvtepi32_ps(a0));
}

// The moved-out values of the 8 output samples from jj[0] and fr[0] on into
// u: (a1 - a0) x frac + a0 with a0, a1 the input samples j and j + 1 of the
// msam samples of amp.  False, u untouched, when some j + 1 is not below
// msam (those samples take the plain loop, which knows the end).
//
// Moveout moves the places by at most about one input sample per output
// sample, so the 8 places usually lie within 8 samples of the first: then
// the pairs come from two loads (the pairs at even and at odd distances from
// the first place) and a permutation each; else one 32-bit gather at each
// j fetches both of its samples.
__attribute__((target("avx2"))) inline bool moved_out8(const int16_t* amp, int msam,
                                                       const int32_t* jj, const float* fr,
                                                       __m256& u) {
    const __m256i j = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(jj));
    const int j0 = jj[0];
    const __m256i d = _mm256_sub_epi32(j, _mm256_set1_epi32(j0));
    if (j0 >= 0 && j0 <= msam - 17 && _mm256_testz_si256(d, _mm256_set1_epi32(~7))) {
        // Samples j0 .. j0 + 16, as pairs starting at j0 + 2m and j0 + 1 + 2m.
        const __m256i even = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(amp + j0));
        const __m256i odd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(amp + j0 + 1));
        const __m256i half = _mm256_srli_epi32(d, 1);
        const __m256 from_even = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(even, half));
        const __m256 from_odd = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(odd, half));
        // The sign bit of each lane says whether its distance is odd.
        const __m256 is_odd = _mm256_castsi256_ps(_mm256_slli_epi32(d, 31));
        u = interpolate8(_mm256_castps_si256(_mm256_blendv_ps(from_even, from_odd, is_odd)), fr);
        return true;
    }
    const __m256i j1 = _mm256_add_epi32(j, _mm256_set1_epi32(1));
    if (_mm256_movemask_epi8(_mm256_cmpgt_epi32(_mm256_set1_epi32(msam), j1)) != -1 ||
        _mm256_movemask_epi8(_mm256_cmpgt_epi32(_mm256_setzero_si256(), j)) != 0)
        return false;
    u = interpolate8(_mm256_i32gather_epi32(reinterpret_cast<const int*>(amp), j, 2), fr);
    return true;
}

}  // namespace seis::scan::lanes
