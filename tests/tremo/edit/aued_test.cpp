// Signal-to-noise ratio of one trace.
#include "tremo/edit/aued.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using V = std::vector<int16_t>;

TEST(SignalNoise, RmsPerSampleOfSignalOverNoise) {
    // noise sqrt(9 + 16) / 2 = 2.5, signal sqrt(36 + 64) / 6 = 10 / 6.
    const auto r = signal_noise_ratio(V{3, 4, 6, 8, 0, 0}, 2);
    EXPECT_EQ(r.k, 2);
    EXPECT_NEAR(r.ratio, (10.0 / 6.0) / 2.5, 1e-6);
}

TEST(SignalNoise, ZeroTraceExtendsToItsEndAndIsZero) {
    const auto r = signal_noise_ratio(V(100, 0), 50);
    EXPECT_EQ(r.k, 100);
    EXPECT_EQ(r.ratio, 0.0f);
}

TEST(SignalNoise, WindowOfZerosExtendsToTheFirstLiveSample) {
    V s(200, 0);
    s[59] = 30;  // the 60th sample
    s[100] = 40;
    const auto r = signal_noise_ratio(s, 50);
    EXPECT_EQ(r.k, 60);
    // noise 30 / 60, signal 40 / 200.
    EXPECT_NEAR(r.ratio, (40.0 / 200.0) / (30.0 / 60.0), 1e-6);
}

TEST(SignalNoise, RatioOfOneAfterExtensionCountsAsZero) {
    // Extended to k = 2: noise 4 / 2, signal 8 / 4.
    EXPECT_EQ(signal_noise_ratio(V{0, 4, 8, 0}, 1).ratio, 0.0f);
    // The same ratio without extension stands.
    EXPECT_EQ(signal_noise_ratio(V{4, 0, 8, 0}, 2).ratio, 1.0f);
}

TEST(SignalNoise, WindowLongerThanTheTrace) {
    const auto r = signal_noise_ratio(V{1, 2, 3}, 10);
    EXPECT_EQ(r.k, 3);
    EXPECT_EQ(r.ratio, 0.0f);  // no signal left
}

}  // namespace
