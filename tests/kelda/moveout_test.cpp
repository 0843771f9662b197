#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/scan_moveout.h"
#include "tests/support/kelda_support.h"

namespace {

using kelda_test::per_sample_moveout;
using kelda_test::reference_moveout;
using seis::scan::moveout_trace;

std::vector<float> moveout(const std::vector<int16_t>& amp, int n, int16_t offset,
                           int16_t multiplier, int16_t dt_us, int velocity, float ratio) {
    std::vector<float> out(static_cast<size_t>(n), -12345.0f);
    moveout_trace(amp, out, offset, multiplier, seis::scan::sample_interval_seconds(dt_us),
                  velocity, seis::scan::mute_factor(ratio));
    return out;
}

// Offset 300 at 1 ms and 10000/s: g = 30 samples; output sample 40 lies at
// tau = sqrt(40^2 + 30^2) = 50.
TEST(Moveout, SpikeMovesUpTheHyperbola) {
    std::vector<int16_t> amp(100, 0);
    amp[50] = 1000;
    auto out = moveout(amp, 100, 300, 1, 1000, 10000, 0.5f);
    EXPECT_FLOAT_EQ(out[40], 1000.0f);
    // tau(39) = sqrt(2421) = 49.2037: 0.2037 of the way to the spike.
    EXPECT_NEAR(out[39], 1000.0 * (std::sqrt(2421.0) - 49.0), 0.05);
    // tau(41) = sqrt(2581) = 50.8035: 0.8035 of the way from the spike to 0.
    EXPECT_NEAR(out[41], 1000.0 * (51.0 - std::sqrt(2581.0)), 0.05);
    for (int i : {20, 30, 38, 42, 60, 94}) EXPECT_EQ(out[static_cast<size_t>(i)], 0.0f) << i;
}

// Ratio 0.5: factor 1/sqrt(3) = 0.57735, mute (int)(0.57735 * 30) = 17;
// e = (int)sqrt(100^2 - 30^2) = (int)95.39 = 95.
TEST(Moveout, StretchMuteAndEndOfTrace) {
    std::vector<int16_t> amp(100, 700);
    auto out = moveout(amp, 120, 300, 1, 1000, 10000, 0.5f);
    for (int i = 0; i < 120; ++i) {
        float want = (i >= 17 && i < 95) ? 700.0f : 0.0f;
        EXPECT_EQ(out[static_cast<size_t>(i)], want) << "sample " << i;
    }
}

TEST(Moveout, ZeroOffsetCopiesInputAndPadsWithZeros) {
    std::vector<int16_t> amp;
    for (int i = 0; i < 50; ++i) amp.push_back(kelda_test::signal(1, 0, i));
    amp.back() = -32768;
    amp.front() = 32767;
    auto out = moveout(amp, 80, 0, 1, 2000, 1500, 0.99f);
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ(out[static_cast<size_t>(i)], i < 50 ? amp[static_cast<size_t>(i)] : 0.0f) << i;
}

// g = 14.1 samples on a trace of 100: e = (int)sqrt(10000 - 198.81) = 99, and
// output sample 98 reads between input sample 99 (the last) and the one after
// it, taken as 0.  The input vector is exactly 100 long, so the sanitizer
// build also proves nothing past it is read.
TEST(Moveout, SampleAfterTheLastIsZero) {
    std::vector<int16_t> amp(100, 1000);
    auto out = moveout(amp, 100, 141, 10, 1000, 1000, 0.01f);
    const double tau = std::sqrt(98.0 * 98.0 + 14.1 * 14.1);
    ASSERT_GT(tau, 99.0);
    EXPECT_NEAR(out[98], 1000.0 * (1.0 - (tau - 99.0)), 0.05);
    EXPECT_EQ(out[99], 0.0f);
}

TEST(Moveout, SignOfOffsetAndMultiplierDoesNotMatter) {
    std::vector<int16_t> amp;
    for (int i = 0; i < 200; ++i) amp.push_back(kelda_test::signal(2, 3, i));
    auto plus = moveout(amp, 200, 1234, 2, 2000, 2100, 0.5f);
    EXPECT_EQ(moveout(amp, 200, -1234, 2, 2000, 2100, 0.5f), plus);
    EXPECT_EQ(moveout(amp, 200, 1234, -2, 2000, 2100, 0.5f), plus);
}

struct Case {
    int16_t offset, multiplier, dt_us;
    int velocity;
    float ratio;
    int msam, n;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << "offset " << c.offset << "/" << c.multiplier << ", dt " << c.dt_us << " us, v "
        << c.velocity << ", ratio " << c.ratio << ", " << c.msam << " -> " << c.n << " samples";
}

class MoveoutAgainstReference : public ::testing::TestWithParam<Case> {};

TEST_P(MoveoutAgainstReference, MatchesDoublePrecisionHyperbola) {
    const Case c = GetParam();
    std::vector<int16_t> amp;
    for (int i = 0; i < c.msam; ++i) amp.push_back(kelda_test::signal(5, 7, i));
    auto out = moveout(amp, c.n, c.offset, c.multiplier, c.dt_us, c.velocity, c.ratio);
    auto ref = reference_moveout(amp, c.n, double(c.offset) / c.multiplier, c.dt_us * 1e-6,
                                 c.velocity, c.ratio);
    int live = 0;
    for (int i = 0; i < c.n; ++i) {
        EXPECT_NEAR(out[static_cast<size_t>(i)], ref[static_cast<size_t>(i)], 0.05)
            << "sample " << i;
        live += ref[static_cast<size_t>(i)] != 0.0;
    }
    EXPECT_GT(live, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Traces, MoveoutAgainstReference,
    ::testing::Values(Case{1500, 1, 2000, 2500, 0.5f, 500, 500},   // g = 150
                      Case{2377, 10, 4000, 1800, 0.3f, 300, 400},  // decimal offset, longer output
                      Case{301, 1, 1000, 3333, 0.99f, 1000, 800},  // deepest mute, shorter output
                      Case{-333, 1, 2000, 1400, 0.0f, 250, 250},   // ratio 0 acts as 0.01
                      Case{800, 1, 2000, 4000, 1.5f, 1000, 1000}));  // ratio 1.5 acts as 0.99

TEST(StretchRatio, LimitedToItsRange) {
    EXPECT_FLOAT_EQ(seis::scan::limit_stretch_ratio(0.0f), 0.01f);
    EXPECT_FLOAT_EQ(seis::scan::limit_stretch_ratio(-3.0f), 0.01f);
    EXPECT_FLOAT_EQ(seis::scan::limit_stretch_ratio(1.5f), 0.99f);
    EXPECT_FLOAT_EQ(seis::scan::limit_stretch_ratio(0.37f), 0.37f);
    EXPECT_FLOAT_EQ(seis::scan::limit_stretch_ratio(std::nanf("")), 0.01f);
    EXPECT_NEAR(seis::scan::mute_factor(0.5f), 1.0 / std::sqrt(3.0), 1e-6);
    EXPECT_NEAR(seis::scan::mute_factor(1.5f), 0.99 / std::sqrt(1.0 - 0.99 * 0.99), 1e-4);  // 7.018
    EXPECT_NEAR(seis::scan::mute_factor(0.0f), 0.01 / std::sqrt(1.0 - 0.0001), 1e-7);
}

TEST(TruncateSamples, TowardZero) {
    std::vector<float> v = {1.9f, -1.9f, 0.5f, -0.5f, 32767.0f, -32768.0f};
    std::vector<int16_t> out(v.size());
    seis::scan::truncate_samples(v, out);
    EXPECT_EQ(out, (std::vector<int16_t>{1, -1, 0, 0, 32767, -32768}));
}

// Through a cache of places shared by every trace of a scan (each offset
// met at several velocities and again in later groups), every value is the
// same to the bit as one square root per sample.
TEST(MoveoutCache, SameValuesAsOneSquareRootPerSample) {
    for (const int msam : {100, 1000}) {
        for (const int n : {msam / 2, msam, msam + 37}) {
            const float dt = seis::scan::sample_interval_seconds(2000);
            const float factor = seis::scan::mute_factor(0.6f);
            seis::scan::MoveoutCache cache(msam, n, factor);
            std::vector<float> out(static_cast<size_t>(n));
            for (int group = 0; group < 2; ++group)
                for (int velocity : {1500, 2100, 3900})
                    for (int t = 0; t < 12; ++t) {
                        std::vector<int16_t> amp;
                        for (int i = 0; i < msam; ++i)
                            amp.push_back(kelda_test::signal(t + group, 3, i));
                        const auto offset = static_cast<int16_t>(t * 417 - 2000);
                        const float g = seis::scan::zero_time_moveout(offset, 2, dt, velocity);
                        seis::scan::apply_moveout(amp, out, cache.places(g));
                        ASSERT_EQ(out, per_sample_moveout(amp, n, offset, 2, dt, velocity, factor))
                            << msam << " " << n << " " << velocity << " " << t;
                    }
        }
    }
}

}  // namespace
