// The frequency-domain filter of one trace: transform length, corner
// frequencies as spectrum indexes, the gain curve and the filtering itself.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "tremo/filter/complex.h"

enum filtertype { BAND_PASS = 0, BAND_REJECT = 1, LOW_CUT = 2, HIGH_CUT = 3 };

// Transform length for traces of samp samples: 512, 1024, 2048 or 4096;
// 0 when samp is above 4096.
int16_t fft_length(int samp);

// Frequency spacing of a spectrum of n1 elements at spms samples per
// millisecond, and its Nyquist frequency, both in Hz.
struct Spacing {
    float df;
    float f_max;
};
Spacing spectrum_spacing(int n1, float spms);

// Nearest spectrum index of a frequency in Hz.
int16_t frequency_index(int16_t f, float df);

// Multiplies the spectrum cx (n1 elements, mirrored about n1/2) by the gain
// curve of the filter with corner indexes nf (nf[0], nf[1] only for the cuts).
void apply_gain_curve(std::span<complex> cx, filtertype type, const std::array<int16_t, 4>& nf);

// Filters in[0 .. S-1] into out[0 .. S-1], S = in.size() <= cx.size(), with
// cx (a power-of-two length) as the work array.  The output has the input's
// peak absolute amplitude; a trace of zeros is copied.  forward and inverse
// are the rotation factors of the two transforms (cfork_twiddles of cx.size()
// with sign +1 and -1), or empty.
void frequency_filtering(std::span<int16_t> out, std::span<const int16_t> in, std::span<complex> cx,
                         filtertype type, const std::array<int16_t, 4>& f, float df,
                         std::span<const complex> forward = {},
                         std::span<const complex> inverse = {});
