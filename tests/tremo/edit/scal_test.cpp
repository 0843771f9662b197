// AGC of one trace against a direct computation of every window's mean.
#include "tremo/edit/scal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using V = std::vector<int16_t>;

// The window of sample i: centred, cut at the trace's ends, never before
// the window of the first scaled sample f; each sum taken afresh.
V reference(const V& in, int n, int option, int rm, int f) {
    const int p = static_cast<int>(in.size()), b = n / 2, c = std::max(f - b, 0);
    std::vector<double> w(in.size());
    for (int i = 0; i < p; ++i) {
        const double x = in[static_cast<size_t>(i)];
        if (i < f) {
            w[static_cast<size_t>(i)] = x;
            continue;
        }
        const int lo = std::max(i - b, c), hi = std::min(i + b, p - 1);
        double s = 0;
        for (int k = lo; k <= hi; ++k) {
            const double y = in[static_cast<size_t>(k)];
            s += option == 1 ? std::fabs(y) : y * y;
        }
        const double mean = option == 1 ? s / (hi - lo + 1) : std::sqrt(s / (hi - lo + 1));
        w[static_cast<size_t>(i)] = s == 0 ? 0 : x * rm / mean;
    }
    double e = 1, t = 1;
    for (int i = 0; i < p; ++i) {
        e = std::max(e, std::fabs(static_cast<double>(in[static_cast<size_t>(i)])));
        t = std::max(t, std::fabs(w[static_cast<size_t>(i)]));
    }
    V out(in.size());
    for (int i = 0; i < p; ++i)
        out[static_cast<size_t>(i)] =
            static_cast<int16_t>(std::trunc(w[static_cast<size_t>(i)] * e / t));
    return out;
}

V agc(const V& in, int n, int option, int rm, int f) {
    V out(in.size(), 12345);
    std::vector<double> val(in.size(), -1.0);
    std::vector<float> w(in.size(), -1.0f);
    agc_trace(in, out, val, w, n, option, rm, f);
    return out;
}

// A decaying wavelet train with a quiet stretch, a dead stretch and noise.
V field_trace(int p) {
    V v(static_cast<size_t>(p));
    unsigned r = 12345;
    for (int i = 0; i < p; ++i) {
        r = r * 1103515245u + 12345u;
        const double noise = static_cast<double>((r >> 16) % 201) - 100.0;
        const double amp = 20000.0 * std::exp(-i / 80.0);
        double x = amp * std::sin(i * 0.3) + noise;
        if (i >= 150 && i < 170) x = 0;  // dead stretch wider than the window
        v[static_cast<size_t>(i)] = static_cast<int16_t>(x);
    }
    return v;
}

TEST(Agc, MatchesDirectWindowSums) {
    const V in = field_trace(300);
    struct Case {
        int n, option, rm, f;
    } cases[] = {
        {5, 1, 50, 0},
        {25, 1, 50, 0},
        {25, 2, 50, 0},
        {101, 2, 100, 0},
        {25, 1, 50, 7},
        {25, 2, 100, 100},
        {31, 1, 50, 290},
        {299, 1, 50, 0},
        {301, 2, 50, 0},  // a window longer
                          // than the trace
        {25, 1, 50, 299},
    };
    for (const auto& c : cases) {
        const V got = agc(in, c.n, c.option, c.rm, c.f),
                want = reference(in, c.n, c.option, c.rm, c.f);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_LE(std::abs(got[i] - want[i]), 1)
                << "n " << c.n << " option " << c.option << " f " << c.f << " at " << i;
    }
}

TEST(Agc, EqualisesAmplitudesAndKeepsThePeak) {
    // Alternating +-1000 for 100 samples, then +-100: the same level after AGC
    // away from the step; the peak, next to the step, is the input's.
    V in(200);
    for (int i = 0; i < 200; ++i)
        in[static_cast<size_t>(i)] =
            static_cast<int16_t>((i % 2 ? -1 : 1) * (i < 100 ? 1000 : 100));
    for (int option : {1, 2}) {
        const V out = agc(in, 11, option, 50, 0);
        EXPECT_GT(out[20], 100);
        EXPECT_EQ(out[21], -out[20]);
        EXPECT_EQ(out[180], out[20]);
        EXPECT_EQ(out[181], -out[20]);
        int peak = 0;
        for (int16_t v : out) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_GE(peak, 999);  // 1000 up to the truncation of the last step
        EXPECT_LE(peak, 1000);
    }
}

TEST(Agc, SamplesBeforeTheStartAreOnlyRescaled) {
    // 100 before the start, +-10 after: the scaled part rises to the level of
    // the reference mean, the early part is rescaled with it.
    V in(60);
    for (int i = 0; i < 60; ++i)
        in[static_cast<size_t>(i)] = static_cast<int16_t>(i < 20 ? 100 : (i % 2 ? -10 : 10));
    const V out = agc(in, 5, 1, 50, 20);
    // After AGC the late samples are +-50, the early ones stay 100: peak 100.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], 100) << i;
    for (int i = 30; i < 60; ++i) EXPECT_EQ(std::abs(out[static_cast<size_t>(i)]), 50) << i;
}

TEST(Agc, QuietPartAfterALoudOneIsScaledLikeTheRest) {
    // Squares of 30000 are far beyond single precision's integers: running
    // sums must come back to the quiet part's own energy.
    V in(400);
    for (int i = 0; i < 400; ++i) {
        const int level = i < 150 ? 30000 - 7 * i : (i < 250 ? 0 : 1 + i % 3);
        in[static_cast<size_t>(i)] = static_cast<int16_t>((i % 2 ? -1 : 1) * level);
    }
    for (int option : {1, 2}) {
        const V got = agc(in, 25, option, 50, 0), want = reference(in, 25, option, 50, 0);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_LE(std::abs(got[i] - want[i]), 1) << option << " at " << i;
        EXPECT_EQ(got[200], 0);
        EXPECT_GT(std::abs(got[350]), 10000) << option;
    }
}

TEST(Agc, ZeroTraceStaysZero) {
    for (int option : {1, 2}) EXPECT_EQ(agc(V(50, 0), 9, option, 50, 0), V(50, 0));
}

TEST(Agc, MostNegativePeakDoesNotWrap) {
    // e = 32768: a positive sample scaled to the peak stays 32767.
    V in = {0, 0, 0, -32768, 0, 0, 0, 0, 0, 0, 0, 32767, 0, 0, 0};
    const V out = agc(in, 5, 1, 50, 0);
    EXPECT_EQ(out[3], -32768);
    EXPECT_GT(out[11], 30000);
}

}  // namespace
