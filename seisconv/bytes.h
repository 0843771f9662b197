// Byte-order helpers for the foreign formats: unsigned loads and stores of
// 16, 32 and 64 bits in a chosen byte order, independent of the host.
#pragma once

#include <cstdint>
#include <cstring>

namespace seisconv {

enum class Endian { kLittle, kBig };

// The bytes must be unsigned: a signed byte of 0x80 or more would extend its sign over the other
// half.
inline uint16_t load16(const unsigned char* p, Endian e) {
    return e == Endian::kLittle ? static_cast<uint16_t>(p[0] | (p[1] << 8))
                                : static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t load32(const unsigned char* p, Endian e) {
    // Named for little-endian order; in big-endian order `lo` holds the upper half. Bytes 12 34 56
    // 78 give 0x12345678 big-endian and 0x78563412 little-endian.
    uint32_t lo = load16(p, e), hi = load16(p + 2, e);
    return e == Endian::kLittle ? (lo | (hi << 16)) : ((lo << 16) | hi);
}
inline uint64_t load64(const unsigned char* p, Endian e) {
    // The halves are widened to 64 bits first, as shifting a 32-bit value by 32 is undefined.
    uint64_t a = load32(p, e), b = load32(p + 4, e);
    return e == Endian::kLittle ? (a | (b << 32)) : ((a << 32) | b);
}
inline void store16(unsigned char* p, uint16_t v, Endian e) {
    unsigned char lo = static_cast<unsigned char>(v & 0xFF),
                  hi = static_cast<unsigned char>(v >> 8);
    p[0] = e == Endian::kLittle ? lo : hi;
    p[1] = e == Endian::kLittle ? hi : lo;
}
inline void store32(unsigned char* p, uint32_t v, Endian e) {
    auto lo = static_cast<uint16_t>(v & 0xFFFF), hi = static_cast<uint16_t>(v >> 16);
    // The order applies twice: here to the halves, and in store16 to the bytes of each.
    store16(p, e == Endian::kLittle ? lo : hi, e);
    store16(p + 2, e == Endian::kLittle ? hi : lo, e);
}
inline float bits_to_float(uint32_t u) {
    float f;
    // Copying the bytes keeps the bit pattern without breaking the aliasing rules, as a pointer
    // cast would.
    std::memcpy(&f, &u, 4);
    return f;
}
inline uint32_t float_to_bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
inline double bits_to_double(uint64_t u) {
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

}  // namespace seisconv
