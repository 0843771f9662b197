// The band-pass design and its integer application.
#include "qlook/dsp/bandpass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>

using namespace qlook;

TEST(BandPass, PassBandBins) {
    // 1000 samples/s, 10 to 60 Hz, N 128: kL 1, kH 7.
    const auto re = band_pass_spectrum(10, 60, 1000, 128, 0);
    ASSERT_EQ(re.size(), 128u);
    for (int i = 0; i < 128; ++i) {
        const bool pass = (i >= 1 && i <= 6) || (i >= 122 && i <= 127);
        EXPECT_FLOAT_EQ(re[static_cast<size_t>(i)], pass ? 1.0f / 128 : 0.0f) << i;
    }
    // Low cut 0: bin 0 is its own mirror.
    const auto low = band_pass_spectrum(0, 60, 1000, 128, 0);
    EXPECT_FLOAT_EQ(low[0], 1.0f / 128);
    EXPECT_FLOAT_EQ(low[127], 1.0f / 128);
    EXPECT_FLOAT_EQ(low[7], 0.0f);
}

TEST(BandPass, NotchBins) {
    // 500 samples/s: bins 12-17 and 29-32 cleared, with their mirrors.
    const auto re = band_pass_spectrum(0, 250, 500, 128, 1);
    for (int i = 0; i <= 64; ++i) {
        const bool cleared =
            (i >= 12 && i <= 17) || (i >= 29 && i <= 32) || i == 64;  // 64: at the high cut
        EXPECT_FLOAT_EQ(re[static_cast<size_t>(i)], cleared ? 0.0f : 1.0f / 128) << i;
        EXPECT_FLOAT_EQ(re[static_cast<size_t>((128 - i) % 128)], re[static_cast<size_t>(i)]) << i;
    }
    // A rate so high that the notch starts at bin 0 stays inside the array.
    const auto wide = band_pass_spectrum(0, 5000, 10000, 128, 1);
    EXPECT_FLOAT_EQ(wide[0], 0.0f);
}

TEST(BandPass, TransformAgainstADirectSum) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<float> re(64), im(64);
    for (size_t i = 0; i < 64; ++i) re[i] = u(gen), im[i] = u(gen);
    const auto r0 = re, i0 = im;
    fft(re, im, 64);
    for (int k = 0; k < 64; ++k) {
        std::complex<double> sum;
        for (int j = 0; j < 64; ++j)
            sum += std::complex<double>(r0[static_cast<size_t>(j)], i0[static_cast<size_t>(j)]) *
                   std::polar(1.0, -2 * M_PI * j * k / 64);
        EXPECT_NEAR(re[static_cast<size_t>(k)], sum.real(), 1e-4) << k;
        EXPECT_NEAR(im[static_cast<size_t>(k)], sum.imag(), 1e-4) << k;
    }
}

TEST(BandPass, OperatorIsTheTaperedIdealResponse) {
    // filter_length 30 gives 31 taps, h 15.
    const auto coef = design_band_pass(10, 60, 1000, 128, 0, 30);
    ASSERT_EQ(coef.size(), 31u);
    for (int i = 0; i <= 15; ++i) {
        double ideal = 0;
        for (int k = 1; k <= 6; ++k) ideal += 2 * std::cos(2 * M_PI * k * i / 128) / 128;
        const double w = i == 0 ? 1.0 : 0.54 + 0.46 * std::cos(i * M_PI / 31);
        EXPECT_NEAR(coef[static_cast<size_t>(i)], 128 * ideal * w, 1e-4) << i;
    }
    for (int i = 16; i < 31; ++i) EXPECT_EQ(coef[static_cast<size_t>(i)], 0.0f) << i;
}

TEST(BandPass, ResponsePeaksAt160InTheBand) {
    const auto r = band_pass_response(100, 200, 1000, 1024, 0, 31);
    ASSERT_EQ(r.size(), 513u);
    int peak = 0;
    for (auto v : r) peak = std::max<int>(peak, v);
    EXPECT_EQ(peak, 160);
    EXPECT_GT(r[153], 140);  // 150 Hz, the middle of the band
    EXPECT_LT(r[450], 10);   // 440 Hz, far outside
}

