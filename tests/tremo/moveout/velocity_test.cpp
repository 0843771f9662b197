// The velocity model: kinds, interpolation in time and between CDPs.
#include "dsp/velocity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace seis::nmo;

// Times are sample numbers, not milliseconds: time_interp uses them directly as positions in its
// output.
VelocityFunction fn(int16_t cdp, std::vector<int16_t> t, std::vector<int16_t> v) {
    return VelocityFunction{cdp, std::move(t), std::move(v)};
}

// The number of functions decides between FIX and INTERP. A single function with more than one
// pair is enough to turn VEL into FUNC, as the last case shows.
TEST(VelocityModel, KindFollowsFunctionsAndPairs) {
    EXPECT_EQ(define_velftype({fn(100, {0}, {2000})}), VEL_FIX);
    EXPECT_EQ(define_velftype({fn(100, {0, 50}, {2000, 2500})}), FUNC_FIX);
    EXPECT_EQ(define_velftype({fn(100, {0}, {2000}), fn(200, {0}, {3000})}), VEL_INTERP);
    EXPECT_EQ(define_velftype({fn(100, {0}, {2000}), fn(200, {0, 9}, {3000, 3100})}), FUNC_INTERP);
}

TEST(VelocityModel, TimeInterpolationHoldsTheEndValues) {
    std::vector<float> v(30);
    time_interp(fn(1, {10, 20}, {2000, 3000}), v);
    for (int k = 0; k <= 10; ++k) EXPECT_EQ(v[static_cast<size_t>(k)], 2000.0f) << k;
    // Halfway between the pairs: 2000 + 1000 * 5 / 10 = 2500.
    EXPECT_FLOAT_EQ(v[15], 2500.0f);
    EXPECT_FLOAT_EQ(v[19], 2900.0f);
    for (int k = 20; k < 30; ++k) EXPECT_EQ(v[static_cast<size_t>(k)], 3000.0f) << k;

    // Equal times: a step, no division by zero.
    time_interp(fn(1, {10, 10, 20}, {2000, 2400, 3000}), v);
    EXPECT_EQ(v[9], 2000.0f);
    // Where two pairs share a time, the later one holds from that sample on; sample 15 then gives
    // 2400 + 600 * 5 / 10 = 2700.
    EXPECT_EQ(v[10], 2400.0f);
    EXPECT_FLOAT_EQ(v[15], 2700.0f);
    EXPECT_EQ(v[25], 3000.0f);
}

TEST(VelocityModel, BracketingFunctions) {
    const std::vector<VelocityFunction> f = {fn(100, {0}, {1}), fn(200, {0}, {1}),
                                             fn(300, {0}, {1})};
    // Two equal indexes mean that one function serves alone: the CDP lies on it or outside the
    // range. CDP 150 lies between the first two and gives {0, 1}.
    const std::pair<int, int> expected[] = {{0, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}, {2, 2}};
    const int cdps[] = {50, 100, 150, 200, 250, 300, 400};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(find_cdpindex_pair(f, cdps[i]), expected[i]) << cdps[i];
}

TEST(VelocityModel, OnePairFunctionsInterpolateBetweenCdps) {
    VelocityModel m;
    m.prepare({fn(100, {0}, {2000}), fn(200, {0}, {3000})}, 50);
    ASSERT_EQ(m.kind(), VEL_INTERP);
    EXPECT_FLOAT_EQ(m.at_cdp(150).v, 2500.0f);
    EXPECT_FLOAT_EQ(m.at_cdp(160).v, 2600.0f);
    EXPECT_FLOAT_EQ(m.at_cdp(40).v, 2000.0f);   // below the first function
    EXPECT_FLOAT_EQ(m.at_cdp(900).v, 3000.0f);  // above the last
    // A model of one-pair functions delivers its velocity in v and leaves the table per sample
    // empty.
    EXPECT_TRUE(m.at_cdp(150).vel2.empty());
}

TEST(VelocityModel, SingleFunctionServesEveryCdp) {
    VelocityModel fixed;
    fixed.prepare({fn(100, {0}, {1800})}, 10);
    EXPECT_EQ(fixed.at_cdp(5).v, 1800.0f);
    EXPECT_EQ(fixed.at_cdp(5000).v, 1800.0f);

    VelocityModel m;
    m.prepare({fn(100, {0, 100}, {2000, 3000})}, 200);
    ASSERT_EQ(m.kind(), FUNC_FIX);
    for (int cdp : {1, 100, 7000}) {
        NmoVelocity v = m.at_cdp(cdp);
        ASSERT_EQ(v.vel2.size(), 200u);
        EXPECT_FLOAT_EQ(v.vel2[50], 2500.0f * 2500.0f);
        // Mind the units: vmin is a plain velocity, while vel2 and vmax2 hold squares.
        EXPECT_FLOAT_EQ(v.vmin, 2000.0f);
        EXPECT_FLOAT_EQ(v.vmax2, 3000.0f * 3000.0f);
    }
}

TEST(VelocityModel, FunctionsInterpolateInTimeThenBetweenCdps) {
    VelocityModel m;
    m.prepare({fn(100, {0, 100}, {2000, 3000}), fn(200, {0}, {4000})}, 200);
    ASSERT_EQ(m.kind(), FUNC_INTERP);
    for (int k : {0, 40, 100, 199}) {
        const double v0 = k < 100 ? 2000.0 + 10.0 * k : 3000.0;
        // The weight is (125 - 100) / (200 - 100) = 0.25. At sample 40 the first function gives
        // 2400, so v is 2400 + 1600 * 0.25 = 2800. Velocities are blended first and squared
        // afterwards; blending the squares would give another result.
        const double v = v0 + (4000.0 - v0) * 0.25;  // CDP 125
        NmoVelocity got = m.at_cdp(125);
        EXPECT_NEAR(got.vel2[static_cast<size_t>(k)], v * v, v * v * 1e-6) << k;
    }
    // Halfway between the functions the first sample is (2000 + 4000) / 2 = 3000 and the last
    // (3000 + 4000) / 2 = 3500.
    NmoVelocity mid = m.at_cdp(150);
    EXPECT_FLOAT_EQ(mid.vmin, 3000.0f);
    EXPECT_FLOAT_EQ(mid.vmax2, 3500.0f * 3500.0f);
    NmoVelocity at_first = m.at_cdp(100);
    EXPECT_FLOAT_EQ(at_first.vel2[40], 2400.0f * 2400.0f);
    NmoVelocity beyond = m.at_cdp(260);
    EXPECT_FLOAT_EQ(beyond.vel2[10], 4000.0f * 4000.0f);
    EXPECT_FLOAT_EQ(beyond.vmin, 4000.0f);
}

}  // namespace
