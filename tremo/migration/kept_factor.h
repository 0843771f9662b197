// The kept amplitude factor of a trace (words 118 and 119: the bits of a
// float, word 118 the low half; both 0: none, factor 1), read and written by
// *MIGR, which works in amplitudes and requantises every output trace.
// A local helper of the migration until the common one takes its place.
#pragma once

#include <cstdint>
#include <span>

#include "common/trace_format.h"

namespace migr_amplitude {

constexpr int kFactorLowWord = 118;
constexpr int kFactorHighWord = 119;
// Peak count of a requantised trace.
constexpr float kPeakCount = 30000.0f;

// The factor of a header: 1 when none is kept.
float kept_factor(const seis::Header& h);
void set_kept_factor(seis::Header& h, float factor);
// No factor kept (words 118 and 119 both 0).
void clear_kept_factor(seis::Header& h);

// Counts for the amplitudes x: count = x / f rounded half away from zero,
// f = peak / kPeakCount as a float; returns f, or 0 for a trace of zeros
// (then every count is 0 and no factor is to be kept).
float requantise(std::span<const float> x, std::span<int16_t> counts);

}  // namespace migr_amplitude
