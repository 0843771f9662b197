// Moveout of one trace against the hyperbola computed here in double precision.
#include "dsp/moveout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace seis::nmo;
using V = std::vector<int16_t>;

V varied(int n) {
    V in(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        in[static_cast<size_t>(i)] =
            static_cast<int16_t>(3000.0 * std::sin(0.3 * i) + 1000.0 * std::cos(0.07 * i));
    return in;
}

// The input at time tau (samples), linear between samples, 0 past the end.
double at(const V& in, double tau) {
    const int n = static_cast<int>(in.size());
    if (tau >= n) return 0.0;
    const int j = static_cast<int>(tau);
    const double a = in[static_cast<size_t>(j)];
    const double b = j + 1 < n ? in[static_cast<size_t>(j + 1)] : 0.0;
    return std::trunc(a + (b - a) * (tau - j));
}

NmoVelocity function_of(const std::vector<float>& v, std::vector<float>& vel2) {
    vel2.clear();
    for (float x : v) vel2.push_back(x * x);
    NmoVelocity vel;
    vel.vel2 = vel2;
    vel.vmin = v.front();
    vel.vmax2 = v.back() * v.back();
    return vel;
}

TEST(Moveout, ZeroOffsetLeavesTheTraceUnchanged) {
    const V in = varied(60);
    const auto sq = square_table(60);
    std::vector<float> v(60), vel2;
    for (int k = 0; k < 60; ++k)
        v[static_cast<size_t>(k)] = 1500.0f + 20.0f * static_cast<float>(k);
    NmoVelocity single;
    single.v = 2000.0f;
    for (const NmoVelocity& vel : {single, function_of(v, vel2)}) {
        V out(60, 7);
        moveout_trace(in, out, 0.0f, vel, mute_factor(0.5f), sq);
        EXPECT_EQ(out, in);
        V shorter(40, 7);  // a shorter processing length keeps the first samples
        moveout_trace(in, shorter, 0.0f, vel, mute_factor(0.5f), sq);
        EXPECT_EQ(shorter, V(in.begin(), in.begin() + 40));
    }
}

TEST(Moveout, StretchRatioLimits) {
    EXPECT_NEAR(mute_factor(0.5f), 0.57735, 1e-5);
    EXPECT_NEAR(mute_factor(1.5f), 0.99 / std::sqrt(1 - 0.99 * 0.99), 1e-4);
    EXPECT_NEAR(mute_factor(1.5f), 7.02, 0.01);
    EXPECT_EQ(mute_factor(1.5f), mute_factor(0.99f));
    EXPECT_NEAR(mute_factor(0.0f), 0.001, 1e-7);
    EXPECT_EQ(mute_factor(-3.0f), mute_factor(0.001f));
    EXPECT_EQ(mute_factor(std::nanf("")), mute_factor(0.001f));
}

TEST(Moveout, HalfRatioMutesTheFirst57SamplesAtHundredSamplesMoveout) {
    // x / v = 100 samples: aa * 100 = 57.7, so samples 0 to 56 are zeroed.
    const V in(400, 1000);
    V out(400, 7);
    NmoVelocity vel;
    vel.v = 2000.0f;
    moveout_trace(in, out, 200000.0f, vel, mute_factor(0.5f), square_table(400));
    for (int k = 0; k < 57; ++k) EXPECT_EQ(out[static_cast<size_t>(k)], 0) << k;
    EXPECT_EQ(out[57], 1000);
    // The last output samples come from past the input's end.
    const int e = static_cast<int>(std::sqrt(400.0 * 400.0 - 100.0 * 100.0));
    EXPECT_EQ(out[static_cast<size_t>(e - 1)], 1000);
    EXPECT_EQ(out[static_cast<size_t>(e)], 0);
}

TEST(Moveout, OffsetOfNegativeSignMovesOutAsItsMagnitude) {
    EXPECT_EQ(offset_time(-1200, 2, 0.5f), offset_time(1200, 2, 0.5f));
    EXPECT_FLOAT_EQ(offset_time(1200, 2, 0.5f), 300000.0f);  // 600 length units, 2 ms samples
}

// Samples of a hyperbola: output sample k takes the input at
// sqrt(t0^2 + (offset / v(t0))^2), muted where t0 / t is below the ratio.
struct Case {
    double offset;  // length units
    double dt_ms;
    double ratio;
    std::vector<float> v;  // one value: constant velocity; else one per sample
};

TEST(Moveout, FollowsTheHyperbola) {
    const int n = 500, p = 450;
    std::vector<float> rising(p), falling_rising(p);
    for (int k = 0; k < p; ++k) {
        rising[static_cast<size_t>(k)] = 1800.0f + 3.0f * static_cast<float>(k);
        falling_rising[static_cast<size_t>(k)] =
            2500.0f - 1500.0f * static_cast<float>(std::sin(3.14159 * k / p));
    }
    const Case cases[] = {{0.0, 2.0, 0.5, {2000.0f}},    {750.0, 2.0, 0.5, {2500.0f}},
                          {2400.0, 4.0, 0.3, {1800.0f}}, {600.0, 1.0, 0.7, {3100.0f}},
                          {1600.0, 2.0, 0.5, rising},    {2200.0, 4.0, 0.2, falling_rising}};
    const V in = varied(n);
    const auto sq = square_table(p);
    for (const auto& c : cases) {
        const bool single = c.v.size() == 1;
        std::vector<float> vel2;
        NmoVelocity vel;
        if (single)
            vel.v = c.v[0];
        else
            vel = function_of(c.v, vel2);
        const float x = static_cast<float>(c.offset * 1000.0 / c.dt_ms);
        V out(p, 7);
        moveout_trace(in, out, x, vel, mute_factor(static_cast<float>(c.ratio)), sq);

        int compared = 0;
        for (int k = 0; k < p; ++k) {
            const double v = single ? c.v[0] : c.v[static_cast<size_t>(k)];
            const double dx = c.offset / v * 1000.0 / c.dt_ms;  // moveout in samples
            const double tau = std::sqrt(double(k) * k + dx * dx);
            // t0 / t equals the ratio at t0 = dx0 * r / sqrt(1 - r^2), dx0 the
            // moveout at the velocity of time 0; the samples before the whole
            // sample at or below that time are zeroed.
            const double dx0 = c.offset / c.v[0] * 1000.0 / c.dt_ms;
            const double t_mute = dx0 * c.ratio / std::sqrt(1.0 - c.ratio * c.ratio);
            const auto got = out[static_cast<size_t>(k)];
            if (k + 1 < t_mute - 1e-3) {
                EXPECT_EQ(got, 0) << "muted sample " << k << " offset " << c.offset;
            } else if (k > t_mute + 1e-3 && tau < n - 1.01) {
                EXPECT_NEAR(got, at(in, tau), 1.0) << "sample " << k << " offset " << c.offset;
                ++compared;
            }
        }
        EXPECT_GT(compared, 50) << c.offset;
    }
}

TEST(Moveout, SampleAfterTheLastCountsAsZero) {
    // q = 38: output sample 18 lies at time 19.026, between the last input
    // sample and the one after it, which is taken as 0.
    const V in(20, 1000);
    V out(20, 7);
    NmoVelocity vel;
    vel.v = 1.0f;
    moveout_trace(in, out, std::sqrt(38.0f), vel, mute_factor(0.001f), square_table(20));
    EXPECT_EQ(out[17], 1000);
    EXPECT_EQ(out[18], static_cast<int16_t>(1000.0 * (1.0 - (std::sqrt(362.0) - 19.0))));
    EXPECT_EQ(out[19], 0);
}

TEST(Moveout, SlowLayerBetweenFastOnesNeverReadsPastTheInput) {
    // The velocity dips to 500 in the middle: there the hyperbola leaves the
    // trace although the bound from the last velocity does not see it.
    const int n = 100;
    std::vector<float> v(n, 2000.0f), vel2;
    for (int k = 30; k < 70; ++k) v[static_cast<size_t>(k)] = 500.0f;
    const V in(n, 1000);  // exactly n samples: a read past them is caught by the sanitizer
    V out(n, 7);
    moveout_trace(in, out, 100000.0f, function_of(v, vel2), mute_factor(0.01f), square_table(n));
    for (int k = 30; k < 70; ++k) EXPECT_EQ(out[static_cast<size_t>(k)], 0) << k;
    EXPECT_EQ(out[20], 1000);
    EXPECT_EQ(out[80], 1000);
    EXPECT_EQ(out[static_cast<size_t>(std::sqrt(n * n - 50.0 * 50.0))], 0);
}

TEST(Moveout, MuteReachingTheTraceEndZeroesEverything) {
    const V in(50, 1000);
    V out(50, 7);
    NmoVelocity vel;
    vel.v = 100.0f;
    moveout_trace(in, out, 100000.0f, vel, mute_factor(0.9f), square_table(50));
    EXPECT_EQ(out, V(50, 0));
}

}  // namespace
