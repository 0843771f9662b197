// The numerical pieces of synth: the horizontal multiplier, the exponential
// and the wavelet.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/synth/multiplier.h"
#include "tools/synth/signal.h"

namespace seis::synth {
namespace {

// The text is read as a whole number over a power of ten and reduced: 0.05 is 5 / 100 = 1 / 20,
// hence 20, and 0.125 is 125 / 1000 = 1 / 8, hence 8.
TEST(SynthMultiplier, SmallestWholeMakingMultiplier) {
    struct Case {
        const char* text;
        int multiplier;
    };
    // 25.0 has one digit after the point: 10 reduces to 2 (250 / 5 is whole).
    const Case cases[] = {{"25", 1},     {"25.0", 2}, {"12.5", 2},  {"0.25", 4},
                          {"3.75", 4},   {"0.3", 10}, {"0.05", 20}, {"0.7", 10},
                          {"4000.5", 2}, {"-2.5", 2}, {"0.125", 8}};
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(field_multiplier(c.text, err), c.multiplier) << c.text << " " << err;
    }
}

// A result of 0 means the fields were refused, with the reason in err. Exponent notation is
// refused as well.
TEST(SynthMultiplier, CommonMultipleAndRefusals) {
    std::string err;
    EXPECT_EQ(common_multiplier({"12.5", "0.25"}, err), 4);
    // 20 serves both fields: 0.2 * 20 = 4 and 0.25 * 20 = 5.
    EXPECT_EQ(common_multiplier({"0.2", "0.25"}, err), 20);
    EXPECT_EQ(common_multiplier({"0.123456789"}, err), 0);
    EXPECT_NE(err.find("8 digits"), std::string::npos);
    EXPECT_EQ(common_multiplier({"20000.5"}, err), 0);  // 40001 > 32767
    EXPECT_NE(err.find("40001"), std::string::npos);
    EXPECT_EQ(common_multiplier({"1e3"}, err), 0);
    EXPECT_FALSE(is_decimal_field("."));
    EXPECT_TRUE(is_decimal_field("-.5"));
}

TEST(SynthSignal, OwnExponentialMatchesTheLibrary) {
    for (double x : {0.0, -1e-9, -0.3, -0.6931471805599453, -1.0, -7.25, -12.5, -50.0, -700.0}) {
        double want = std::exp(x);
        // The tolerance is relative, about two units of double precision. At -700 the value is
        // near 1e-304, where a fixed tolerance would accept anything.
        EXPECT_NEAR(exp_nonpositive(x), want, 4e-16 * want) << x;
    }
    // exp(-800) lies below the smallest double, so the result is exactly zero.
    EXPECT_EQ(exp_nonpositive(-800.0), 0.0);
}

// Lags are counted in samples, not milliseconds, and may be fractional: lag 1 is 2 ms here.
TEST(SynthSignal, RickerWaveletShape) {
    const double f = 30.0, dt_ms = 2.0;
    Wavelet w(f, dt_ms);
    EXPECT_DOUBLE_EQ(w.at(0.0), 1.0);
    const double pi = 3.14159265358979323846;
    for (double lag : {0.5, 1.0, 2.25, 3.0, 5.7, 8.0}) {
        double a = pi * f * lag * dt_ms / 1000.0;
        double want = (1 - 2 * a * a) * std::exp(-a * a);
        EXPECT_NEAR(w.at(lag), want, 2e-5) << lag;
        EXPECT_DOUBLE_EQ(w.at(lag), w.at(-lag)) << lag;
    }
    // Zero crossing at pi f t = 1 / sqrt(2): lag = 1000 / (sqrt(2) pi f dt) samples.
    double zero = 1000.0 / (std::sqrt(2.0) * pi * f * dt_ms);
    EXPECT_NEAR(w.at(zero), 0.0, 2e-5);
    // The wavelet is cut off beyond its half length. Just inside it the value must already be
    // tiny, so the cut leaves no visible step.
    EXPECT_EQ(w.at(w.half_length() + 1.0), 0.0);
    EXPECT_LT(std::fabs(w.at(w.half_length() - 0.5)), 1e-3);
}

}  // namespace
}  // namespace seis::synth
