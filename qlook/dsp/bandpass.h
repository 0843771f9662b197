// The zero-phase band-pass filter with optional 60 Hz notch: its design in
// the frequency domain with a small transform, and its integer application
// to a trace.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qlook {

inline constexpr double kPi = 3.1415926535;
inline constexpr int kMaxTransform = 1024;

// In-place, unnormalised radix-2 complex transform of length n (a power of
// two, at most 1024), with twiddles from a quarter-wave sine table that is
// rebuilt only when n changes.
void fft(std::span<float> re, std::span<float> im, int n);

// The pass band before the transform: re[0..n-1] of 1/n inside the band
// (kL <= i < kH with kL = n*lc/fs, kH = n*hc/fs, mirrored) and 0 outside,
// with the notch bins (50-70 Hz and 115-125 Hz) cleared when notch is 1.
std::vector<float> band_pass_spectrum(int low_cut, int high_cut, int sample_rate, int n, int notch);

// The windowed, truncated impulse response: `re` of length n after the
// transform and the taper, for an operator of `filter_length` taps (made
// odd: 2*(filter_length/2)+1).
std::vector<float> band_pass_impulse(int low_cut, int high_cut, int sample_rate, int n, int notch,
                                     int filter_length);

// Filtering mode: coef[0..L-1] = 128 x the impulse response.
std::vector<float> design_band_pass(int low_cut, int high_cut, int sample_rate, int n, int notch,
                                    int filter_length);

// Response mode: 513 values of the amplitude response scaled to 160 at its
// peak (n = 1024).
std::vector<int16_t> band_pass_response(int low_cut, int high_cut, int sample_rate, int n,
                                        int notch, int filter_length);

// The operator of the first (m+1)/2 taps of `coef`, truncated to integers,
// made once for every trace it filters: apply() filters the samples in
// place, y[j] = (c0 x[j] + sum c_k (x[j-k] + x[j+k])) / 128 truncated toward
// zero and cut to 16 bits, samples outside the trace left out of their pair.
// apply() may run on several threads at once.
class BandPassOperator {
  public:
    BandPassOperator(std::span<const float> coef, int m);

    // The code paths: the same samples out of each.  Plain is the one of
    // every processor (and of taps beyond 16 bits).
    enum class Path { kPlain, kSse2, kAvx2, kAvx512 };
    static bool path_available(Path path);
    static Path widest_path();

    void apply(std::span<int16_t> x) const;
    // With the path named, which must be available.
    void apply(std::span<int16_t> x, Path path) const;

  private:
    std::vector<int32_t> c_;
    std::vector<int16_t> c16_;  // the same taps, when they all fit 16 bits
    bool narrow_ = true;
};

// BandPassOperator(coef, m).apply(x).
void apply_operator(std::span<int16_t> x, std::span<const float> coef, int m);

}  // namespace qlook
