// The complex numbers and the transform cfork, against a direct DFT computed
// here in double precision.
#include "tremo/filter/complex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "tests/support/reference_transform.h"
#include "tremo/filter/cfork.h"

namespace {

// The tolerance is absolute, so the check suits results of a few units: neighbouring floats are
// already about 1e-6 apart from 8 upwards.
void expect_c(complex c, double re, double im) {
    EXPECT_NEAR(c.re, re, 1e-6);
    EXPECT_NEAR(c.im, im, 1e-6);
}

TEST(Complex, Operators) {
    const complex a(1.0f, 2.0f), b(3.0f, 4.0f);
    expect_c(complex(), 0, 0);
    expect_c(a + b, 4, 6);
    expect_c(a - b, -2, -2);
    expect_c(a * b, -5, 10);
    // By hand: (1 + 2i)(3 - 4i) / (9 + 16) = (11 + 2i) / 25.
    expect_c(a / b, 11.0 / 25, 2.0 / 25);
    expect_c(conj(a), 1, -2);
    EXPECT_FLOAT_EQ(real(a), 1.0f);
    EXPECT_FLOAT_EQ(imag(a), 2.0f);
    EXPECT_FLOAT_EQ(cabs(b), 5.0f);
    // rabs takes the magnitude of the real part and ignores the imaginary one; the modulus of this
    // number would be 5.
    EXPECT_FLOAT_EQ(rabs(complex(-3.0f, 4.0f)), 3.0f);
    expect_c(cexp(complex(0.0f, static_cast<float>(M_PI / 2))), 0, 1);
    expect_c(cexp(complex(1.0f, 0.0f)), M_E, 0);
    // Operands are left as they were.
    expect_c(a, 1, 2);
    expect_c(b, 3, 4);
}

TEST(Complex, MixedWithReals) {
    const complex b(3.0f, 4.0f);
    // Both values are exact in float, so f and s must give the same results. The int16_t copy
    // truncates towards zero, -0.5 becoming 0, which is why the lines with i expect i and not s.
    for (double s : {2.0, -0.5}) {
        const float f = static_cast<float>(s);
        const int16_t i = static_cast<int16_t>(s);
        for (complex r : {b + f, f + b, b + s, s + b}) expect_c(r, 3 + s, 4);
        expect_c(b + i, 3 + i, 4);
        expect_c(b - f, 3 - s, 4);
        expect_c(f - b, s - 3, -4);
        expect_c(i - b, i - 3, -4);
        for (complex r : {b * f, f * b, b * s, s * b}) expect_c(r, 3 * s, 4 * s);
        expect_c(b / s, 3 / s, 4 / s);
        // A real over a complex number is s (3 - 4i) / 25: for s = 2 that is 0.24 - 0.32i.
        expect_c(s / b, 3 * s / 25, -4 * s / 25);
        expect_c(f / b, 3 * s / 25, -4 * s / 25);
    }
    // The imaginary part starts at 8 so that the first assignment from a real has something to
    // clear; a version that set just the real part would fail here.
    complex c(7.0f, 8.0f);
    c = int16_t{-3};
    expect_c(c, -3, 0);
    c = 2.5;
    expect_c(c, 2.5, 0);
    c = 1.25f;
    expect_c(c, 1.25, 0);
}

// Whole numbers, exact in float: real parts from -50 to 50, imaginary ones from -14 to 14. For i =
// 3, 111 % 101 = 10 gives -40 and 39 % 29 = 10 gives -4. The different periods, 101 and 29, keep
// the two parts from moving together.
std::vector<complex> test_signal(int n) {
    std::vector<complex> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = complex(static_cast<float>((i * 37 % 101) - 50),
                                            static_cast<float>((i * 13 % 29) - 14));
    return x;
}

// X[k] = (1/sqrt n) sum x[j] e^(sign 2 pi i j k / n), in double precision.
std::vector<std::complex<double>> dft(const std::vector<complex>& x, double sign) {
    const size_t n = x.size();
    std::vector<std::complex<double>> out(n);
    for (size_t k = 0; k < n; ++k) {
        std::complex<double> sum = 0;
        // The product j k is reduced modulo n before it becomes an angle. Full turns change
        // nothing, and a small argument keeps the sine and cosine accurate: with n = 8, j = 3 and
        // k = 5, 15 becomes 7.
        for (size_t j = 0; j < n; ++j)
            sum += std::complex<double>(x[j].re, x[j].im) *
                   std::polar(1.0, sign * 2 * M_PI * static_cast<double>((j * k) % n) /
                                       static_cast<double>(n));
        out[k] = sum / std::sqrt(static_cast<double>(n));
    }
    return out;
}

TEST(Cfork, MatchesDirectTransformBothWays) {
    for (int n : {2, 8, 512}) {
        for (float sign : {1.0f, -1.0f}) {
            auto x = test_signal(n);
            const auto want = dft(x, sign);
            cfork(x, sign);
            // Single-precision butterflies on values of a few hundred: well
            // inside 1e-3 of the largest element.
            for (size_t k = 0; k < x.size(); ++k) {
                EXPECT_NEAR(x[k].re, want[k].real(), 2e-3) << n << " " << k;
                EXPECT_NEAR(x[k].im, want[k].imag(), 2e-3) << n << " " << k;
            }
        }
    }
}

// Every length the filter uses (and the short ones with their own stages),
// both directions, on values of trace size: the same bits as the transform
// done one butterfly at a time.
TEST(Cfork, SameBitsAsTheStraightforwardTransform) {
    for (int n = 2; n <= 4096; n *= 2) {
        for (float sign : {1.0f, -1.0f}) {
            auto a = test_signal(n);
            // Uneven factors spread the magnitudes: elements 0, 7, 14 and so on reach about
            // 30,000, the others stay below 200. Sums of such unequal values round, so a changed
            // order of operations can show up in the exact comparison below.
            for (size_t k = 0; k < a.size(); ++k) {
                a[k].re *= static_cast<float>(k % 7 == 0 ? 611.3 : -3.7);
                a[k].im *= 0.37f;
            }
            auto b = a;
            cfork(a, sign);
            reference::transform(b, sign);
            for (size_t k = 0; k < a.size(); ++k) {
                ASSERT_EQ(a[k].re, b[k].re) << n << " " << sign << " " << k;
                ASSERT_EQ(a[k].im, b[k].im) << n << " " << sign << " " << k;
            }
        }
    }
}

TEST(Cfork, RotationFactorsInTheirOrder) {
    // The factors of the stages lie one after another, l of them for stage l, so n = 8 needs 1 + 2
    // + 4 = 7 and stage l starts at index l - 1. Within a stage, factor m is e^(sign pi i m / l).
    const auto w = cfork_twiddles(8, -1.0f);
    ASSERT_EQ(w.size(), 7u);
    // l = 1: 1; l = 2: 1, -i; l = 4: 1, (1 - i)/sqrt 2, -i, (-1 - i)/sqrt 2.
    const double h = std::sqrt(0.5);
    const double want[7][2] = {{1, 0}, {1, 0}, {0, -1}, {1, 0}, {h, -h}, {0, -1}, {-h, -h}};
    for (size_t k = 0; k < 7; ++k) expect_c(w[k], want[k][0], want[k][1]);
}

TEST(Cfork, SpikeHasAFlatSpectrumAndInverseRestoresIt) {
    const int n = 512;
    std::vector<complex> x(n);
    x[5] = complex(1000.0f, 0.0f);
    cfork(x, 1.0f);
    for (int k = 0; k < n; ++k) {
        EXPECT_NEAR(cabs(x[static_cast<size_t>(k)]), 1000 / std::sqrt(512.0), 1e-3);
        // The spike's place sets the phase: at index 5 the spectrum turns five times over the 512
        // elements, in the positive sense because the transform was called with sign +1.
        const double phase = 2 * M_PI * 5 * k / n;
        EXPECT_NEAR(x[static_cast<size_t>(k)].re, 1000 / std::sqrt(512.0) * std::cos(phase), 1e-3);
    }
    // The opposite sign undoes the first call. Each direction carries the factor 1/sqrt n, so the
    // two together make the 1/n of the round trip and no further scaling is needed.
    cfork(x, -1.0f);
    for (int k = 0; k < n; ++k) {
        EXPECT_NEAR(x[static_cast<size_t>(k)].re, k == 5 ? 1000 : 0, 1e-3) << k;
        EXPECT_NEAR(x[static_cast<size_t>(k)].im, 0, 1e-3) << k;
    }
}

}  // namespace
