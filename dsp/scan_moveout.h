// Normal moveout of one trace for one trial velocity, with its stretch mute:
// the kernel of kelda's scans and spectrum and of qlook's velocity analysis.
//
// The kernel works on plain spans so it can be called on its own: the input
// samples of one trace (word# 58 of them) in, the real values of the n
// output samples out.  All reals are single precision and every conversion
// to an integer truncates toward zero, as in the rest of the system.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace seis::scan {

// Limits of the allowable sample stretch ratio.
constexpr float kMinStretchRatio = 0.01f;
constexpr float kMaxStretchRatio = 0.99f;

// The stretch ratio limited to 0.01 .. 0.99 (a value that is not a number
// becomes 0.01).
float limit_stretch_ratio(float ratio);

// Mute factor r / sqrt(1 - r^2) of the limited ratio r: at zero-offset time
// t0 = factor * (x / v) the ratio t0 / t of the hyperbola equals r.
float mute_factor(float ratio);

// Sample interval of word# 59 (microseconds) in seconds.
float sample_interval_seconds(int16_t microseconds);

// Moveout of one trace.  offset and multiplier are word# 19 and word# 35
// (multiplier not 0), dt the sample interval in seconds (> 0), velocity the
// trial velocity (> 0), factor the mute factor.  With g the offset's moveout
// at zero time in samples, output sample i (m <= i < e) takes the input
// interpolated linearly at tau = sqrt(i^2 + g^2); samples before the mute m
// = (int)(factor * g) and from e = (int)sqrt(msam^2 - g^2) on are 0.  The
// input is taken as 0 past its last sample, so the array is never overrun.
void moveout_trace(std::span<const int16_t> amp, std::span<float> out, int16_t offset,
                   int16_t multiplier, float dt, int velocity, float factor);

// The moveout of one trace worked out once for its zero-time moveout g:
// the mute m, the end e and, for every output sample i from m to e - 1, the
// input sample j = (int)tau and the fraction tau - j, with tau as
// moveout_trace computes it.  Traces of the same offset and velocity share
// one, so the square roots leave the sample loop.
struct MoveoutPlaces {
    int m = 0, e = 0;
    std::vector<int32_t> j;   // j[i - m]
    std::vector<float> frac;  // frac[i - m]
};

// g as moveout_trace computes it from word# 19, word# 35, dt and velocity.
float zero_time_moveout(int16_t offset, int16_t multiplier, float dt, int velocity);

// The places for g, for msam input and n output samples and the mute factor.
MoveoutPlaces moveout_places(float g, int msam, int n, float factor);

// The moveout of one trace through its places: the same values as
// moveout_trace for the trace's g.
void apply_moveout(std::span<const int16_t> amp, std::span<float> out, const MoveoutPlaces& p);

// The sample loops in two forms that give the same bits: plain, and eight
// samples at a time with AVX2.  The functions above and SemblanceSums take
// the wide form when the processor has AVX2; tests hold the two equal.
namespace lanes {
bool have_wide();
void apply_moveout_plain(std::span<const int16_t> amp, std::span<float> out,
                         const MoveoutPlaces& p);
// Only where have_wide().
void apply_moveout_wide(std::span<const int16_t> amp, std::span<float> out, const MoveoutPlaces& p);
// The places of p (m, e and the arrays' sizes set) for g^2 = g2: plain from
// output sample `from` on, and wide.
void places_plain(MoveoutPlaces& p, float g2, int from);
void places_wide(MoveoutPlaces& p, float g2);
void truncate_samples_plain(std::span<const float> values, std::span<int16_t> out);
void truncate_samples_wide(std::span<const float> values, std::span<int16_t> out);
}  // namespace lanes

// The places of every g met in a scan of fixed msam, n and mute factor,
// kept up to a bound on their memory (beyond it they are worked out for each
// trace again).  find and keep let a batch of traces work out the places it
// lacks at once, on several threads, and hold them while it is moved out.
class MoveoutCache {
  public:
    MoveoutCache(int msam, int n, float factor) : msam_(msam), n_(n), factor_(factor) {}
    // The places for g, worked out now when not kept; valid until the next
    // call.
    const MoveoutPlaces& places(float g);
    // The places kept for g; null when there are none.
    std::shared_ptr<const MoveoutPlaces> find(float g) const;
    // The places for g as moveout_places works them out for this scan.
    MoveoutPlaces work_out(float g) const { return moveout_places(g, msam_, n_, factor_); }
    // Keeps p as the places for g while the bound allows; returns them, kept
    // or not.
    std::shared_ptr<const MoveoutPlaces> keep(float g, MoveoutPlaces p);

  private:
    int msam_, n_;
    float factor_;
    std::map<uint32_t, std::shared_ptr<const MoveoutPlaces>> kept_;  // by the bits of g
    std::shared_ptr<const MoveoutPlaces> spare_;
    size_t bytes_ = 0;
};

// Output samples of real values: truncated toward zero into 16-bit words
// (values outside the 16-bit range are limited to it).
void truncate_samples(std::span<const float> values, std::span<int16_t> out);

}  // namespace seis::scan
