// Normal moveout of one trace, the kernel of tremo's *NMOT.
//
// Output sample k (zero-offset time t0 = k samples) takes the input amplitude
// at the hyperbolic time t = sqrt(t0^2 + (x / v)^2), interpolated linearly
// between input samples.  Samples whose stretch t0 / t falls below the stretch
// ratio are zeroed (stretch mute).  All reals are single precision and every
// conversion to an integer truncates toward zero, so a trace is corrected the
// same way, bit for bit, on every run.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace seis::nmo {

// The stacking velocity of one trace: either one velocity for every sample, or
// the squared velocity at each output sample.
struct NmoVelocity {
    float v = 0.0f;               // the one velocity, used when vel2 is empty
    std::span<const float> vel2;  // squared velocity per output sample
    float vmin = 0.0f;            // velocity at sample 0 (function): bounds the mute
    float vmax2 = 0.0f;           // squared velocity at the last output sample (function)
};

// The mute factor aa for a stretch ratio r: r is held to 0.001..0.99 (a ratio
// that is not a number counts as 0.001), then aa = r / sqrt(1 - r^2), so that
// t0 = aa * x / v is the time at which t0 / t equals r.
float mute_factor(float ratio);

// The offset's travel time at unit velocity, in samples times length unit per
// second: offset word * samples-per-ms * 1000 / multiplier word.  Taken as
// its magnitude: the sign of an offset does not change its moveout.
float offset_time(int16_t offset_word, int16_t multiplier_word, float spms);

// k^2 for every sample k below n.
std::vector<float> square_table(int n);

// Moves out one trace: in holds the input samples (its size is the trace's
// sample count), out receives out.size() output samples; x is offset_time(),
// aa the mute factor, sq the table of k^2 for at least out.size() samples.
// Output samples up to the mute and from the last input time on are 0.  The
// input is never read past its end: the sample after the last one counts as 0.
void moveout_trace(std::span<const int16_t> in, std::span<int16_t> out, float x,
                   const NmoVelocity& vel, float aa, std::span<const float> sq);

// The work space of moveout_trace, kept by its caller from trace to trace:
// the input as reals with two zero samples after it, and the output times.
struct MoveoutScratch {
    std::vector<float> padded;
    std::vector<float> tau;
};
void moveout_trace(std::span<const int16_t> in, std::span<int16_t> out, float x,
                   const NmoVelocity& vel, float aa, std::span<const float> sq,
                   MoveoutScratch& scratch);

}  // namespace seis::nmo
