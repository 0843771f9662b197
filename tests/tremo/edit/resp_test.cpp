// Resampling of one trace, by picking and by averaging.
#include "tremo/edit/resp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using V = std::vector<int16_t>;

V ramp(int n, int scale = 1) {
    V v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = static_cast<int16_t>((i * scale) % 30000 - 15000);
    return v;
}

// Mean of a group of r samples from i * r, divided by r even when short,
// rounded half away from zero.
int16_t group_mean(const V& in, int i, int r) {
    double sum = 0;
    for (int j = i * r; j < std::min<int>(i * r + r, static_cast<int>(in.size())); ++j)
        sum += in[static_cast<size_t>(j)];
    const double q = sum / r;
    return static_cast<int16_t>(q < 0 ? std::ceil(q - 0.5) : std::floor(q + 0.5));
}

TEST(Resample, CountIsRoundedAndSamplesPickedOrAveraged) {
    struct Case {
        int n, r, m;
    } cases[] = {{1000, 2, 500},  {1000, 3, 333}, {1001, 3, 334},
                 {1000, 1, 1000}, {5, 2, 3},      {7, 4, 2}};
    for (const auto& c : cases)
        for (bool average : {false, true}) {
            const V in = ramp(c.n, 7);
            V s = in;
            ASSERT_EQ(resample_trace(s, c.r, average), c.m) << c.n << " " << c.r;
            for (int i = 0; i < c.m; ++i)
                ASSERT_EQ(s[static_cast<size_t>(i)],
                          average ? group_mean(in, i, c.r) : in[static_cast<size_t>(i * c.r)])
                    << c.n << " " << c.r << " " << average << " at " << i;
        }
}

TEST(Resample, HalvesRoundAwayFromZero) {
    V s = {3, 4, -3, -4, 1, 2, -1, -2};
    ASSERT_EQ(resample_trace(s, 2, true), 4);
    EXPECT_EQ(V(s.begin(), s.begin() + 4), (V{4, -4, 2, -2}));
}

TEST(Resample, ShortLastGroupIsStillDividedByTheRatio) {
    // 1001 samples by 3: the last group holds samples 999 and 1000 only.
    V s(1001, 0);
    s[999] = 300;
    s[1000] = 301;
    s[998] = 3;
    ASSERT_EQ(resample_trace(s, 3, true), 334);
    EXPECT_EQ(s[333], 200);  // 601 / 3 = 200.33
    EXPECT_EQ(s[332], 1);    // samples 996 to 998
}

TEST(Resample, LargeSumsDoNotOverflow) {
    V s(8, 32767);
    s[4] = s[5] = s[6] = s[7] = -32768;
    ASSERT_EQ(resample_trace(s, 4, true), 2);
    EXPECT_EQ(s[0], 32767);
    EXPECT_EQ(s[1], -32768);
}

}  // namespace
