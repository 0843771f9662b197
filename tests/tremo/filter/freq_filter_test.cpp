// The frequency-domain filter of one trace: transform length, spacing, the
// gain curve on a flat spectrum, and sines through the filter.
#include "tremo/filter/freq_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/support/reference_transform.h"

namespace {

using V = std::vector<int16_t>;

// One filter of each type, with its four frequencies.
struct FilterKind {
    filtertype type;
    std::array<int16_t, 4> f;
};
constexpr FilterKind kinds[] = {{BAND_PASS, {8, 12, 50, 60}},
                                {BAND_REJECT, {20, 30, 60, 80}},
                                {LOW_CUT, {10, 25, 0, 0}},
                                {HIGH_CUT, {40, 70, 0, 0}}};

TEST(FreqFilter, TransformLength) {
    const struct {
        int samp, n1;
    } cases[] = {{1, 512},     {512, 512},   {513, 1024}, {2048, 2048},
                 {2049, 4096}, {4096, 4096}, {4097, 0}};
    for (const auto& c : cases) EXPECT_EQ(fft_length(c.samp), c.n1) << c.samp;
}

TEST(FreqFilter, Spacing) {
    // 512 points of 4 ms: 2.048 s, so 0.48828125 Hz apart up to 125 Hz.
    Spacing s = spectrum_spacing(512, 0.25f);
    EXPECT_NEAR(s.df, 0.48828125, 1e-6);
    EXPECT_NEAR(s.f_max, 125.0, 1e-4);
    s = spectrum_spacing(512, 1.0f);  // 1 ms
    EXPECT_NEAR(s.df, 1.953125, 1e-6);
    EXPECT_NEAR(s.f_max, 500.0, 1e-3);
    EXPECT_EQ(frequency_index(30, 1.953125f), 15);  // 15.36
    EXPECT_EQ(frequency_index(31, 2.0f), 16);       // 15.5 rounds up
}

// The gain curve on a spectrum of 16 elements (1, 1): the factor at each of
// the indexes 0 to 8, which the mirrors 16 - i must repeat.
TEST(FreqFilter, GainCurve) {
    const double s1 = std::sin(M_PI / 4), s8 = std::sin(M_PI / 8), s38 = std::sin(3 * M_PI / 8);
    const struct {
        filtertype type;
        std::array<int16_t, 4> nf;
        std::array<double, 9> gain;
    } cases[] = {
        {BAND_PASS, {2, 4, 6, 8}, {0, 0, 0, s1, 1, 1, 1, s1, 0}},
        {BAND_REJECT, {2, 4, 6, 8}, {1, 1, 1, s1, 0, 0, 0, s1, 1}},
        {LOW_CUT, {0, 4, 0, 0}, {0, s8, s1, s38, 1, 1, 1, 1, 1}},
        {HIGH_CUT, {2, 4, 0, 0}, {1, 1, 1, s1, 0, 0, 0, 0, 0}},
        // Equal corners: empty tapers, no division by zero.
        {BAND_PASS, {2, 2, 6, 6}, {0, 0, 1, 1, 1, 1, 0, 0, 0}},  // nf4 ends at zero
        {BAND_REJECT, {3, 3, 5, 5}, {1, 1, 1, 0, 0, 1, 1, 1, 1}},
        // A corner above the Nyquist index: index 8 is tapered once, and
        // nothing of the lower half is touched through a mirror.
        {HIGH_CUT, {7, 9, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1, s1}},
    };
    for (const auto& c : cases) {
        std::vector<complex> cx(16, complex(1.0f, 1.0f));
        apply_gain_curve(cx, c.type, c.nf);
        for (int i = 0; i <= 8; ++i) {
            const double g = c.gain[static_cast<size_t>(i)];
            for (int k : {i, (16 - i) % 16}) {
                EXPECT_NEAR(cx[static_cast<size_t>(k)].re, g, 1e-6)
                    << c.type << " " << i << " " << k;
                EXPECT_NEAR(cx[static_cast<size_t>(k)].im, g, 1e-6)
                    << c.type << " " << i << " " << k;
            }
        }
    }
}

int peak(const V& v) {
    int p = 0;
    for (int16_t x : v) p = std::max(p, std::abs(static_cast<int>(x)));
    return p;
}

// Two sines centred on spectrum indexes 31 and 150 of 512 samples at 2 ms
// (30.27 Hz and 146.48 Hz); index 128 is on every sine's crest.
V two_sines(double a31, double a150) {
    V v(512);
    for (int n = 0; n < 512; ++n)
        v[static_cast<size_t>(n)] = static_cast<int16_t>(std::lround(
            a31 * std::sin(2 * M_PI * 31 * n / 512) + a150 * std::sin(2 * M_PI * 150 * n / 512)));
    return v;
}

V filtered(const V& in, filtertype type, std::array<int16_t, 4> f, float df) {
    V out(in.size(), 12345);
    frequency_filtering(out, in, 512, type, f, df);
    return out;
}

TEST(FreqFilter, SinesThroughTheFilters) {
    const float df = spectrum_spacing(512, 0.5f).df;  // 0.9765625 Hz
    const V in = two_sines(6000, 9000);
    const int p = peak(in);
    const struct {
        filtertype type;
        std::array<int16_t, 4> f;
        int kept;  // 31 or 150: the sine that must come out
    } cases[] = {
        {BAND_PASS, {10, 20, 60, 80}, 31},       {BAND_PASS, {100, 120, 200, 220}, 150},
        {BAND_REJECT, {100, 120, 200, 220}, 31}, {BAND_REJECT, {10, 20, 60, 80}, 150},
        {LOW_CUT, {60, 80, 0, 0}, 150},          {HIGH_CUT, {60, 80, 0, 0}, 31},
    };
    for (const auto& c : cases) {
        const V out = filtered(in, c.type, c.f, df);
        // The kept sine alone, at the input's peak amplitude.
        for (int n = 0; n < 512; ++n)
            ASSERT_NEAR(out[static_cast<size_t>(n)], p * std::sin(2 * M_PI * c.kept * n / 512), 3.0)
                << c.type << " " << c.kept << " " << n;
        EXPECT_NEAR(peak(out), p, 1);  // to within truncation
    }
}

TEST(FreqFilter, ShortTraceIsPaddedAndOnlyItsSamplesWritten) {
    const float df = spectrum_spacing(512, 0.5f).df;
    V in(300), noise(512);
    for (int n = 0; n < 300; ++n)
        in[static_cast<size_t>(n)] = static_cast<int16_t>(std::lround(3000 * std::sin(0.3 * n)));
    for (int n = 0; n < 512; ++n)
        noise[static_cast<size_t>(n)] = static_cast<int16_t>((n * 7919) % 20001 - 10000);
    FrequencyFilter filter(512, BAND_PASS, {5, 10, 60, 80}, df);
    V first(512);
    filter.filter(first, noise);  // leaves its work arrays full
    V out(400, 7);
    filter.filter(std::span<int16_t>(out.data(), 300), in);
    EXPECT_EQ(peak(V(out.begin(), out.begin() + 300)), peak(in));
    EXPECT_TRUE(std::all_of(out.begin() + 300, out.end(), [](int16_t x) { return x == 7; }));
    // The same trace through a new filter gives the same samples.
    V again(300);
    frequency_filtering(again, in, 512, BAND_PASS, {5, 10, 60, 80}, df);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), out.begin()));
}

