// The spectrum of a trace window against a discrete Fourier transform of the
// same tapered window computed here in double precision.
#include "qlook/dsp/spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using qlook::compute_spectrum;

namespace {

// Heights 0 .. 160 from the tapered window by a plain DFT, then the lowest
// bins smoothed.
std::vector<int> reference(const std::vector<int16_t>& x, int first, int last, bool linear) {
    const int n = 1024;
    const int m = last - first + 1;
    std::vector<double> w(n, 0.0);
    for (int k = 0; k < m; ++k) w[k] = first + k < static_cast<int>(x.size()) ? x[first + k] : 0;
    // Triangle rising from both ends; the right side starts at the first zero.
    for (int k = 0; k <= m; ++k) w[k] *= std::min(k + 1, m - k + 1) * 1e-9;
    std::vector<double> v(513);
    for (int f = 0; f <= 512; ++f) {
        double a = 0, b = 0;
        for (int k = 0; k <= m; ++k) {
            a += w[k] * std::cos(2 * M_PI * f * k / n);
            b -= w[k] * std::sin(2 * M_PI * f * k / n);
        }
        v[f] = linear ? std::hypot(a, b) : a * a + b * b;
    }
    const double peak = *std::max_element(v.begin() + 5, v.end());
    std::vector<int> s(513);
    for (int f = 0; f <= 512; ++f) {
        const double r = v[f] / peak;
        s[f] = static_cast<int>(
            linear ? r * 160 : std::max(0.0, (r > 1e-8 ? 40 * std::log10(r) : -160) + 160));
    }
    for (int j = 0; j <= 5; ++j) s[5 - j] = (s[6 - j] + s[7 - j] + s[8 - j]) / 3;
    return s;
}

std::vector<int16_t> sines(int count, std::initializer_list<std::pair<double, double>> parts,
                           int rate = 1000) {
    std::vector<int16_t> x(count);
    for (int i = 0; i < count; ++i) {
        double v = 0;
        for (auto [hz, amp] : parts) v += amp * std::sin(2 * M_PI * hz * i / rate);
        x[i] = static_cast<int16_t>(std::lround(v));
    }
    return x;
}

}  // namespace

TEST(Spectrum, AgreesWithADirectTransform) {
    struct Case {
        std::vector<int16_t> x;
        int first, last;
        bool linear;
    };
    const Case cases[] = {
        {sines(1000, {{100, 3000}}), 0, 255, true},
        {sines(1000, {{100, 3000}, {40, 500}, {230, 90}}), 100, 700, true},
        {sines(1000, {{100, 3000}, {40, 500}, {230, 90}}), 100, 700, false},
        {sines(600, {{75, 2000}, {300, 20}}), 0, 599, false},
        {sines(300, {{150, 800}}), 200, 400, true},  // the window runs past the trace
    };
    for (const Case& c : cases) {
        const auto got = compute_spectrum(c.x, c.first, c.last, c.linear);
        const auto want = reference(c.x, c.first, c.last, c.linear);
        ASSERT_EQ(got.size(), 513u);
        for (int f = 0; f <= 512; ++f)
            EXPECT_NEAR(got[f], want[f], 1)
                << "bin " << f << " window " << c.first << "-" << c.last;
        EXPECT_GE(*std::min_element(got.begin(), got.end()), 0);
    }
}

TEST(Spectrum, EvenAndOddWindowsAlike) {
    // 256 and 255 samples of one sine: the same peak, no flat floor.
    for (int last : {255, 254}) {
        const auto s = compute_spectrum(sines(1000, {{170, 3000}}), 0, last, true);
        EXPECT_EQ(s[174], 160) << last;
        EXPECT_LT(s[300], 5) << last;
    }
}

TEST(Spectrum, PeakOfASineReachesTheTop) {
    const auto s = compute_spectrum(sines(1000, {{100, 3000}}), 0, 255, true);
    const auto top = std::max_element(s.begin(), s.end()) - s.begin();
    EXPECT_TRUE(top == 102 || top == 103) << top;
    EXPECT_EQ(s[top], 160);
}

TEST(Spectrum, DecibelScaleFourPixelsPerDecibel) {
    // A second sine 30 dB (power) below the first: 120 pixels lower. Both
    // lie on bins (102 and 307) so that both peaks are seen alike.
    const double low = 3000 * std::pow(10.0, -30.0 / 20);
    const auto s = compute_spectrum(
        sines(1000, {{102 * 1000 / 1024.0, 3000}, {307 * 1000 / 1024.0, low}}), 0, 999, false);
    const int peak = *std::max_element(s.begin() + 90, s.begin() + 115);
    const int second = *std::max_element(s.begin() + 290, s.begin() + 325);
    EXPECT_EQ(peak, 160);
    EXPECT_NEAR(second, 40, 1);
    // 40 dB and more below the peak lies on the axis.
    EXPECT_EQ(s[200], 0);
}

TEST(Spectrum, NothingAboveTheLowestBins) {
    for (bool linear : {true, false}) {
        const auto s = compute_spectrum(std::vector<int16_t>(256, 0), 0, 255, linear);
        EXPECT_EQ(*std::max_element(s.begin(), s.end()), 0);
    }
    // A window longer than the transform is cut, not overrun.
    const auto s = compute_spectrum(sines(3000, {{100, 3000}}), 0, 2999, true);
    EXPECT_EQ(*std::max_element(s.begin(), s.end()), 160);
}