TEST(BandPass, ApplyOperatorTapsAndEnds) {
    std::vector<float> coef(16);
    for (int k = 0; k < 16; ++k)
        coef[static_cast<size_t>(k)] =
            10.9f - static_cast<float>(k) / 2;  // truncated: 10, 10, 9, 9, ...
    auto truncated = [&](int k) { return static_cast<int>(coef[static_cast<size_t>(k)]); };

    // An impulse at 20: output j = c_|j-20| / 128 times the amplitude.
    std::vector<int16_t> x(41, 0);
    x[20] = 1280;
    auto y31 = x, y30 = x;
    apply_operator(y31, coef, 31);
    apply_operator(y30, coef, 30);
    EXPECT_EQ(y31[5], truncated(15) * 10);  // tap 15 is used with M 31
    EXPECT_EQ(y30[5], 0);                   // and not with M 30
    EXPECT_EQ(y30[6], truncated(14) * 10);
    EXPECT_EQ(y31[20], truncated(0) * 10);

    // The first sample: c0 x0 plus c_k x_k alone for every k.
    std::vector<int16_t> ramp(40);
    for (int i = 0; i < 40; ++i) ramp[static_cast<size_t>(i)] = static_cast<int16_t>(100 * (i + 1));
    auto r = ramp;
    apply_operator(r, coef, 31);
    long s = 0;
    for (int k = 0; k < 16; ++k)
        s += static_cast<long>(truncated(k)) * ramp[static_cast<size_t>(k)];
    EXPECT_EQ(r[0], s / 128);

    // A constant trace, away from the ends: (c0 + 2 sum c_k) v / 128, truncated toward zero.
    std::vector<int16_t> flat(60, -77);
    apply_operator(flat, coef, 31);
    long gain = truncated(0);
    for (int k = 1; k < 16; ++k) gain += 2 * truncated(k);
    EXPECT_EQ(flat[30], static_cast<int16_t>(gain * -77 / 128));
    // Pairs are summed without 16-bit overflow.
    std::vector<int16_t> big(40, 30000);
    std::vector<float> two = {0.0f, 64.0f};
    apply_operator(big, two, 3);
    EXPECT_EQ(big[20], static_cast<int16_t>(64 * 60000 / 128));
}

// y[j] = (c0 x[j] + sum c_k (x[j-k] + x[j+k])) / 128 worked out directly in
// 64 bits for traces shorter and longer than the operator, full-scale
// samples, the designed operator, taps at the 16-bit limit and taps beyond
// it: the same samples as apply_operator.
TEST(BandPass, ApplyOperatorAsTheDirectSum) {
    const std::vector<float> designed = design_band_pass(10, 60, 500, 128, 0, 51);
    std::vector<float> limit(16), beyond(16);
    for (size_t k = 0; k < 16; ++k) {
        limit[k] = k % 2 ? 32767.5f : -32767.0f + static_cast<float>(k);
        beyond[k] = k % 3 ? 40000.0f : -70000.0f;
    }
    const struct {
        const std::vector<float>* coef;
        int m;
        int amplitude;  // samples lie within +-amplitude (full scale from 32767)
    } kinds[] = {{&designed, 31, 32768}, {&designed, 51, 32768}, {&designed, 1, 32768},
                 {&designed, 4, 32768},  {&limit, 31, 1000},     {&beyond, 31, 100}};
    uint32_t seed = 99;
    for (const auto& kind : kinds) {
        for (int n : {1, 5, 37, 40, 41, 100, 2003}) {
            std::vector<int16_t> x(static_cast<size_t>(n));
            for (auto& v : x) {
                seed = seed * 1103515245u + 12345u;
                const int r = static_cast<int>((seed >> 8) % 65536u) - 32768;
                v = static_cast<int16_t>(kind.amplitude >= 32768 ? r : r % (kind.amplitude + 1));
            }
            if (kind.amplitude >= 32768 && n > 3) x[2] = -32768, x[3] = 32767;
            const int taps = std::min<int>((kind.m + 1) / 2, static_cast<int>(kind.coef->size()));
            std::vector<int16_t> want(x.size());
            for (int j = 0; j < n; ++j) {
                int64_t sum = 0;
                for (int k = 0; k < taps; ++k) {
                    const int64_t c = static_cast<int64_t>((*kind.coef)[static_cast<size_t>(k)]);
                    if (k == 0) {
                        sum += c * x[static_cast<size_t>(j)];
                        continue;
                    }
                    if (j - k >= 0) sum += c * x[static_cast<size_t>(j - k)];
                    if (j + k < n) sum += c * x[static_cast<size_t>(j + k)];
                }
                want[static_cast<size_t>(j)] = static_cast<int16_t>(
                    static_cast<uint16_t>(static_cast<uint64_t>(sum / 128) & 0xFFFFu));
            }
            for (auto path : {BandPassOperator::Path::kPlain, BandPassOperator::Path::kSse2,
                              BandPassOperator::Path::kAvx2, BandPassOperator::Path::kAvx512}) {
                if (!BandPassOperator::path_available(path)) continue;
                auto by = x;
                BandPassOperator(*kind.coef, kind.m).apply(by, path);
                ASSERT_EQ(by, want) << "taps " << kind.m << ", " << n << " samples, path "
                                    << static_cast<int>(path);
            }
            apply_operator(x, *kind.coef, kind.m);
            ASSERT_EQ(x, want) << "taps " << kind.m << ", " << n << " samples";
        }
    }
}

