// IBM floats by bit arithmetic: known values worked by hand, and the same
// bits as segyio's own conversion on a wide spread of bit patterns (every
// exponent, sign, normalised and unnormalised fractions, zeros, denormals,
// infinities and NaNs), in both byte orders.
#include "seisconv/ibm_float.h"

#include <gtest/gtest.h>
#include <segyio/segy.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "seisconv/scaling.h"

using namespace seisconv;

namespace {

uint32_t be_word(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Bit patterns: a stride through all 2^32 with an odd step, plus the edges.
std::vector<uint32_t> patterns() {
    std::vector<uint32_t> v;
    for (uint64_t u = 0; u < (uint64_t{1} << 32); u += 65521) v.push_back(static_cast<uint32_t>(u));
    for (uint32_t e = 0; e < 256; ++e)
        for (uint32_t m : {0u, 1u, 0x000FFFFFu, 0x00100000u, 0x007FFFFFu, 0x00F00000u, 0x00FFFFFFu})
            for (uint32_t s : {0u, 0x80000000u}) v.push_back(s | (e << 24) | m);
    return v;
}

}  // namespace

TEST(IbmFloat, HandWorkedValues) {
    // 1.0 = 1/16 * 16^1: exponent 65, fraction 0x100000.
    // -118.625 = -(0x76A000 / 2^24) * 16^2: 0xC276A000.
    // 0.15625 = 0x280000 / 2^24 * 16^0: 0x40280000.
    const float f[] = {1.0f, -118.625f, 0.15625f};
    const uint32_t ibm[] = {0x41100000u, 0xC276A000u, 0x40280000u};
    unsigned char out[12];
    floats_to_ibm(f, 3, true, out);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(be_word(out + 4 * k), ibm[k]) << k;
    float back[3];
    ibm_to_floats(out, 3, true, back);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(back[k], f[k]) << k;
    // Little-endian: the same words, bytes reversed.
    floats_to_ibm(f, 3, false, out);
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[3], 0x41);
}

TEST(IbmFloat, SameBitsAsSegyio) {
    const std::vector<uint32_t> in = patterns();
    const size_t n = in.size();
    for (bool big : {true, false}) {
        // To IBM: segyio's result is big-endian.
        std::vector<unsigned char> ours(4 * n), theirs(4 * n);
        floats_to_ibm(reinterpret_cast<const float*>(in.data()), n, big, ours.data());
        std::memcpy(theirs.data(), in.data(), 4 * n);
        segy_from_native(SEGY_IBM_FLOAT_4_BYTE, static_cast<int>(n), theirs.data());
        size_t bad = 0;
        for (size_t k = 0; k < n; ++k) {
            uint32_t t = be_word(&theirs[4 * k]), o;
            std::memcpy(&o, &ours[4 * k], 4);
            o = big ? __builtin_bswap32(o) : o;
            bad += o != t;
        }
        EXPECT_EQ(bad, 0u) << "to IBM, big " << big;

        // From IBM: the patterns as IBM words in the chosen byte order.
        std::vector<unsigned char> words(4 * n), be(4 * n);
        for (size_t k = 0; k < n; ++k) {
            uint32_t w = big ? __builtin_bswap32(in[k]) : in[k];
            std::memcpy(&words[4 * k], &w, 4);
            uint32_t b = __builtin_bswap32(in[k]);
            std::memcpy(&be[4 * k], &b, 4);
        }
        std::vector<float> f(n);
        ibm_to_floats(words.data(), n, big, f.data());
        segy_to_native(SEGY_IBM_FLOAT_4_BYTE, static_cast<int>(n), be.data());
        bad = 0;
        for (size_t k = 0; k < n; ++k) bad += std::memcmp(&f[k], &be[4 * k], 4) != 0;
        EXPECT_EQ(bad, 0u) << "from IBM, big " << big;
    }
}

TEST(PeakOf, LargestMagnitudeWhereverItLiesAndNaNsIgnored) {
    // The peak at each position of a block of four and in the tail.
    for (size_t at = 0; at < 7; ++at) {
        std::vector<double> x{0.5, -1.0, 2.0, std::nan(""), -0.25, 1.5, 0.0};
        x[at] = -9.0;
        EXPECT_EQ(peak_of(x), 9.0) << at;
    }
    EXPECT_EQ(peak_of(std::vector<double>{}), 0.0);
    EXPECT_EQ(peak_of(std::vector<double>{std::nan("")}), 0.0);
}
