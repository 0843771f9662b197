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

// IEEE float bits to IBM float bits (host order); nonzero where segyio's
// own rule must decide (zero, denormal, infinity, NaN).
inline uint32_t ieee_to_ibm_fast(uint32_t u, uint32_t& ibm) {
    const uint32_t e = (u >> 23) & 0xFF;
    // Normal float: (2^23 + m) * 2^(e - 150); the IBM fraction is that
    // mantissa shifted right by 0 to 3 bits (truncating) so that the
    // exponent becomes a power of 16.
    const uint32_t mant = (u & 0x007FFFFF) | 0x00800000;
    const uint32_t x = e + 130;           // 2-power exponent, offset to a multiple of 4 below
    const uint32_t shift = (0u - x) & 3;  // bits to drop
    const uint32_t e16 = (x + 3) >> 2;    // IBM exponent (excess 64)
    ibm = (u & 0x80000000u) | (e16 << 24) | (mant >> shift);
    return static_cast<uint32_t>(e - 1 >= 0xFE);  // e == 0 or e == 255
}

// IBM float bits (host order) to IEEE float bits; nonzero where segyio's
// own rule must decide (zeros, unnormalised fractions, whose leading hex
// digit is 0, and exponents beyond the range below).
inline uint32_t ibm_to_ieee_fast(uint32_t u, uint32_t& ieee) {
    const uint32_t fr = u & 0x00FFFFFF;
    const uint32_t e16 = (u >> 24) & 0x7F;
    // fr * 16^(e16 - 64) / 2^24 = fr * 2^(4 e16 - 280): exact in a float
    // while the result is normal, which holds for 39 <= e16 <= 96.
    const uint32_t scale_bits = (4 * e16 - 153) << 23;
    float scale;
    std::memcpy(&scale, &scale_bits, 4);
    const float v = static_cast<float>(static_cast<int32_t>(fr)) * scale;
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    ieee = bits | (u & 0x80000000u);
    return static_cast<uint32_t>((fr & 0x00F00000) == 0) | static_cast<uint32_t>(e16 - 39 > 57);
}

// n floats (host order) into big- or little-endian IBM floats at out.
void floats_to_ibm(const float* in, size_t n, bool big, unsigned char* out);

// n big- or little-endian IBM floats at in into floats (host order).
void ibm_to_floats(const unsigned char* in, size_t n, bool big, float* out);

}  // namespace seisconv
