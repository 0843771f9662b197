// The samples of a synthetic trace: zero-phase Ricker wavelets on hyperbolic
// arrival times, shifted by the source and receiver statics, plus noise from
// a seeded generator.  Everything is plain IEEE arithmetic (own exponential,
// own random numbers), so the same survey gives the same samples with any
// standard library.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/synth/survey.h"

namespace seis::synth {

// e^x for x <= 0, computed without the library so that its last bit does not
// depend on the platform.
double exp_nonpositive(double x);

// Ricker wavelet of peak frequency f: (1 - 2 (pi f t)^2) exp(-(pi f t)^2),
// tabulated finely in fractions of a sample and read with linear
// interpolation.  Value 1 at lag 0.
class Wavelet {
  public:
    Wavelet(double frequency_hz, double interval_ms);
    // Value at a lag in samples (fractional); 0 beyond the half length.
    double at(double lag) const;
    // Lags beyond this many samples give 0.
    int half_length() const { return half_; }

  private:
    std::vector<double> table_;
    int half_ = 0;   // half length in samples
    int steps_ = 1;  // table entries per sample
};

// Random numbers: splitmix64 (seeding) and xoshiro256+ (the noise stream).
class SplitMix {
  public:
    explicit SplitMix(uint64_t state) : state_(state) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

  private:
    uint64_t state_;
};

class Xoshiro {
  public:
    explicit Xoshiro(uint64_t seed) {
        SplitMix sm(seed);
        for (auto& w : s_) w = sm.next();
    }
    uint64_t next() {
        uint64_t result = s_[0] + s_[3];
        uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = (s_[3] << 45) | (s_[3] >> 19);
        return result;
    }

  private:
    uint64_t s_[4];
};

class TraceSynth {
  public:
    explicit TraceSynth(const Survey& survey);

    // Sample position (fractional, counted from sample 0 at the recording
    // delay) of an event's peak on a trace, statics included.
    double peak_position(const Event& e, const TraceTruth& t) const;

    // The samples of one trace; trace_index (0-based position in the file)
    // keys its noise.  A dead trace is all zeros.
    void build(const TraceTruth& t, uint64_t trace_index, std::span<int16_t> out);

  private:
    const Survey& survey_;
    Wavelet wavelet_;
    std::vector<double> sum_;
    double noise_scale_ = 0;
};

}  // namespace seis::synth
