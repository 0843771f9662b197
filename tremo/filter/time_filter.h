// The time-domain filter: a symmetric FIR operator designed by frequency
// sampling (an ideal box spectrum of pass or reject bands, optionally with
// the 50-70 Hz and 115-125 Hz notches, transformed to time, cut to the
// requested length and tapered with a cosine window), and its convolution
// with one trace.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

// Design length (a power of two, 128 to 4096) for traces of samp samples.
int16_t opt_size_for(int samp);

// sint[i] = sin(2 pi i / n) for i = 0 to n/4 (n/4 + 2 entries).
std::vector<float> setup_sine(int n);

// Sets the bins of low to high Hz (at smpl_rate samples per second) and their
// mirrors of rey (n + 1 entries) to value.  Returns the last bin when it lies
// above n/2, leaving rey unchanged; otherwise -1.
int band_frequency(std::span<float> rey, int n, int smpl_rate, int low, int high, float value);

// In-place, unscaled forward transform of n points,
// X[k] = sum x[j] e^(-2 pi i k j / n), with the sine table of setup_sine(n).
void fft(std::span<float> rey, std::span<float> imy, std::span<const float> sint);

struct TimeFilterDesign {
    int filter_type = 1;                     // 1 band pass, 2 band reject
    std::vector<std::pair<int, int>> bands;  // low and high edges in Hz
    bool notch = true;
    int filter_length = 31;
    int smpl_rate = 0;  // samples per second
    int n = 128;        // design length, opt_size_for(samp)
};

// Designs the operator: hhpk[j] for j = 0 to L - 1, L the filter length made
// odd (hhpk needs filter_length + 1 entries).  Returns -1, or the bin of a
// band reaching above the Nyquist bin (nothing designed then).
int filt_coeff(const TimeFilterDesign& d, std::span<float> hhpk);

// Work space of the convolution, reused from trace to trace: the trace in
// single precision between the operator's reach of zeros, and the unscaled
// output.
struct ConvolutionWork {
    std::vector<float> x, y;
};

// The code paths of the convolution: the same bytes out of each.
enum class ConvolutionPath { kPlain, kAvx2, kAvx512 };

// Whether this processor runs the path.
bool convolution_path_available(ConvolutionPath path);

// Convolves in with the symmetric operator h[0] to h[m-1] (m >= 1) of a
// design of n points into out (same size as in, or in itself: the trace is
// read whole before any sample is written); the output has the input's peak
// absolute amplitude (zeros stay zeros).  The first form takes the
// widest path the processor runs; the second the one named, which must be
// available.
void convolution(std::span<int16_t> out, std::span<const int16_t> in, std::span<const float> h,
                 int n, ConvolutionWork& w);
void convolution(std::span<int16_t> out, std::span<const int16_t> in, std::span<const float> h,
                 int n, ConvolutionWork& w, ConvolutionPath path);
