// Semblance of moved-out traces over a window of samples, and automatic
// picks from a velocity spectrum made of it: the one implementation behind
// kelda's spectrum and picks and qlook's velocity analysis.
//
// Semblance at output sample i for one velocity, over the window of samples
// k = i - h .. i + h (cut at the trace's ends), u_jk the moved-out sample k
// of live trace j (muted samples are 0) and N the number of live traces:
//   S(i) = sum_k (sum_j u_jk)^2 / (N sum_k sum_j u_jk^2),  0 where the
//   denominator is 0.
// Muted traces count in N, so a sample that only a few traces reach never
// looks coherent.
// It lies from 0 to 1; the spectrum's samples are round(S x 32767).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "dsp/scan_moveout.h"

namespace seis::scan {

constexpr double kSemblanceScale = 32767.0;

// Semblance of moved-out traces (all of one length) with half window h, and
// beside it the stack power of the same window, sum_k (sum_j u_jk)^2, and
// the semblance of the traces live at each sample (L_k of them, a trace
// being live where its sample is not 0):
//   sum_k (sum_j u_jk)^2 / sum_k (L_k sum_j u_jk^2),
// 0 where fewer than min_live_traces(N) are live on average over the window.
// The automatic picks judge a time by the traces that reach it, not by all.
struct Semblance {
    std::vector<double> s;
    std::vector<double> power;
    std::vector<double> live_s;  // empty: the picks take s
};
Semblance semblance(const std::vector<std::vector<float>>& traces, int h);

// The same semblance from traces given one at a time, so that they need not
// be held: add each moved-out trace (all of length n) in order, then
// result(h).  Each sample adds its traces in the order given, so the values
// equal semblance() of the same traces.
class SemblanceSums {
  public:
    explicit SemblanceSums(std::size_t n) : sum_(n, 0.0), sq_(n, 0.0), count_(n, 0) {}
    void add(const float* trace);
    // Adds the trace amp moved out through places p (of n output samples):
    // the values apply_moveout gives, its zeros left out (adding 0 changes
    // no sum).
    void add_moved_out(std::span<const int16_t> amp, const MoveoutPlaces& p);
    // add_moved_out in its plain and its wide (AVX2, only where
    // lanes::have_wide()) form, for tests that hold the two equal.
    void add_moved_out_plain_for_test(std::span<const int16_t> amp, const MoveoutPlaces& p);
    void add_moved_out_wide_for_test(std::span<const int16_t> amp, const MoveoutPlaces& p);
    Semblance result(int h) const;

  private:
    // The sums of the plain form from output sample `from` of the places on,
    // and of the wide one; the caller counts the trace.
    void add_moved_out_plain(std::span<const int16_t> amp, const MoveoutPlaces& p, int from);
    void add_moved_out_wide(std::span<const int16_t> amp, const MoveoutPlaces& p);
    std::vector<double> sum_, sq_;
    std::vector<int> count_;
    std::size_t traces_ = 0;
};

// One trace of a gather for a velocity spectrum: its samples (word# 58 of
// them), word# 19, word# 35 and the factor its moved-out samples are
// multiplied by (1: compared by counts).
struct SpectrumTrace {
    std::span<const int16_t> samples;
    int16_t offset = 0;
    int16_t multiplier = 1;
    float factor = 1.0f;
};

// The semblance of the traces at every trial velocity, each trace moved out
// to n samples (moveout_trace with dt and the mute factor) and multiplied by
// its factor when by_amplitude; half window h.  The velocities are shared
// out among `threads` threads; the values never depend on their number.
// Returns early (with the velocities not reached left empty) once *cancel
// is set.  A velocity at which no trace is live gives zeros.
std::vector<Semblance> velocity_spectrum(const std::vector<SpectrumTrace>& traces,
                                         bool by_amplitude, float dt,
                                         const std::vector<int>& velocities, int n,
                                         float mute_factor, int h, unsigned threads,
                                         const std::atomic<bool>* cancel = nullptr);

struct Pick {
    int time_ms = 0;
    int velocity = 0;
    double semblance = 0;  // the coherence the pick was judged by
    double power = 0;      // stack power at the pick
};

// The live traces' semblance at sample i (s when there is none), and the
// number of live traces it needs of N.
double live_semblance(const Semblance& s, std::size_t i);
int min_live_traces(int traces);

// Picks from a spectrum (velocity v of `velocities`, sample i at i x dt_ms),
// judged by the semblance of the traces live at each time, so that picking
// starts at the first time where enough traces are coherent:
//  - the time axis in windows of `window` samples from 0; in each, the
//    largest semblance (not below `min_semblance`) that is a peak in time
//    and across velocity inside the scanned range (a largest value at the
//    first or last velocity lies outside the range and gives no pick); at
//    its velocity the time of the largest stack power on the peak's plateau
//    (the samples of the window next to it whose semblance is at least 0.9
//    of the peak: semblance is flat across an event that moveout has
//    flattened, the power peaks at its centre), and the velocity of the
//    peak at that time, placed between trial velocities by a parabola
//    through the peak and its two neighbours; of two picks less than half a
//    window apart (one event across a window's edge) the one of the larger
//    stack power stays;
//  - then, while picks conflict, the weakest of the conflicting ones (the
//    smaller semblance) goes, the weakest of all such first: two
//    neighbouring picks conflict when the interval velocity (Dix) between
//    them is not real; three when the interval velocity between the last two
//    falls more than `max_decrease` percent below the one between the first
//    two (the first interval: from time 0 at the first pick's velocity).
// Picks at time 0 are dropped.
std::vector<Pick> pick_spectrum(const std::vector<Semblance>& spectrum,
                                const std::vector<int>& velocities, double dt_ms, int window,
                                double min_semblance, double max_decrease);

}  // namespace seis::scan