// Traces of every transform length and filter type, short and full, noisy,
// spiky and at full scale: the same samples as the straightforward filter,
// one complex element and one butterfly at a time.
TEST(FreqFilter, SameSamplesAsTheStraightforwardFilter) {
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % 65536) - 32768;
    };
    for (int samples : {300, 512, 1000, 1500, 2048, 4000}) {
        const int n1 = fft_length(samples);
        const float df = spectrum_spacing(n1, 0.5f).df;
        for (int shape = 0; shape < 3; ++shape) {
            V in(static_cast<size_t>(samples));
            for (int n = 0; n < samples; ++n) {
                const int r = next();
                in[static_cast<size_t>(n)] = static_cast<int16_t>(
                    shape == 0   ? r / 8
                    : shape == 1 ? (n % 97 == 0 ? r : r / 4096)
                                 : (n % 2 ? -32768 : std::clamp(r * 4, -32768, 32767)));
            }
            for (const auto& k : kinds) {
                FrequencyFilter filter(n1, k.type, k.f, df);
                V out(in.size());
                filter.filter(out, in);
                const V want = reference::filter(in, n1, k.type, k.f, df);
                for (size_t i = 0; i < out.size(); ++i)
                    ASSERT_EQ(out[i], want[i])
                        << samples << " " << shape << " " << k.type << " " << i;
            }
        }
    }
}

