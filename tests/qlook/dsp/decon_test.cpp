// The deconvolution kernel: autocorrelation, prediction distance, Levinson
// solution against a direct solve, and whole traces with known answers.
#include "dsp/decon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/support/decon_reference.h"

using namespace seis;
using decontest::toeplitz_solve;

namespace {

// x[n] = 2^(14-n) for n <= 14, then 0: the impulse response of
// x[n] = 0.5 x[n-1], minimum phase.
std::vector<int16_t> decay(size_t n) {
    std::vector<int16_t> x(n, 0);
    for (size_t i = 0; i <= 14 && i < n; ++i) x[i] = static_cast<int16_t>(1 << (14 - i));
    return x;
}

}  // namespace

TEST(Decon, AutocorrelationByHand) {
    const std::vector<int16_t> x = {1, 2, 3, 0, -1};
    std::vector<float> r(6, -99.0f);
    // Window 0..2: R0 = 1+4+9, R1 = 2+6+0, R2 = 3+0-3, R3 = 0-2+0.
    autocorrelation(x, 0, 3, 0, 4, r);
    EXPECT_EQ(r[0], 14.0f);
    EXPECT_EQ(r[1], 8.0f);
    EXPECT_EQ(r[2], 0.0f);
    EXPECT_EQ(r[3], -2.0f);
    EXPECT_EQ(r[4], -99.0f);  // only the lags asked for
    // Window 2..4: lags run past the end of the trace, which counts as 0:
    // R0 = 9+0+1, R1 = 0+0, R2 = -3.
    autocorrelation(x, 2, 3, 0, 6, r);
    EXPECT_EQ(r[0], 10.0f);
    EXPECT_EQ(r[1], 0.0f);
    EXPECT_EQ(r[2], -3.0f);
    EXPECT_EQ(r[3], 0.0f);
    EXPECT_EQ(r[5], 0.0f);
}

