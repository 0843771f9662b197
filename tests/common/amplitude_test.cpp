// The kept amplitude factor: its words, the sum of traces of one or several
// factors, and the requantisation of amplitudes, against hand values.
#include "common/amplitude.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using seis::Header;
using seis::word;

TEST(KeptFactor, FloatBitsWithWord118Low) {
    Header h{};
    EXPECT_EQ(seis::kept_factor(h), 1.0f);
    EXPECT_FALSE(seis::has_kept_factor(h));
    // 0.375f is 0x3EC00000: word 118 = 0x0000, word 119 = 0x3EC0.
    seis::set_kept_factor(h, 0.375f);
    EXPECT_EQ(static_cast<uint16_t>(word(h, 118)), 0x0000);
    EXPECT_EQ(static_cast<uint16_t>(word(h, 119)), 0x3EC0);
    // 1e-6f is 0x358637BD.
    seis::set_kept_factor(h, 1e-6f);
    EXPECT_EQ(static_cast<uint16_t>(word(h, 118)), 0x37BD);
    EXPECT_EQ(static_cast<uint16_t>(word(h, 119)), 0x3586);
    EXPECT_EQ(seis::kept_factor(h), 1e-6f);
    for (float none : {1.0f, 0.0f, -2.0f}) {
        seis::set_kept_factor(h, none);
        EXPECT_EQ(word(h, 118), 0) << none;
        EXPECT_EQ(word(h, 119), 0) << none;
    }
}

TEST(KeptFactor, ResetLeavesWordsThatMeanNone) {
    Header h{};
    seis::set_kept_factor(h, 2.5f);
    EXPECT_TRUE(seis::reset_kept_factor(h));
    EXPECT_EQ(word(h, 118), 0);
    EXPECT_EQ(word(h, 119), 0);
    EXPECT_FALSE(seis::reset_kept_factor(h));
    // -1.0f (0xBF800000) is no factor: the words stay as they are.
    word(h, 119) = static_cast<int16_t>(0xBF80);
    EXPECT_EQ(seis::kept_factor(h), 1.0f);
    EXPECT_FALSE(seis::reset_kept_factor(h));
    EXPECT_EQ(static_cast<uint16_t>(word(h, 119)), 0xBF80);
}

TEST(KeptFactor, CommonFactorOfHeaders) {
    std::vector<Header> hs(3);
    EXPECT_EQ(seis::common_factor(hs), 1.0f);
    EXPECT_EQ(seis::common_factor({}), 1.0f);
    for (auto& h : hs) seis::set_kept_factor(h, 0.5f);
    EXPECT_EQ(seis::common_factor(hs), 0.5f);
    seis::set_kept_factor(hs[2], 1.0f);
    EXPECT_FALSE(seis::common_factor(hs).has_value());
}

TEST(FactorSum, OneFactorLeavesTheCountsToTheCaller) {
    seis::FactorSum sum;
    std::vector<float> counts(3, 0.0f);
    sum.start(3);
    EXPECT_EQ(sum.factor(), 1.0f);
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(sum.take(0.5f, counts));
        for (float& c : counts) c += 1.0f;
    }
    EXPECT_FALSE(sum.mixed());
    EXPECT_EQ(sum.factor(), 0.5f);
}

TEST(FactorSum, TwoFactorsTakeOverTheSumAsAmplitudes) {
    seis::FactorSum sum;
    std::vector<float> counts(3, 0.0f);
    sum.start(3);
    const std::vector<int16_t> a = {100, -200, 300}, b = {10, 20, 30};
    // Two traces of factor 2 summed as counts, then one of factor 0.5.
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(sum.take(2.0f, counts));
        for (size_t i = 0; i < 3; ++i) counts[i] += static_cast<float>(a[i]);
    }
    ASSERT_FALSE(sum.take(0.5f, counts));
    sum.add(b, 0.5f);
    // A later trace of the first factor is added as amplitudes too.
    ASSERT_FALSE(sum.take(2.0f, counts));
    sum.add(std::vector<float>{1.5f, 0.0f, -1.0f}, 2.0f);
    EXPECT_TRUE(sum.mixed());
    const std::vector<double> expect = {2 * 200 + 5 + 3, 2 * -400 + 10 + 0, 2 * 600 + 15 - 2};
    ASSERT_EQ(sum.amplitudes().size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(sum.amplitudes()[i], expect[i]) << i;
    // start() begins a fresh sum.
    sum.start(3);
    EXPECT_FALSE(sum.mixed());
    EXPECT_TRUE(sum.take(4.0f, counts));
}

TEST(Requantise, PeakLandsOnTheLevelAndCountsRound) {
    const std::vector<double> a = {0.5, -1.0, 0.25, 0.00005, 0.00015, -0.00015, 0.0};
    std::vector<int16_t> c(a.size());
    const float f = seis::requantise(a, 5000.0, c);
    EXPECT_EQ(f, static_cast<float>(1.0 / 5000.0));
    // a / f, rounded half away from zero: 0.00005 / 0.0002 = 0.25 -> 0,
    // 0.00015 / 0.0002 = 0.75 -> 1.
    EXPECT_EQ(c, (std::vector<int16_t>{2500, -5000, 1250, 0, 1, -1, 0}));
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_LE(std::abs(c[i] * static_cast<double>(f) - a[i]), 0.5 * f * (1 + 1e-6)) << i;
}

TEST(Requantise, ZerosAreNone) {
    const std::vector<double> a(4, 0.0);
    std::vector<int16_t> c(4, 7);
    EXPECT_EQ(seis::requantise(a, seis::kRequantisePeak, c), 1.0f);
    EXPECT_EQ(c, std::vector<int16_t>(4, 0));
}

}  // namespace
