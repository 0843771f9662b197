// Single-channel Wiener predictive deconvolution of one trace: the
// autocorrelation of a time window, white noise, the prediction distance,
// the Levinson solution of the Toeplitz normal equations and the
// prediction-error filter. All reals are single precision. qlook and
// tremo's *DCON both run this one kernel, so a trace comes out the same
// from either.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace seis {

// Limits of qlook's working arrays (tremo takes any trace length).
inline constexpr int kDeconMaxSamples = 1024;  // samples per trace
inline constexpr int kDeconMaxWindow = 1024;   // samples in the window
inline constexpr int kDeconMaxLength = 200;    // prediction filter taps

// R[j] = sum over i = ws .. ws+w-1 of x[i] * x[i+j], for j = from .. to-1,
// written into r[j]; samples outside the trace count as 0. No division by
// the number of terms.
void autocorrelation(std::span<const int16_t> x, int ws, int w, int from, int to,
                     std::span<float> r);

// The prediction distance for `mode` from the lags r[1 .. lags-1]: 0 the
// second zero crossing (first negative lag, then the first non-negative lag
// after it), 2 the first negative lag plus 1, any other value the distance
// itself. -1 when the crossing is not found within the lags.
int prediction_distance(std::span<const float> r, int lags, int mode);

// Solves sum_{j<L} r[|i-j|] a[j] = g[i], i = 0 .. L-1, by the Levinson
// recursion. False (a undefined) when r[0] or an error power on the way is
// 0, or the solution is not finite.
bool levinson(int length, std::span<float> a, std::span<const float> r, std::span<const float> g);

// t[i] = sum_{j<L} r[|i-j|] a[j], i = 0 .. L-1: the normal equations'
// left side for the filter found.
std::vector<float> toeplitz_product(int length, std::span<const float> a, std::span<const float> r);

// Prediction-error filter: y[n] = x[n] - sum_{k<L, k<=n-alpha} a[k] x[n-alpha-k]
// for n >= alpha; y[n] = x[n] before alpha.
std::vector<float> prediction_error(std::span<const int16_t> x, std::span<const float> a,
                                    int length, int alpha);

// What became of one trace.
enum class DeconStatus {
    kDone,
    kDeadWindow,  // R[0] is 0: nothing to design from
    kNoCrossing,  // the zero crossing asked for is not within the window's lags
    kSingular,    // the normal equations have no usable solution
};

struct DeconTrace {
    DeconStatus status = DeconStatus::kDeadWindow;
    int alpha = 0;         // prediction distance found
    std::vector<float> r;  // autocorrelation after white noise (scaled when asked)
    std::vector<float> a;  // the prediction filter
};

struct DeconDesign {
    int ws = 0;            // window start, samples
    int w = 0;             // window length, samples
    int length = 0;        // filter length L
    double white = 0.0;    // white noise: R[0] times (white + 1)
    int mode = 0;          // prediction-distance code
    bool scale = false;    // scale R to 256 at lag 0 (the step displays do)
    bool all_lags = true;  // R for every lag of the window (the step displays
                           // draw them); false computes only the lags the
                           // design reaches, with the same sums, so the
                           // filter and the output are the same
};

// Deconvolves x in place (any length): samples from alpha on receive the prediction
// error truncated toward zero (held to the 16-bit range); samples before
// alpha are kept. A trace that cannot be deconvolved is left as it is.
DeconTrace decon_trace(std::span<int16_t> x, const DeconDesign& d);

}  // namespace seis
