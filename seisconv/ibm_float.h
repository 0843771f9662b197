// IBM single-precision floats to and from IEEE floats, whole arrays at a
// time, giving the same bits as segyio's segy_to_native/segy_from_native.
//
// The common values take a few integer operations the compiler vectorises:
// every normal IEEE float has an exact-or-truncated IBM form found by
// shifting; every normalised IBM value with an exponent from 39 to 96 is a
// normal IEEE float, exactly the fraction times a power of two.  The rest
// (zeros, IEEE denormals, infinities and NaNs, unnormalised IBM fractions,
// IBM values beyond the IEEE range) are handed to segyio one at a time, so the rare cases
// keep its exact rules.
#pragma once

#include <segyio/segy.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace seisconv {

inline uint32_t byteswap32(uint32_t u) {
    return __builtin_bswap32(u);
}

// IEEE float bits to IBM float bits (host order); false where segyio's own
// rule must decide (zero, denormal, infinity, NaN).
inline bool ieee_to_ibm_fast(uint32_t u, uint32_t& ibm) {
    const uint32_t e = (u >> 23) & 0xFF;
    // Normal float: (2^23 + m) * 2^(e - 150); the IBM fraction is that
    // mantissa shifted right by 0 to 3 bits (truncating) so that the
    // exponent becomes a power of 16.
    const uint32_t mant = (u & 0x007FFFFF) | 0x00800000;
    const uint32_t x = e + 130;          // 2-power exponent, offset to a multiple of 4 below
    const uint32_t shift = (0u - x) & 3;  // bits to drop
    const uint32_t e16 = (x + 3) >> 2;    // IBM exponent (excess 64)
    ibm = (u & 0x80000000u) | (e16 << 24) | (mant >> shift);
    return e != 0 && e != 0xFF;
}

// IBM float bits (host order) to IEEE float bits; false where segyio's own
// rule must decide (zeros, unnormalised fractions, whose leading hex digit
// is 0, and exponents beyond the range below).
inline bool ibm_to_ieee_fast(uint32_t u, float& f) {
    const uint32_t fr = u & 0x00FFFFFF;
    const int e16 = static_cast<int>((u >> 24) & 0x7F);
    // fr * 16^(e16 - 64) / 2^24 = fr * 2^(4 e16 - 280): exact in a float
    // while the result is normal, which holds for 39 <= e16 <= 96.
    uint32_t scale_bits = static_cast<uint32_t>(4 * e16 - 280 + 127) << 23;
    float scale;
    std::memcpy(&scale, &scale_bits, 4);
    float v = static_cast<float>(static_cast<int32_t>(fr)) * scale;
    f = (u & 0x80000000u) ? -v : v;
    return (fr & 0x00F00000) != 0 && e16 >= 39 && e16 <= 96;
}

// n floats (host order) into big- or little-endian IBM floats at out.
inline void floats_to_ibm(const float* in, size_t n, bool big, unsigned char* out) {
    // One pass the compiler vectorises, then the rare values again.
    bool all_fast = true;
    for (size_t k = 0; k < n; ++k) {
        uint32_t u;
        std::memcpy(&u, in + k, 4);
        uint32_t ibm;
        all_fast &= ieee_to_ibm_fast(u, ibm);
        ibm = big ? byteswap32(ibm) : ibm;
        std::memcpy(out + 4 * k, &ibm, 4);
    }
    if (all_fast) return;
    for (size_t k = 0; k < n; ++k) {
        uint32_t u;
        std::memcpy(&u, in + k, 4);
        uint32_t ibm;
        if (ieee_to_ibm_fast(u, ibm)) continue;
        // segyio gives the IBM value's bytes big-endian.
        unsigned char one[4];
        std::memcpy(one, &u, 4);
        segy_from_native(SEGY_IBM_FLOAT_4_BYTE, 1, one);
        std::memcpy(&ibm, one, 4);
        ibm = big ? ibm : byteswap32(ibm);
        std::memcpy(out + 4 * k, &ibm, 4);
    }
}

// n big- or little-endian IBM floats at in into floats (host order).
inline void ibm_to_floats(const unsigned char* in, size_t n, bool big, float* out) {
    bool all_fast = true;
    for (size_t k = 0; k < n; ++k) {
        uint32_t u;
        std::memcpy(&u, in + 4 * k, 4);
        u = big ? byteswap32(u) : u;
        all_fast &= ibm_to_ieee_fast(u, out[k]);
    }
    if (all_fast) return;
    for (size_t k = 0; k < n; ++k) {
        uint32_t u;
        std::memcpy(&u, in + 4 * k, 4);
        u = big ? byteswap32(u) : u;
        float f;
        if (ibm_to_ieee_fast(u, f)) continue;
        // segyio takes the IBM value's bytes big-endian.
        uint32_t be = byteswap32(u);
        unsigned char one[4];
        std::memcpy(one, &be, 4);
        segy_to_native(SEGY_IBM_FLOAT_4_BYTE, 1, one);
        std::memcpy(out + k, one, 4);
    }
}

}  // namespace seisconv
