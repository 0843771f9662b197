// The time-domain filter: design sizes, the sine table, bins of a band, the
// transform against a direct DFT, the designed operator against an
// independent frequency-sampling design, and the convolution.
#include "tremo/filter/time_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace {

using V = std::vector<int16_t>;

TEST(TimeFilter, DesignLength) {
    const struct {
        int samp, n;
    } cases[] = {{10, 128},    {256, 128},   {257, 128},   {258, 256},   {1024, 512},
                 {1026, 1024}, {4096, 2048}, {4098, 4096}, {32767, 4096}};
    for (const auto& c : cases) EXPECT_EQ(opt_size_for(c.samp), c.n) << c.samp;
}

TEST(TimeFilter, SineTable) {
    const auto s = setup_sine(128);
    ASSERT_EQ(s.size(), 34u);
    for (int i = 0; i <= 32; ++i)
        EXPECT_NEAR(s[static_cast<size_t>(i)], std::sin(2 * M_PI * i / 128), 1e-7) << i;
}

TEST(TimeFilter, BandBins) {
    std::vector<float> rey(129, 0.0f);
    // 128 * 50 / 500 = 12.8 and 128 * 70 / 500 = 17.92: bins 12 to 17.
    EXPECT_EQ(band_frequency(rey, 128, 500, 50, 70, 2.0f), -1);
    for (int i = 0; i <= 128; ++i) {
        const bool in = (i >= 12 && i <= 17) || (i >= 111 && i <= 116);
        EXPECT_EQ(rey[static_cast<size_t>(i)], in ? 2.0f : 0.0f) << i;
    }
    // At 125 samples per second 70 Hz is bin 71, above 64: nothing is set.
    std::vector<float> other(129, 0.0f);
    EXPECT_EQ(band_frequency(other, 128, 125, 50, 70, 2.0f), 71);
    EXPECT_TRUE(std::all_of(other.begin(), other.end(), [](float v) { return v == 0.0f; }));
    // The Nyquist bin itself is allowed.
    EXPECT_EQ(band_frequency(other, 128, 250, 115, 125, 1.0f), -1);
    EXPECT_EQ(other[64], 1.0f);
}

TEST(TimeFilter, TransformMatchesDirectDft) {
    for (int n : {128, 1024}) {
        std::vector<float> re(static_cast<size_t>(n) + 1), im(static_cast<size_t>(n) + 1);
        std::vector<std::complex<double>> x(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            re[static_cast<size_t>(i)] = static_cast<float>((i * 37 % 101) - 50) / 50.0f;
            im[static_cast<size_t>(i)] = static_cast<float>((i * 13 % 29) - 14) / 14.0f;
            x[static_cast<size_t>(i)] = {re[static_cast<size_t>(i)], im[static_cast<size_t>(i)]};
        }
        fft(re, im, setup_sine(n));
        for (int k = 0; k < n; ++k) {
            std::complex<double> sum = 0;
            for (int j = 0; j < n; ++j)
                sum += x[static_cast<size_t>(j)] *
                       std::polar(1.0, -2 * M_PI * static_cast<double>((j * k) % n) / n);
            // Unscaled sums of up to n unit-sized terms in single precision.
            EXPECT_NEAR(re[static_cast<size_t>(k)], sum.real(), 1e-5 * n) << n << " " << k;
            EXPECT_NEAR(im[static_cast<size_t>(k)], sum.imag(), 1e-5 * n) << n << " " << k;
        }
    }
}

// The same operator computed here in double precision: the box spectrum
// (1/sqrt n in the pass bins, notch bins 0) summed as cosines, tap i > 0
// weighted by 0.46 cos((i + 1) pi / L) + 0.54, then times n.
std::vector<double> reference_design(const TimeFilterDesign& d) {
    const int n = d.n;
    std::vector<double> box(static_cast<size_t>(n), d.filter_type == 1 ? 0.0 : 1 / std::sqrt(n));
    auto set = [&](int low, int high, double v) {
        for (int i = n * low / d.smpl_rate; i <= n * high / d.smpl_rate; ++i)
            box[static_cast<size_t>(i)] = box[static_cast<size_t>((n - i) % n)] = v;
    };
    for (auto [lo, hi] : d.bands) set(lo, hi, d.filter_type == 1 ? 1 / std::sqrt(n) : 0.0);
    if (d.notch) {
        set(50, 70, 0);
        set(115, 125, 0);
    }
    const int l = d.filter_length | 1;
    std::vector<double> h(static_cast<size_t>(l));
    for (int j = 0; j < l; ++j) {
        double r = 0;
        for (int k = 0; k < n; ++k)
            r += box[static_cast<size_t>(k)] * std::cos(2 * M_PI * j * k / n);
        const double w =
            j == 0 || j > (l - 1) / 2 ? 1.0 : 0.46 * std::cos((j + 1) * M_PI / l) + 0.54;
        h[static_cast<size_t>(j)] = j > (l - 1) / 2 ? 0.0 : r * w * n;
    }
    return h;
}