TEST(FreqFilter, ZeroTraceIsCopiedAndEmptyResultIsZero) {
    const float df = spectrum_spacing(512, 0.5f).df;
    EXPECT_EQ(filtered(V(512, 0), BAND_PASS, {10, 20, 60, 80}, df), V(512, 0));
    // A constant trace has only the zero frequency, which a band pass removes.
    EXPECT_EQ(filtered(V(512, 100), BAND_PASS, {10, 20, 60, 80}, df), V(512, 0));
}

TEST(FreqFilter, FullScalePeakComingOutPositiveIsHeldNotWrapped) {
    const float df = spectrum_spacing(512, 0.5f).df;
    // 1000 cos(pi n / 2) + 500 cos(pi n) on a floor: 1500, -500, -500, -500,
    // ...; the input's peak is the floor's -32768.  Without the zero
    // frequency the positive samples are the peak, which comes out as +32768
    // and is held at 32767; the others are -500 * 32768 / 1500.
    V in(512);
    for (size_t n = 0; n < 512; ++n) in[n] = n % 4 == 0 ? int16_t{-30768} : int16_t{-32768};
    const V out = filtered(in, LOW_CUT, {10, 20, 0, 0}, df);
    for (size_t n = 0; n < out.size(); ++n)
        ASSERT_NEAR(out[n], n % 4 == 0 ? 32767 : -10922, 1) << n;
}

}  // namespace

// The filter eight elements at a time against the plain one, on the same
// traces: every transform length the wide path takes, tails that are not a
// multiple of eight, full-scale and dead traces.
TEST(FreqFilter, WideAndPlainPathsGiveTheSameSamples) {
    if (!wide_filter_supported()) GTEST_SKIP() << "no AVX2 on this processor";
    uint32_t seed = 987654321;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % 65536) - 32768;
    };
    int compared = 0;
    for (int n1 : {64, 128, 512, 1024, 2048, 4096}) {
        const float df = spectrum_spacing(n1, 0.5f).df;
        for (int samples : {n1, n1 - 1, n1 / 2 + 3, 9, 7, 1}) {
            for (int shape = 0; shape < 6; ++shape) {
                V in(static_cast<size_t>(samples));
                for (int n = 0; n < samples; ++n) {
                    const int r = next();
                    const int v = shape == 0   ? r
                                  : shape == 1 ? -32768
                                  : shape == 2 ? 32767
                                  : shape == 3 ? (n % 2 ? -32768 : 32767)
                                  : shape == 4 ? 0
                                               : (n == samples / 2 ? r : r / 2048);
                    in[static_cast<size_t>(n)] = static_cast<int16_t>(v);
                }
                for (const auto& k : kinds) {
                    FrequencyFilter wide(n1, k.type, k.f, df);
                    FrequencyFilter plain(n1, k.type, k.f, df, FilterPath::plain);
                    ASSERT_TRUE(wide.wide());
                    ASSERT_FALSE(plain.wide());
                    V a(in.size() + 5, 11), b(in.size() + 5, 11);
                    wide.filter(std::span<int16_t>(a.data(), in.size()), in);
                    plain.filter(std::span<int16_t>(b.data(), in.size()), in);
                    ASSERT_EQ(a, b) << n1 << " " << samples << " " << shape << " " << k.type;
                    // Samples past the trace are not written.
                    EXPECT_TRUE(
                        std::all_of(a.end() - 5, a.end(), [](int16_t x) { return x == 11; }));
                    if (shape == 0) {
                        const V want = reference::filter(in, n1, k.type, k.f, df);
                        ASSERT_TRUE(std::equal(want.begin(), want.end(), a.begin()))
                            << n1 << " " << samples << " " << k.type;
                    }
                    ++compared;
                }
            }
        }
    }
    EXPECT_EQ(compared, 6 * 6 * 6 * 4);
}