TEST(Decon, PredictionDistance) {
    const std::vector<float> r = {10, 6, 1, -3, -4, -1, 2, 5};
    struct Case {
        int mode;
        int lags;
        int want;
    };
    const Case cases[] = {
        {0, 8, 6},   // second zero crossing: R[3] first negative, R[6] first non-negative after it
        {2, 8, 4},   // first negative lag plus 1
        {1, 8, 1},   // spike
        {7, 8, 7},   // the distance itself
        {0, 6, -1},  // the crossing back lies beyond the lags
        {2, 3, -1},  // no negative lag at all
        {0, 3, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prediction_distance(r, c.lags, c.mode), c.want) << c.mode << " " << c.lags;
}

TEST(Decon, LevinsonByHandAndAgainstADirectSolve) {
    // [[2,1],[1,2]] a = [1,1]: a = 1/3, 1/3.
    std::vector<float> a(2);
    const std::vector<float> r2 = {2, 1};
    const std::vector<float> g2 = {1, 1};
    ASSERT_TRUE(levinson(2, a, r2, g2));
    EXPECT_NEAR(a[0], 1.0 / 3, 1e-6);
    EXPECT_NEAR(a[1], 1.0 / 3, 1e-6);

    // The autocorrelation of a random sequence and a general right-hand side.
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> dist(-3000, 3000);
    std::vector<int16_t> x(200);
    for (auto& v : x) v = static_cast<int16_t>(dist(gen));
    const int length = 12;
    std::vector<float> r(static_cast<size_t>(length) + 3);
    autocorrelation(x, 0, 200, 0, length + 3, r);
    r[0] *= 1.05f;
    std::vector<double> rd(r.begin(), r.end());
    a.assign(static_cast<size_t>(length), 0.0f);
    ASSERT_TRUE(levinson(length, a, r, std::span<const float>(r).subspan(3)));
    const auto want = toeplitz_solve(rd, length, 3);
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(a[i], want[i], 1e-4 * (1 + std::fabs(want[i]))) << i;
    // The left side reproduces the right-hand side.
    const auto t = toeplitz_product(length, a, r);
    for (int i = 0; i < length; ++i)
        EXPECT_NEAR(t[static_cast<size_t>(i)], r[static_cast<size_t>(i) + 3], 1e-4 * r[0]) << i;
}

TEST(Decon, LevinsonRefusesSingularSystems) {
    std::vector<float> a(3);
    const std::vector<float> zero = {0, 0, 0}, ones = {1, 1, 1}, g = {1, 1, 1};
    EXPECT_FALSE(levinson(3, a, zero, g));
    EXPECT_FALSE(levinson(2, a, ones, g));  // error power 1 - 1*1 = 0
    EXPECT_TRUE(levinson(0, a, zero, g));   // nothing to solve
}

TEST(Decon, SpikingFilterOfAMinimumPhaseDecay) {
    // x[n] = 0.5 x[n-1]: the spiking filter is a = 0.5, 0, 0, ... and the
    // prediction error vanishes after the first sample.
    auto x = decay(64);
    const auto in = x;
    DeconDesign d;
    d.w = 64;
    d.length = 20;
    d.mode = 1;
    const DeconTrace t = decon_trace(x, d);
    ASSERT_EQ(t.status, DeconStatus::kDone);
    // No white noise: R[0] is the energy, (4^15 - 1) / 3.
    EXPECT_NEAR(t.r[0], 357913941.0, 64.0);
    EXPECT_EQ(t.alpha, 1);
    EXPECT_NEAR(t.a[0], 0.5, 1e-4);
    for (size_t k = 1; k < 20; ++k) EXPECT_NEAR(t.a[k], 0.0, 1e-4) << k;
    EXPECT_EQ(x[0], in[0]);
    for (size_t n = 1; n < x.size(); ++n) EXPECT_LE(std::abs(x[n]), 1) << n;

    // Prediction distance 3: a = 0.125, 0, ...; the samples before it are kept.
    x = decay(64);
    d.mode = 3;
    const DeconTrace t3 = decon_trace(x, d);
    ASSERT_EQ(t3.status, DeconStatus::kDone);
    EXPECT_EQ(t3.alpha, 3);
    EXPECT_NEAR(t3.a[0], 0.125, 1e-4);
    for (size_t n = 0; n < 3; ++n) EXPECT_EQ(x[n], in[n]) << n;
    for (size_t n = 3; n < x.size(); ++n) EXPECT_LE(std::abs(x[n]), 1) << n;
}

TEST(Decon, WhiteNoiseAndWindowAgainstADirectSolve) {
    std::vector<int16_t> x(300);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<int16_t>(4000 * std::sin(0.21 * static_cast<double>(i)) *
                                        std::exp(-0.004 * static_cast<double>(i)) +
                                    900 * std::cos(0.9 * static_cast<double>(i)));
    const auto in = x;
    DeconDesign d;
    d.ws = 5;
    d.w = 75;
    d.length = 20;
    d.white = 0.1;
    d.mode = 0;
    const DeconTrace t = decon_trace(x, d);
    ASSERT_EQ(t.status, DeconStatus::kDone);

    // Independent: the window's sums in double, R[0] times 1.1, the zero
    // crossing, the system solved directly, the error filter applied.
    double r0 = 0;
    for (int i = 5; i < 80; ++i) r0 += double(in[size_t(i)]) * in[size_t(i)];
    EXPECT_NEAR(t.r[0], 1.1 * r0, 1e-5 * r0);
    const auto ref = decontest::reference_decon(in, 5, 75, 20, 0.1, 0);
    ASSERT_GT(ref.alpha, 1);
    EXPECT_EQ(t.alpha, ref.alpha);
    for (size_t k = 0; k < 20; ++k)
        EXPECT_NEAR(t.a[k], ref.a[k], 1e-3 * (1 + std::fabs(ref.a[k]))) << k;
    for (size_t n = 0; n < x.size(); ++n) EXPECT_NEAR(x[n], std::trunc(ref.y[n]), 1.0) << n;
    for (int n = 0; n < ref.alpha; ++n) EXPECT_EQ(x[size_t(n)], in[size_t(n)]);
}

TEST(Decon, TruncationTowardZeroByHand) {
    // R0 = 100^2 + 70^2 = 14900, R1 = -7000, a = -7000/14900:
    // y1 = -70 + 100*7000/14900 = -23.02, y2 = -70*7000/14900 = -32.89.
    std::vector<int16_t> x = {100, -70, 0, 0};
    DeconDesign d;
    d.w = 4;
    d.length = 1;
    d.mode = 1;
    const DeconTrace t = decon_trace(x, d);
    ASSERT_EQ(t.status, DeconStatus::kDone);
    EXPECT_EQ(x, (std::vector<int16_t>{100, -23, -32, 0}));
}

TEST(Decon, ErrorsOutsideThe16BitRangeAreHeld) {
    // Window over the decay only; far after it two large samples whose
    // prediction error (-30000 - 0.5 * 30000) lies below -32768.
    auto x = decay(100);
    x[60] = 30000;
    x[61] = -30000;
    x[70] = -30000;
    x[71] = 30000;
    DeconDesign d;
    d.w = 15;
    d.length = 5;
    d.mode = 1;
    ASSERT_EQ(decon_trace(x, d).status, DeconStatus::kDone);
    EXPECT_EQ(x[61], -32768);
    EXPECT_EQ(x[71], 32767);
}

TEST(Decon, TracesThatCannotBeDeconvolvedAreKept) {
    struct Case {
        std::vector<int16_t> x;
        int ws, w, mode;
        DeconStatus want;
    };
    const Case cases[] = {
        {std::vector<int16_t>(50, 0), 0, 50, 1, DeconStatus::kDeadWindow},
        {std::vector<int16_t>(50, 7), 10, 0, 1, DeconStatus::kDeadWindow},  // empty window
        {std::vector<int16_t>(50, 7), 0, 50, 0, DeconStatus::kNoCrossing},  // never negative
        {std::vector<int16_t>(50, 7), 0, 50, 2, DeconStatus::kNoCrossing},
    };
    for (const Case& c : cases) {
        auto x = c.x;
        DeconDesign d;
        d.ws = c.ws;
        d.w = c.w;
        d.length = 10;
        d.mode = c.mode;
        EXPECT_EQ(decon_trace(x, d).status, c.want) << c.w << " " << c.mode;
        EXPECT_EQ(x, c.x);
    }
    // Equal lags 0 and 1 make the 2 x 2 system singular without white noise.
    std::vector<int16_t> flat(4, 0);
    flat[0] = flat[1] = 100;
    DeconDesign d;
    d.w = 1;
    d.length = 2;
    d.mode = 1;
    const auto kept = flat;
    // R over a one-sample window: R0 = 100*100, R1 = 100*100, R2 = 0.
    EXPECT_EQ(decon_trace(flat, d).status, DeconStatus::kSingular);
    EXPECT_EQ(flat, kept);
}

TEST(Decon, ScalingForTheStepsKeepsTheFilter) {
    auto x = decay(64);
    auto y = x;
    DeconDesign d;
    d.w = 64;
    d.length = 10;
    d.mode = 1;
    d.white = 0.1;
    const DeconTrace plain = decon_trace(x, d);
    d.scale = true;
    const DeconTrace scaled = decon_trace(y, d);
    EXPECT_FLOAT_EQ(scaled.r[0], 256.0f);
    EXPECT_NEAR(scaled.r[1] / 256.0, plain.r[1] / plain.r[0], 1e-6);
    for (size_t k = 0; k < 10; ++k) EXPECT_NEAR(scaled.a[k], plain.a[k], 1e-4);
    for (size_t n = 0; n < x.size(); ++n) EXPECT_NEAR(x[n], y[n], 1);
}

TEST(Decon, OnlyTheLagsNeededGiveTheSameTrace) {
    // A slow cosine (period 300 samples): its autocorrelation turns negative
    // near lag 75 and back near lag 225, beyond the first lags looked at; a
    // broadband trace crosses at once; mode 7 needs no crossing at all.
    std::vector<int16_t> slow(1000), broad(1000);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> u(-3000, 3000);
    for (size_t i = 0; i < slow.size(); ++i) {
        slow[i] = static_cast<int16_t>(
            std::lround(2000 * std::cos(2 * M_PI * static_cast<double>(i) / 300)));
        broad[i] = static_cast<int16_t>(u(rng));
    }
    for (const auto& x0 : {slow, broad}) {
        for (int mode : {0, 2, 7}) {
            SCOPED_TRACE(mode);
            DeconDesign d;
            d.ws = 20;
            d.w = 900;
            d.length = 40;
            d.white = 0.05;
            d.mode = mode;
            auto all = x0, few = x0;
            const DeconTrace ta = decon_trace(all, d);
            d.all_lags = false;
            const DeconTrace tf = decon_trace(few, d);
            EXPECT_EQ(ta.status, DeconStatus::kDone);
            EXPECT_EQ(tf.status, ta.status);
            EXPECT_EQ(tf.alpha, ta.alpha);
            EXPECT_EQ(tf.a, ta.a);
            EXPECT_EQ(few, all);
            EXPECT_LT(tf.r.size(), ta.r.size());
        }
    }
    // The crossing of the slow cosine lies past the first 64 lags.
    DeconDesign d;
    d.ws = 20;
    d.w = 900;
    d.length = 40;
    auto x = slow;
    EXPECT_GT(decon_trace(x, d).alpha, 128);
}
