#include "seisconv/ibm_float.h"

#include "seisconv/clones.h"

namespace seisconv {

// The byte swaps vectorise only with SSSE3's byte shuffle and above: a copy
// for AVX2 machines, chosen when the program starts, besides the plain one.
// Both give the same bits (integer operations and exact products only).

// n floats (host order) into big- or little-endian IBM floats at out.
SEISCONV_CLONES void floats_to_ibm(const float* in, size_t n, bool big, unsigned char* out) {
    // One pass the compiler vectorises, then the rare values again.
    uint32_t slow = 0;
    for (size_t k = 0; k < n; ++k) {
        uint32_t u;
        std::memcpy(&u, in + k, 4);
        uint32_t ibm;
        slow |= ieee_to_ibm_fast(u, ibm);
        ibm = big ? byteswap32(ibm) : ibm;
        std::memcpy(out + 4 * k, &ibm, 4);
    }
    if (!slow) return;
    for (size_t k = 0; k < n; ++k) {
        uint32_t u;
        std::memcpy(&u, in + k, 4);
        uint32_t ibm;
        if (!ieee_to_ibm_fast(u, ibm)) continue;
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
SEISCONV_CLONES void ibm_to_floats(const unsigned char* in, size_t n, bool big, float* out) {
    uint32_t slow = 0;
    for (size_t k = 0; k < n; ++k) {
        uint32_t u;
        std::memcpy(&u, in + 4 * k, 4);
        u = big ? byteswap32(u) : u;
        uint32_t ieee;
        slow |= ibm_to_ieee_fast(u, ieee);
        std::memcpy(out + k, &ieee, 4);
    }
    if (!slow) return;
    for (size_t k = 0; k < n; ++k) {
        uint32_t u;
        std::memcpy(&u, in + 4 * k, 4);
        u = big ? byteswap32(u) : u;
        uint32_t ieee;
        if (!ibm_to_ieee_fast(u, ieee)) continue;
        // segyio takes the IBM value's bytes big-endian.
        uint32_t be = byteswap32(u);
        unsigned char one[4];
        std::memcpy(one, &be, 4);
        segy_to_native(SEGY_IBM_FLOAT_4_BYTE, 1, one);
        std::memcpy(out + k, one, 4);
    }
}

}  // namespace seisconv
