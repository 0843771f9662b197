// The frequency-domain filter of one trace: transform length, corner
// frequencies as spectrum indexes, the gain curve and the filtering itself.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tremo/filter/cfork.h"
#include "tremo/filter/complex.h"
#include "tremo/filter/freq_filter_wide.h"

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

// The filter of one transform length, type and set of corner frequencies
// (in Hz, spectrum spacing df), made once for a run of traces.  filter()
// filters in[0 .. S-1] into out[0 .. S-1], S = in.size() <= n1, the trace
// padded with zeros to n1 samples.  The output has the input's peak absolute
// amplitude; a trace of zeros is copied.  The result is that of the
// transform, the gain curve multiplied in factor by factor, the inverse
// transform, all in single precision in the order stated in cfork.h and
// above; the object keeps its work arrays, so one object serves one thread.
// The filter runs eight elements at a time (freq_filter_wide.h) where the
// processor can and n1 is at least 64, unless the plain path is asked for;
// both give the same bits.
enum class FilterPath { automatic, plain };
class FrequencyFilter {
  public:
    FrequencyFilter(int n1, filtertype type, const std::array<int16_t, 4>& f, float df,
                    FilterPath path = FilterPath::automatic);
    void filter(std::span<int16_t> out, std::span<const int16_t> in);
    // Whether filter() takes the wide path.
    bool wide() const { return !wide_.rows.empty(); }

  private:
    SplitTransform forward_, inverse_;
    std::vector<float> g1_, g2_;  // the gain curve: factors applied one after the other
    std::vector<float> ar_, ai_, br_, bi_;
    WideFilterTables wide_;  // empty on the plain path
    std::vector<float> x_;   // the wide path's scaled trace
};

// One trace through a FrequencyFilter made for it.
void frequency_filtering(std::span<int16_t> out, std::span<const int16_t> in, size_t n1,
                         filtertype type, const std::array<int16_t, 4>& f, float df);