TEST(TimeFilter, DesignMatchesIndependentFrequencySampling) {
    const struct {
        TimeFilterDesign d;
    } cases[] = {
        {{1, {{10, 40}}, false, 31, 500, 128}},
        {{1, {{10, 40}, {80, 100}}, true, 63, 500, 256}},
        {{2, {{20, 30}}, true, 30, 250, 512}},  // even length: 31 points designed
        {{1, {{0, 500}}, false, 128, 1000, 128}},
    };
    for (const auto& c : cases) {
        const auto want = reference_design(c.d);
        std::vector<float> h(static_cast<size_t>(c.d.filter_length) + 1, -99.0f);
        ASSERT_EQ(filt_coeff(c.d, h), -1);
        double top = 0;
        for (double v : want) top = std::max(top, std::fabs(v));
        // The taps the convolution uses.
        for (size_t j = 0; j <= want.size() / 2; ++j)
            EXPECT_NEAR(h[j], want[j], 1e-4 * top) << c.d.n << " " << c.d.filter_length << " " << j;
    }
}

TEST(TimeFilter, DesignRefusesBandsAboveNyquist) {
    // The notch at 8 ms sampling.
    std::vector<float> h(32);
    EXPECT_EQ(filt_coeff({1, {{10, 40}}, true, 31, 125, 128}, h), 71);
    EXPECT_EQ(filt_coeff({1, {{10, 40}}, true, 31, 250, 128}, h), -1);
}

TEST(TimeFilter, ResponsePassesTheBandAndNotches) {
    // 2 ms sampling, 10-100 Hz with the notch, 63 points.
    const TimeFilterDesign d{1, {{10, 100}}, true, 63, 500, 256};
    std::vector<float> h(64);
    ASSERT_EQ(filt_coeff(d, h), -1);
    auto response = [&](double f) {
        double r = h[0];
        for (int k = 1; k < 32; ++k)
            r += 2 * h[static_cast<size_t>(k)] * std::cos(2 * M_PI * f * k / 500);
        // The design passes its band with a gain of sqrt(n); the output is
        // rescaled to the input's peak anyway.
        return r / d.n / std::sqrt(d.n);
    };
    for (double f : {30.0, 40.0, 95.0}) EXPECT_NEAR(response(f), 1.0, 0.1) << f;
    for (double f : {60.0, 180.0, 240.0}) EXPECT_LT(std::fabs(response(f)), 0.1) << f;
}

TEST(TimeFilter, ConvolutionOfASpike) {
    // y = (2 x[i] + (x[i-1] + x[i+1]) + 0.5 (x[i-2] + x[i+2])) / 1.
    const std::vector<float> h{2.0f, 1.0f, 0.5f};
    V in(9, 0), out(9, 7);
    ConvolutionWork y;
    in[4] = -1000;
    convolution(out, in, h, 1, y);
    EXPECT_EQ(out, (V{0, 0, -250, -500, -1000, -500, -250, 0, 0}));
    // At the trace's ends the missing neighbours count as 0.
    in.assign(9, 0);
    in[0] = 800;
    convolution(out, in, h, 4, y);
    EXPECT_EQ(out, (V{800, 400, 200, 0, 0, 0, 0, 0, 0}));
}

