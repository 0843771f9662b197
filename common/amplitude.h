// True amplitudes: a sample's amplitude is its count times its trace's kept
// factor.
//
// Header words 118 and 119 keep the factor f as the 32 bits of an IEEE
// single-precision float, word# 118 the low 16 bits and word# 119 the high
// 16 (each word least significant byte first, as every word of the file).
// Both words 0 mean that no factor is kept ("none"): f = 1.  A pair that is
// not a finite positive float counts as none too.  None means that the
// counts are all that is known of the amplitudes: data that never had a
// physical level, or whose level an operation has made relative.
//
// Every operation keeps the rule true:
// - an operation that only scales a trace or moves its samples (filters that
//   keep its peak, mutes, kills, polarity, moveout, statics) keeps the
//   factor;
// - an operation that sets a relative level (AGC, deconvolution) resets it
//   to none (reset_kept_factor);
// - an operation that combines traces (stacks, pilots, velocity panels,
//   migration) adds amplitudes, not counts, and requantises its output with
//   a new factor per output trace.  When every input has the same factor (or
//   none), it adds counts exactly as it always did, so its output counts are
//   unchanged, and its output's factor says what those counts mean; inputs
//   that all have none give an output with none.
//
// FactorSum does the bookkeeping of such a sum, trace by trace, beside the
// caller's own sum of counts; common_factor answers the same question for
// traces held at once; requantise turns the amplitudes of one output trace
// into counts and its factor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/trace_format.h"

namespace seis {

// The peak in counts of a requantised trace unless an operation keeps its
// own level (*STAK keeps 5000): the level of seisconv's per-trace import.
constexpr double kRequantisePeak = 30000.0;

// The kept factor of a trace: 1 when none is kept.
float kept_factor(const Header& h);
// Whether the trace keeps a factor other than 1.
inline bool has_kept_factor(const Header& h) {
    return kept_factor(h) != 1.0f;
}
// Keeps f in words 118 and 119; f = 1 (or a value that is not a finite
// positive number) writes none, both words 0.
void set_kept_factor(Header& h, float f);
// Resets the factor to none.  Words that already read as none are left as
// they are, so that a trace without a factor comes out byte for byte as it
// went in.  True when a factor was reset.
bool reset_kept_factor(Header& h);

// The factor the headers share: 1 for none or for no header at all; empty
// when two of them differ.
std::optional<float> common_factor(std::span<const Header> headers);

// The sum of traces of n samples that may keep different factors, one
// trace after the other.  The caller keeps summing counts in its own
// accumulator as long as every trace has had the same factor; at the first
// trace of another factor this object takes over the sum as amplitudes, in
// double precision, and the caller adds every later trace with add():
//
//     sum.start(n);
//     for each trace t:
//         if (sum.take(kept_factor(t.header), counts))  counts += t's samples;
//         else                                           sum.add(t's samples, factor);
//     sum.mixed() ? the amplitudes sum.amplitudes()
//                 : the counts, which mean counts x sum.factor()
//
// The traces are added in their order, each sample on its own, so the sum
// does not depend on threads.
class FactorSum {
  public:
    // Begins a new, empty sum of traces of n samples.
    void start(size_t n);
    // The factor f of the next trace.  True while it and every trace
    // before have one factor: the caller adds the trace's counts to its own
    // sum.  False once two factors have been met: the sum is in
    // amplitudes() (the caller's sum so far, `counts`, the sum of the
    // traces before this one, taken over times their factor), and the
    // caller adds the trace with add().
    bool take(float f, std::span<const float> counts);
    // amplitudes()[i] += f * values[i].
    void add(std::span<const float> values, float f);
    void add(std::span<const int16_t> counts, float f);

    bool mixed() const { return mixed_; }
    // The factor of every trace taken, while not mixed (1 for none or
    // before the first trace).
    float factor() const { return factor_; }
    std::span<double> amplitudes() { return amplitudes_; }
    std::span<const double> amplitudes() const { return amplitudes_; }

  private:
    size_t n_ = 0;
    bool any_ = false, mixed_ = false;
    float factor_ = 1.0f;
    std::vector<double> amplitudes_;
};

// The counts and the factor of one output trace of amplitudes a: the factor
// f = P / peak as a float (P the largest |a[i]|) and counts[i] = a[i] / f
// rounded half away from zero, so that the largest lands on `peak` counts
// and every count times f is within f / 2 of its amplitude.  A trace of
// zeros gets counts 0 and factor 1 (none).  peak is at most 32767; counts
// has at least a.size() words.  Returns f.
float requantise(std::span<const double> a, double peak, std::span<int16_t> counts);

}  // namespace seis