// Every path of the operator on the same traces: random ones, full scale of
// both signs, zeros, a dead trace, spikes at the ends, every length from 1 to
// 100 (all the tails of the vectors) and long ones, one operator applied to
// trace after trace as the run does: the same samples as the plain path and
// as the direct 64-bit sum.
TEST(BandPass, PathsGiveTheSameSamples) {
    using Path = BandPassOperator::Path;
    std::vector<Path> paths;
    for (Path p : {Path::kPlain, Path::kSse2, Path::kAvx2, Path::kAvx512})
        if (BandPassOperator::path_available(p)) paths.push_back(p);
    ASSERT_FALSE(paths.empty());
    ASSERT_EQ(paths.front(), Path::kPlain);
    const std::vector<float> coef = design_band_pass(10, 60, 500, 128, 0, 31);
    const BandPassOperator op(coef, 31);
    std::vector<int> lengths;
    for (int n = 1; n <= 100; ++n) lengths.push_back(n);
    for (int n : {1000, 2000, 2001}) lengths.push_back(n);
    uint32_t seed = 3;
    for (int n : lengths) {
        for (int kind = 0; kind < 5; ++kind) {
            std::vector<int16_t> x(static_cast<size_t>(n));
            for (auto& v : x) {
                seed = seed * 1103515245u + 12345u;
                const int r = static_cast<int>((seed >> 8) % 65536u) - 32768;
                v = kind == 0   ? static_cast<int16_t>(r)
                    : kind == 1 ? (r < 0 ? int16_t{-32768} : int16_t{32767})
                    : kind == 2 ? int16_t{-32768}
                                : int16_t{0};
            }
            if (kind == 4) x.front() = 32767, x.back() = -32768;
            std::vector<int16_t> want(x.size());
            for (int j = 0; j < n; ++j) {
                int64_t sum = 0;
                for (int k = -15; k <= 15; ++k)
                    if (j + k >= 0 && j + k < n)
                        sum += static_cast<int64_t>(coef[static_cast<size_t>(std::abs(k))]) *
                               x[static_cast<size_t>(j + k)];
                want[static_cast<size_t>(j)] = static_cast<int16_t>(
                    static_cast<uint16_t>(static_cast<uint64_t>(sum / 128) & 0xFFFFu));
            }
            std::vector<int16_t> plain = x;
            op.apply(plain, Path::kPlain);
            ASSERT_EQ(plain, want) << n << " samples, kind " << kind;
            for (Path p : paths) {
                auto by = x;
                op.apply(by, p);
                ASSERT_EQ(by, plain)
                    << "path " << static_cast<int>(p) << ", " << n << " samples, kind " << kind;
            }
        }
    }
}
