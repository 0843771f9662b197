// Real amplitudes to 16-bit samples and back.
//
// An import turns each trace's real samples x into counts c = round(x * s),
// rounding half away from zero and clipping to the 16-bit range.  The scale s is
// chosen per trace (the trace's peak lands on kPeakLevel counts), once for
// the whole import (the survey's peak lands on kPeakLevel: true relative
// amplitudes), or given.  The trace's factor f = 1 / s, as a float, is kept
// in header words 118 and 119 (common/amplitude.h: the rule every program
// keeps for it); export gives back x' = c * f.  Words 118 and 119 both 0
// mean no kept factor (f = 1): a factor is never 0.
//
// Quantisation bound: an unclipped sample comes back within half a count,
// |x - x'| <= f / 2 (plus the float rounding of f and of x'), which for the
// per-trace scale is the trace's peak / 60000.
#pragma once

#include <cstdint>
#include <span>

#include "common/amplitude.h"
#include "common/trace_format.h"

namespace seisconv {

constexpr double kPeakLevel = seis::kRequantisePeak;

// The kept factor of a trace (1 when none is kept) and its writing.
using seis::kept_factor;
using seis::set_kept_factor;

// Scale for a peak: kPeakLevel / peak, or 1 for a trace of zeros.
double scale_for_peak(double peak);

struct QuantiseCount {
    int64_t clipped = 0;  // samples beyond the 16-bit range, set to 32767 or -32768
    int64_t zeroed = 0;   // samples other than 0 that became 0
};

// counts[i] = x[i] * scale rounded half away from zero and clipped; the
// counts of clipped and zeroed samples are added to n.
void quantise(std::span<const double> x, double scale, std::span<int16_t> counts, QuantiseCount& n);

// Peak magnitude of the samples.
double peak_of(std::span<const double> x);

}  // namespace seisconv