// The convolution as stated, one output sample at a time in single
// precision: the same bits as the operation's tap-by-tap loops.
V direct_convolution(const V& in, const std::vector<float>& h, int n) {
    const int p = static_cast<int>(in.size()), m = static_cast<int>(h.size());
    auto at = [&](int i) {
        return i < 0 || i >= p ? 0 : static_cast<int>(in[static_cast<size_t>(i)]);
    };
    float a = 1.0f, b = 1.0f;
    std::vector<float> y(static_cast<size_t>(p));
    for (int i = 0; i < p; ++i) {
        a = std::max(a, static_cast<float>(std::abs(at(i))));
        float acc = h[0] * static_cast<float>(at(i));
        for (int k = 1; k < m; ++k)
            acc += h[static_cast<size_t>(k)] * static_cast<float>(at(i - k) + at(i + k));
        y[static_cast<size_t>(i)] = acc / static_cast<float>(n);
        b = std::max(b, std::fabs(y[static_cast<size_t>(i)]));
    }
    V out(static_cast<size_t>(p));
    for (int i = 0; i < p; ++i) {
        const double v = std::trunc(y[static_cast<size_t>(i)] * (a / b));
        out[static_cast<size_t>(i)] = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
    return out;
}

// The code paths this processor runs.
std::vector<ConvolutionPath> paths() {
    std::vector<ConvolutionPath> r;
    for (ConvolutionPath p :
         {ConvolutionPath::kPlain, ConvolutionPath::kAvx2, ConvolutionPath::kAvx512})
        if (convolution_path_available(p)) r.push_back(p);
    return r;
}

std::vector<float> test_operator(int m) {
    std::vector<float> h(static_cast<size_t>(m));
    for (int k = 0; k < m; ++k)
        h[static_cast<size_t>(k)] =
            std::cos(0.37f * static_cast<float>(k)) / (1.0f + static_cast<float>(k));
    return h;
}

TEST(TimeFilter, ConvolutionIsTheStatedSumToTheBit) {
    // Operators longer and shorter than the trace, on a noisy trace, by
    // every path and by the default one.
    for (int p : {5, 40, 300, 1003}) {
        for (int m : {1, 4, 16, 51}) {
            V in(static_cast<size_t>(p));
            for (int i = 0; i < p; ++i)
                in[static_cast<size_t>(i)] = static_cast<int16_t>((i * 7919 % 65536) - 32768);
            const std::vector<float> h = test_operator(m);
            const V want = direct_convolution(in, h, 128);
            V out(in.size());
            ConvolutionWork y;
            convolution(out, in, h, 128, y);
            EXPECT_EQ(out, want) << p << " " << m;
            for (ConvolutionPath path : paths()) {
                V by(in.size());
                convolution(by, in, h, 128, y, path);
                EXPECT_EQ(by, want) << p << " " << m << " path " << static_cast<int>(path);
            }
        }
    }
}

TEST(TimeFilter, ConvolutionPathsGiveTheSameBytes) {
    // Random traces and extreme ones (full scale of both signs, zeros, a
    // dead trace, a lone spike at either end), of every length from 1 to 140
    // (all the tails of the vectors) and a few long ones, with the designed
    // operators of 31 and 101 points and a made-up one; the work space
    // reused from trace to trace, as the run does, and a fresh one.
    ASSERT_FALSE(paths().empty());
    TimeFilterDesign d;
    d.bands = {{10, 50}};
    d.smpl_rate = 500;
    d.n = 512;
    std::vector<std::vector<float>> ops;
    for (int length : {31, 101}) {
        d.filter_length = length;
        std::vector<float> h(static_cast<size_t>(length) + 1);
        ASSERT_EQ(filt_coeff(d, h), -1);
        h.resize(static_cast<size_t>((length + 1) / 2));
        ops.push_back(h);
    }
    ops.push_back(test_operator(7));
    std::vector<int> lengths;
    for (int p = 1; p <= 140; ++p) lengths.push_back(p);
    for (int p : {257, 1000, 1001, 4000}) lengths.push_back(p);
    uint32_t seed = 17;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    std::vector<ConvolutionWork> reused(paths().size());
    for (const auto& h : ops) {
        for (int p : lengths) {
            for (int kind = 0; kind < 6; ++kind) {
                V in(static_cast<size_t>(p));
                for (auto& v : in) {
                    const int r = static_cast<int>(next() % 65536u) - 32768;
                    switch (kind) {
                        case 0:
                            v = static_cast<int16_t>(r);
                            break;
                        case 1:
                            v = static_cast<int16_t>(r % 200);
                            break;
                        case 2:
                            v = r < 0 ? int16_t{-32768} : int16_t{32767};
                            break;
                        case 3:
                            v = int16_t{-32768};
                            break;
                        default:
                            v = 0;  // a dead trace, or a spike below
                    }
                }
                if (kind == 5) in[next() % 2 ? 0 : in.size() - 1] = 32767;
                const V want = direct_convolution(in, h, d.n);
                for (size_t i = 0; i < paths().size(); ++i) {
                    V out(in.size(), 7);
                    convolution(out, in, h, d.n, reused[i], paths()[i]);
                    ASSERT_EQ(out, want) << "path " << i << ", " << p << " samples, kind " << kind
                                         << ", " << h.size() << " taps";
                    // In place, with a fresh work space.
                    V x = in;
                    ConvolutionWork fresh;
                    convolution(x, x, h, d.n, fresh, paths()[i]);
                    ASSERT_EQ(x, want) << "in place, path " << i << ", " << p << " samples";
                }
            }
        }
    }
}

TEST(TimeFilter, ConvolutionEdgeCases) {
    ConvolutionWork y;
    V out(3, 7);
    // Full-scale samples at both ends of a tap pair: 65534, no wrap.
    convolution(out, V{32767, 0, 32767}, std::vector<float>{0.0f, 1.0f}, 1, y);
    EXPECT_EQ(out, (V{0, 32767, 0}));
    // Zeros stay zeros.
    convolution(out, V{0, 0, 0}, std::vector<float>{1.0f, 1.0f}, 1, y);
    EXPECT_EQ(out, (V{0, 0, 0}));
    // A -32768 peak turned positive is held at 32767.
    convolution(out, V{0, -32768, 0}, std::vector<float>{-1.0f}, 1, y);
    EXPECT_EQ(out, (V{0, 32767, 0}));
}

}  // namespace
