#include "tools/synth/signal.h"

#include <algorithm>
#include <cmath>

#include "common/convert.h"

namespace seis::synth {

namespace {
constexpr double kPi = 3.14159265358979323846;
// ln 2 in two parts (the first with trailing zero bits, so n * kLn2Hi is exact).
constexpr double kLn2 = 0.69314718055994530942;
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
// The wavelet is cut where (pi f t)^2 reaches this value (amplitude < 1e-4).
constexpr double kCut = 12.5;
// Bound on the table size for very long wavelets.
constexpr long kMaxTable = 1L << 20;
}  // namespace

double exp_nonpositive(double x) {
    if (x < -700) return 0.0;
    // x = n ln2 + r, |r| <= ln2 / 2; e^r by its series.
    double n = std::floor(x / kLn2 + 0.5);
    double r = (x - n * kLn2Hi) - n * kLn2Lo;
    double term = 1.0, sum = 1.0;
    for (int k = 1; k <= 16; ++k) {
        term *= r / k;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(n));
}

Wavelet::Wavelet(double frequency_hz, double interval_ms) {
    double dt = interval_ms / 1000.0;  // seconds
    double half_s = std::sqrt(kCut) / (kPi * frequency_hz);
    half_ = static_cast<int>(std::ceil(half_s / dt));
    long span = 2L * half_ + 1;
    steps_ = static_cast<int>(std::clamp(kMaxTable / span, 1L, 512L));
    long n = 2L * half_ * steps_ + 1;
    table_.resize(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) {
        double lag = static_cast<double>(i - static_cast<long>(half_) * steps_) / steps_;
        double a = kPi * frequency_hz * lag * dt;
        double a2 = a * a;
        table_[static_cast<size_t>(i)] = (1.0 - 2.0 * a2) * exp_nonpositive(-a2);
    }
}

double Wavelet::at(double lag) const {
    double u = (lag + half_) * steps_;
    if (u < 0) return 0.0;
    auto i = static_cast<size_t>(u);
    if (i + 1 >= table_.size()) return 0.0;
    double f = u - static_cast<double>(i);
    return table_[i] + f * (table_[i + 1] - table_[i]);
}

TraceSynth::TraceSynth(const Survey& survey)
    : survey_(survey),
      wavelet_(survey.params().frequency, survey.params().interval_us / 1000.0),
      sum_(static_cast<size_t>(survey.params().samples)) {
    // Noise is the sum of four uniform 16-bit numbers, centred and scaled to
    // the requested standard deviation.
    double var_one = (65536.0 * 65536.0 - 1.0) / 12.0;
    noise_scale_ = survey.params().noise / std::sqrt(4.0 * var_one);
}

double TraceSynth::peak_position(const Event& e, const TraceTruth& t) const {
    const auto& p = survey_.params();
    double v = survey_.velocity_at(e.t0_ms);
    double moveout = 1000.0 * t.offset / v;  // ms
    double t_ms = std::sqrt(e.t0_ms * e.t0_ms + moveout * moveout);
    return (t_ms - p.delay_ms) * 1000.0 / p.interval_us + t.source_static + t.receiver_static;
}

void TraceSynth::build(const TraceTruth& t, uint64_t trace_index, std::span<int16_t> out) {
    const auto& p = survey_.params();
    const int n = static_cast<int>(out.size());
    if (t.dead) {
        std::fill(out.begin(), out.end(), int16_t{0});
        return;
    }
    std::fill(sum_.begin(), sum_.begin() + n, 0.0);
    const int half = wavelet_.half_length();
    for (const auto& e : p.events) {
        double pos = peak_position(e, t);
        double lo = std::max(0.0, std::ceil(pos - half));
        double hi = std::min(static_cast<double>(n - 1), std::floor(pos + half));
        if (lo > hi) continue;
        for (int k = static_cast<int>(lo); k <= static_cast<int>(hi); ++k)
            sum_[static_cast<size_t>(k)] += e.amplitude * wavelet_.at(k - pos);
    }
    if (p.noise > 0) {
        Xoshiro rng(mix64(p.seed, 0x6e6f697365ULL, trace_index));
        for (int k = 0; k < n; ++k) {
            uint64_t r = rng.next();
            long s = static_cast<long>(r & 0xFFFF) + static_cast<long>((r >> 16) & 0xFFFF) +
                     static_cast<long>((r >> 32) & 0xFFFF) + static_cast<long>(r >> 48);
            sum_[static_cast<size_t>(k)] += noise_scale_ * static_cast<double>(s - 131070);
        }
    }
    // Rounding half away from zero, then clamping to 16 bits; written without
    // branches because the sign of noisy samples is unpredictable.
    for (int k = 0; k < n; ++k) {
        double x = std::min(std::max(sum_[static_cast<size_t>(k)], -40000.0), 40000.0);
        auto v = static_cast<long>(x + std::copysign(0.5, x));
        out[static_cast<size_t>(k)] = static_cast<int16_t>(std::min(std::max(v, -32768L), 32767L));
    }
}

}  // namespace seis::synth
