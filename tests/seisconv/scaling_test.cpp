// The conversion of real amplitudes to counts: rounding half away from zero,
// clipping at +-32767, the counts of clipped and zeroed samples, the kept
// factor's words, and the selections of the command line.
#include "seisconv/scaling.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "seisconv/selection.h"

using namespace seisconv;

TEST(Quantise, RoundsHalfAwayFromZeroAndCountsClippedAndZeroed) {
    // scale 2: 0.25 -> 0.5 -> 1; -0.25 -> -1; 0.2 -> 0.4 -> 0 (zeroed);
    // 16383.75 -> 32767.5 clipped to 32767; -20000 -> -40000 clipped to -32768;
    // -16384.25 -> -32768.5 clipped; 0 stays 0
    // and is not counted as zeroed.
    const std::vector<double> x{0.25, -0.25, 0.2, 16383.75, -20000, 0, 1.74, -16384.2, -16384.25};
    std::vector<int16_t> c(x.size());
    QuantiseCount n;
    quantise(x, 2.0, c, n);
    EXPECT_EQ(c, (std::vector<int16_t>{1, -1, 0, 32767, -32768, 0, 3, -32768, -32768}));
    EXPECT_EQ(n.clipped, 3);
    EXPECT_EQ(n.zeroed, 1);
}

TEST(Quantise, NonFiniteSamplesClipOrBecomeZero) {
    // A NaN becomes 0 and is counted as zeroed; infinities clip.  Eleven
    // samples: whole vectors of the rounding loop and a remainder.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> x{nan, inf, -inf, 1, -1, 0.1, nan, 3, -3, 100, -0.49};
    std::vector<int16_t> c(x.size());
    QuantiseCount n;
    quantise(x, 1.0, c, n);
    // 0.1 -> 0 and -0.49 -> 0 are zeroed as well as the two NaNs.
    EXPECT_EQ(c, (std::vector<int16_t>{0, 32767, -32768, 1, -1, 0, 0, 3, -3, 100, 0}));
    EXPECT_EQ(n.clipped, 2);
    EXPECT_EQ(n.zeroed, 4);
}

TEST(Quantise, PerTracePeakLandsOnThePeakLevel) {
    const std::vector<double> x{0.001, -0.004, 0.002};
    double s = scale_for_peak(peak_of(x));
    std::vector<int16_t> c(x.size());
    QuantiseCount n;
    quantise(x, s, c, n);
    // 30000 / 0.004 = 7.5e6: 0.001 -> 7500, -0.004 -> -30000, 0.002 -> 15000.
    EXPECT_EQ(c, (std::vector<int16_t>{7500, -30000, 15000}));
    EXPECT_EQ(scale_for_peak(0), 1.0);
}

TEST(KeptFactor, StoredAsTheFloatsBitsInWords118And119) {
    seis::Header h{};
    EXPECT_EQ(kept_factor(h), 1.0f);  // no factor kept
    const float f = 0.004f / 30000.0f;
    set_kept_factor(h, f);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    EXPECT_EQ(static_cast<uint16_t>(seis::word(h, 118)), bits & 0xFFFF);
    EXPECT_EQ(static_cast<uint16_t>(seis::word(h, 119)), bits >> 16);
    EXPECT_EQ(kept_factor(h), f);
    // Every other word stays 0.
    for (int w = 1; w <= 120; ++w) {
        if (w == 118 || w == 119) continue;
        EXPECT_EQ(seis::word(h, w), 0) << w;
    }
    set_kept_factor(h, 1.0f);
    EXPECT_EQ(seis::word(h, 118), 0);
    EXPECT_EQ(seis::word(h, 119), 0);
    // A negative or non-finite pair is no factor.
    seis::word(h, 119) = static_cast<int16_t>(0xBF80);  // -1.0f
    EXPECT_EQ(kept_factor(h), 1.0f);
}

TEST(Selection, ListsRangesAndParity) {
    std::string err;
    NumberSet s;
    ASSERT_TRUE(s.parse("1-3,7,10-11", false, err)) << err;
    for (int v : {1, 2, 3, 7, 10, 11}) EXPECT_TRUE(s.contains(v)) << v;
    for (int v : {0, 4, 6, 8, 9, 12}) EXPECT_FALSE(s.contains(v)) << v;
    NumberSet odd, even;
    ASSERT_TRUE(odd.parse("odd", true, err));
    ASSERT_TRUE(even.parse("even", true, err));
    EXPECT_TRUE(odd.contains(1001));
    EXPECT_FALSE(odd.contains(1002));
    EXPECT_TRUE(even.contains(1002));
    EXPECT_TRUE(NumberSet().contains(12345));
    for (const char* bad : {"", "1-", "3-1", "x", "1,,2", "odd"}) {
        NumberSet b;
        EXPECT_FALSE(b.parse(bad, false, err)) << bad;
    }
}
