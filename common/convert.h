// The system's conversions between reals and integers, in one place.
//
// - truncation toward zero is the default for every real-to-integer step;
// - rounding to the nearest integer adds 0.5 (-0.5 for negative values) and
//   truncates, i.e. rounds half away from zero;
// - storing into a 16-bit word keeps the low 16 bits.
#pragma once

#include <cstdint>

namespace seis {

// Low 16 bits of an integer, as a signed word.
constexpr int16_t low16(long long v) {
    return static_cast<int16_t>(
        static_cast<uint16_t>(static_cast<unsigned long long>(v) & 0xFFFFu));
}

// Truncation toward zero into a 32-bit integer (values are in range by
// construction where this is used; out-of-range reals saturate rather than
// invoke undefined behaviour).
constexpr int32_t trunc32(double x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(x);
}

// Rounding half away from zero.
constexpr int32_t round32(double x) {
    return trunc32(x < 0 ? x - 0.5 : x + 0.5);
}

// Truncation toward zero, then the low 16 bits.
constexpr int16_t trunc16(double x) {
    return low16(trunc32(x));
}
constexpr int16_t round16(double x) {
    return low16(round32(x));
}

// Clamp to the 16-bit range.
constexpr int16_t clamp16(long long v) {
    return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

}  // namespace seis
