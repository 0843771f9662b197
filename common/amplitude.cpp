/*
 * Stores a trace's factor in two header words and carries it through sums and requantising. A sum
 * stays in the caller's counts while factors agree; at the first different one FactorSum turns it
 * into double amplitudes, once, and stays there until the next start. The finished amplitudes then
 * go through requantise, whose returned factor belongs in the output header.
 */
#include "common/amplitude.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "common/convert.h"

namespace seis {

float kept_factor(const Header& h) {
    const auto lo = static_cast<uint16_t>(word(h, kFactorLow));
    const auto hi = static_cast<uint16_t>(word(h, kFactorHigh));
    if (lo == 0 && hi == 0) return 1.0f;
    // Both halves went through uint16_t because a negative low word would otherwise extend its
    // sign over the high half. 1.5f is 0x3FC00000: low word 0, high word 0x3FC0.
    const auto f =
        std::bit_cast<float>(static_cast<uint32_t>(lo) | (static_cast<uint32_t>(hi) << 16));
    // A word pair that is not a usable factor (written by someone else) is
    // taken as no factor.
    if (!std::isfinite(f) || f <= 0.0f) return 1.0f;
    return f;
}

void set_kept_factor(Header& h, float f) {
    const bool none = f == 1.0f || !std::isfinite(f) || f <= 0.0f;
    const uint32_t u = none ? 0u : std::bit_cast<uint32_t>(f);
    word(h, kFactorLow) = static_cast<int16_t>(static_cast<uint16_t>(u & 0xFFFFu));
    word(h, kFactorHigh) = static_cast<int16_t>(static_cast<uint16_t>(u >> 16));
}

bool reset_kept_factor(Header& h) {
    // An unusable pair reads as 1 too, so it is left unchanged here.
    if (!has_kept_factor(h)) return false;
    set_kept_factor(h, 1.0f);
    return true;
}

std::optional<float> common_factor(std::span<const Header> headers) {
    if (headers.empty()) return 1.0f;
    const float f = kept_factor(headers[0]);
    for (const Header& h : headers.subspan(1))
        if (kept_factor(h) != f) return std::nullopt;
    return f;
}

void FactorSum::start(size_t n) {
    n_ = n;
    any_ = mixed_ = false;
    factor_ = 1.0f;
}

// Call this before adding the trace to counts, or that trace would be converted with the old
// factor. With factors 2, 2, 3 the third call stores 2 * counts and returns false; a later trace
// of factor 2 still gets false.
bool FactorSum::take(float f, std::span<const float> counts) {
    if (mixed_) return false;
    if (!any_) {
        any_ = true;
        factor_ = f;
        return true;
    }
    if (f == factor_) return true;
    // The sum of the traces before, all of factor_, as amplitudes.
    mixed_ = true;
    amplitudes_.assign(n_, 0.0);
    const double g = factor_;
    for (size_t i = 0; i < n_ && i < counts.size(); ++i)
        amplitudes_[i] = g * static_cast<double>(counts[i]);
    return false;
}

// Valid only after take has returned false, since that call sizes amplitudes_ to n_.
void FactorSum::add(std::span<const float> values, float f) {
    const double g = f;
    const size_t n = std::min(n_, values.size());
    for (size_t i = 0; i < n; ++i) amplitudes_[i] += g * static_cast<double>(values[i]);
}

void FactorSum::add(std::span<const int16_t> counts, float f) {
    const double g = f;
    const size_t n = std::min(n_, counts.size());
    for (size_t i = 0; i < n; ++i) amplitudes_[i] += g * static_cast<double>(counts[i]);
}

float requantise(std::span<const double> a, double peak, std::span<int16_t> counts) {
    double top = 0.0;
    for (double v : a) top = std::max(top, std::fabs(v));
    // Also catches an empty trace. Counts beyond a.size() are not touched.
    if (!(top > 0.0)) {
        std::fill_n(counts.begin(), a.size(), int16_t{0});
        return 1.0f;
    }
    // A factor beyond the float's range is limited to it (the counts then
    // fall short of `peak`, or clip).
    const auto f = std::clamp(static_cast<float>(top / peak), std::numeric_limits<float>::min(),
                              std::numeric_limits<float>::max());
    // Divides by the rounded float that is returned, not by top / peak, so counts match the factor
    // the header will keep. With top 60000 and peak 30000, f is 2 and an amplitude of -3 becomes
    // -2.
    const double g = f;
    for (size_t i = 0; i < a.size(); ++i) counts[i] = clamp16(round32(a[i] / g));
    return f;
}

}  // namespace seis
