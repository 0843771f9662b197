// Gate start, pilot energy, CDP weights and the cross-correlation shift.
#include "tremo/statics/autsrese.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using V = std::vector<int16_t>;

TEST(PilotAutocor, SumOfSquaresOfTheGate) {
    const V s{1, 2, 3, 4, 5};
    EXPECT_EQ(pilot_autocor(1, 3, s.data(), 5), 4.0f + 9.0f + 16.0f);
    // Samples outside the trace count as zero.
    EXPECT_EQ(pilot_autocor(-2, 4, s.data(), 5), 1.0f + 4.0f);
    EXPECT_EQ(pilot_autocor(3, 10, s.data(), 5), 16.0f + 25.0f);
}

TEST(InterpGatetime, Cases) {
    const int16_t cdps[] = {100, 200, 300};
    const int16_t times[] = {50, 100, 40};
    struct Case {
        int16_t cdp;
        int16_t n;
        int16_t gate;
        int16_t expected;
    };
    const Case cases[] = {
        {150, 1, 20, 40},  // one entry: its time less half the gate
        {100, 3, 20, 40},  // on an entry
        {200, 3, 21, 90},  // on an entry, half of an odd gate truncated
        {50, 3, 20, 40},   // before the first entry
        {400, 3, 20, 30},  // after the last entry
        {150, 3, 20, 65},  // 100 - 50 * 0.5 - 10
        {133, 3, 20, 56},  // 100 - 67 * 0.5 - 10 = 56.5, truncated
        {250, 3, 20, 60},  // 40 - 50 * (-0.6) - 10
        {201, 3, 20, 89},  // 40 - 99 * (-0.6) - 10 = 89.4
    };
    for (const auto& c : cases)
        EXPECT_EQ(interp_gatetime(c.cdp, c.n, cdps, times, c.gate), c.expected) << "CDP " << c.cdp;
}

TEST(InterpGatetime, TruncatesTowardZeroBelowZero) {
    const int16_t cdps[] = {0, 10};
    const int16_t times[] = {0, 3};
    // 3 - 9 * 0.3 - 10 = -9.7
    EXPECT_EQ(interp_gatetime(1, 2, cdps, times, 20), -9);
}

TEST(NormalizeWeights, AverageOfOne) {
    float w[] = {1.0f, 2.0f, 1.0f};
    ASSERT_TRUE(normalize_weights(w, 3));
    EXPECT_FLOAT_EQ(w[0], 0.75f);
    EXPECT_FLOAT_EQ(w[1], 1.5f);
    EXPECT_FLOAT_EQ(w[2], 0.75f);
    float z[] = {1.0f, -1.0f, 0.0f};
    EXPECT_FALSE(normalize_weights(z, 3));
}

// A wavelet at sample centre on a trace of n samples.
V wavelet(int n, int centre) {
    V s(static_cast<size_t>(n), 0);
    const int16_t w[] = {-20, 50, 100, 60, -30, -10};
    for (int i = 0; i < 6; ++i) {
        const int j = centre - 2 + i;
        if (j >= 0 && j < n) s[static_cast<size_t>(j)] = w[i];
    }
    return s;
}

TEST(CrossCorrelate, IdenticalTraceGivesZero) {
    const V p = wavelet(60, 30);
    bool fail = true;
    const float e = pilot_autocor(20, 20, p.data(), 60);
    EXPECT_EQ(xcor_shift(8, 0.5f, 20, 20, e, p.data(), p.data(), 60, fail), 0);
    EXPECT_FALSE(fail);
}

TEST(CrossCorrelate, DelayedTraceGivesMinusTheDelay) {
    const V p = wavelet(60, 30);
    const float e = pilot_autocor(20, 20, p.data(), 60);
    for (int d : {-8, -3, 1, 5, 8}) {
        const V t = wavelet(60, 30 + d);
        bool fail = true;
        EXPECT_EQ(xcor_shift(8, 0.5f, 20, 20, e, p.data(), t.data(), 60, fail), -d) << d;
        EXPECT_FALSE(fail);
    }
}

TEST(CrossCorrelate, DelayBeyondTheLimitIsNotFound) {
    const V p = wavelet(60, 30);
    const V t = wavelet(60, 42);
    const float e = pilot_autocor(20, 20, p.data(), 60);
    bool fail = false;
    EXPECT_EQ(xcor_shift(5, 0.5f, 20, 20, e, p.data(), t.data(), 60, fail), 0);
    EXPECT_TRUE(fail);
}

TEST(CrossCorrelate, ZeroGateFails) {
    const V p = wavelet(60, 30);
    const V t(60, 0);
    const float e = pilot_autocor(20, 20, p.data(), 60);
    bool fail = false;
    EXPECT_EQ(xcor_shift(5, 0.5f, 20, 20, e, p.data(), t.data(), 60, fail), 0);
    EXPECT_TRUE(fail);
    // A pilot without energy fails as well.
    const V z(60, 0);
    fail = false;
    EXPECT_EQ(xcor_shift(5, 0.5f, 20, 20, 0.0f, z.data(), p.data(), 60, fail), 0);
    EXPECT_TRUE(fail);
}

TEST(CrossCorrelate, ReversedPolarityFailsTheThreshold) {
    const V p = wavelet(60, 30);
    V t = p;
    for (auto& v : t) v = static_cast<int16_t>(-v);
    const float e = pilot_autocor(20, 20, p.data(), 60);
    bool fail = false;
    // The best positive lag correlates far below 0.9.
    EXPECT_EQ(xcor_shift(3, 0.9f, 20, 20, e, p.data(), t.data(), 60, fail), 0);
    EXPECT_TRUE(fail);
}

TEST(CrossCorrelate, EqualCorrelationGoesToTheLaterLag) {
    // One spike in the pilot at 10; the trace has equal spikes at 8 and 12.
    V p(30, 0), t(30, 0);
    p[10] = 100;
    t[8] = 50;
    t[12] = 50;
    const float e = pilot_autocor(9, 3, p.data(), 30);  // 10000
    bool fail = true;
    // Lags -2 and +2 each give 5000 / sqrt(10000 * 2500) = 1; the later (+2) wins.
    EXPECT_EQ(xcor_shift(3, 0.5f, 9, 2, e, p.data(), t.data(), 30, fail), -2);
    EXPECT_FALSE(fail);
}

TEST(CrossCorrelate, GateHoldsOneSampleMoreThanItsSize) {
    // The only pilot sample sits at start + size: it still correlates.
    V p(30, 0);
    p[12] = 100;
    bool fail = true;
    EXPECT_EQ(xcor_shift(0, 0.5f, 10, 2, 10000.0f, p.data(), p.data(), 30, fail), 0);
    EXPECT_FALSE(fail);
}

TEST(CrossCorrelate, LagsPastTheTraceEndsReadZero) {
    // Gate at the start of the trace with lags reaching before sample 0.
    const V p = wavelet(20, 3);
    const V t = wavelet(20, 1);
    const float e = pilot_autocor(0, 8, p.data(), 20);
    bool fail = true;
    EXPECT_EQ(xcor_shift(4, 0.5f, 0, 8, e, p.data(), t.data(), 20, fail), 2);
    EXPECT_FALSE(fail);
}

}  // namespace
