// The kept factor of words 118-119 and the requantisation of *MIGR, worked
// by hand.
#include "tremo/migration/kept_factor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace migr_amplitude;

TEST(KeptFactor, NoneIsOneAndTheBitsSitLowWordFirst) {
    seis::Header h{};
    EXPECT_EQ(kept_factor(h), 1.0f);
    // 0.5f is 0x3F000000: word 118 = 0, word 119 = 0x3F00.
    set_kept_factor(h, 0.5f);
    EXPECT_EQ(seis::word(h, 118), 0);
    EXPECT_EQ(seis::word(h, 119), 0x3F00);
    EXPECT_EQ(kept_factor(h), 0.5f);
    // 1.5f + one ulp is 0x3FC00001: both words carry bits.
    set_kept_factor(h, 1.50000012f);
    EXPECT_EQ(seis::word(h, 118), 1);
    EXPECT_EQ(seis::word(h, 119), 0x3FC0);
    clear_kept_factor(h);
    EXPECT_EQ(kept_factor(h), 1.0f);
}

TEST(KeptFactor, RequantiseScalesThePeakTo30000AndRoundsHalfAway) {
    // Peak 3: factor 3 / 30000, so -1.5 is -15000 counts.
    const std::vector<float> x = {3.0f, -1.5f, 0.0f, -3.0f};
    std::vector<int16_t> c(4);
    const float f = requantise(x, c);
    EXPECT_FLOAT_EQ(f, 3.0f / 30000.0f);
    EXPECT_EQ(c[0], 30000);
    EXPECT_EQ(c[1], -15000);
    EXPECT_EQ(c[2], 0);
    EXPECT_EQ(c[3], -30000);
    std::vector<float> zeros(3, 0.0f);
    std::vector<int16_t> z = {5, 5, 5};
    EXPECT_EQ(requantise(zeros, z), 0.0f);
    EXPECT_EQ(z, std::vector<int16_t>({0, 0, 0}));
}

}  // namespace
