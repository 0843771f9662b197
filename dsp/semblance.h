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

#include <vector>

namespace seis::scan {

constexpr double kSemblanceScale = 32767.0;

// Semblance of moved-out traces (all of one length) with half window h, and
// beside it the stack power of the same window, sum_k (sum_j u_jk)^2.
struct Semblance {
    std::vector<double> s;
    std::vector<double> power;
};
Semblance semblance(const std::vector<std::vector<float>>& traces, int h);

struct Pick {
    int time_ms = 0;
    int velocity = 0;
    double semblance = 0;
    double power = 0;  // stack power at the pick
};

// Picks from a spectrum (velocity v of `velocities`, sample i at i x dt_ms):
// the time axis in windows of `window` samples from 0; in each, the
// velocity of the largest semblance (when not below `min_semblance`), and
// at that velocity the time of the largest stack power among the window's
// samples whose semblance is at least 0.9 of that largest one (semblance is
// flat across an event that moveout has flattened; the power peaks at its
// centre), and the velocity of the largest semblance at that time; of two
// picks less than half a window apart (one event across a window's edge)
// the one of the larger stack power stays. Then, in time order, a pick is kept only
// when the interval velocity from the pick kept before it (Dix) is real and
// falls no more than `max_decrease` percent below the interval velocity
// before (the first interval: from time 0 at the first pick's velocity).
// Picks at time 0 are dropped.
std::vector<Pick> pick_spectrum(const std::vector<Semblance>& spectrum,
                                const std::vector<int>& velocities, double dt_ms, int window,
                                double min_semblance, double max_decrease);

}  // namespace seis::scan
