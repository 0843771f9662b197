// The velocity spectrum of kelda: for each CDP group, the semblance of its
// moveout-corrected traces over time and a range of trial velocities, and
// automatic picks from it written as VELF cards.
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

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/safe_output.h"
#include "common/trace_format.h"
#include "kelda/input.h"
#include "kelda/options.h"
#include "kelda/scan.h"

namespace kelda {

constexpr double kSemblanceScale = 32767.0;
// Pairs on one VELF card (a deck line holds 254 characters).
constexpr size_t kMaxPicks = 20;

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

// "VELF cdp t1 v1 t2 v2 ..." for *NMOT. write_spectrum keeps the
// kMaxPicks strongest picks of a group when it has more.
std::string velf_card(int cdp, const std::vector<Pick>& picks);

// The trial velocities of the options: vmin, vmin + vstep, ... up to vmax.
std::vector<int> spectrum_velocities(const Options& o);

// Computes the spectrum of every group of the scan and writes the spectrum
// file and the VELF cards the options ask for, each under a temporary name.
// They are handed back whole and synced in `results` (spectrum, then cards)
// for the caller to put in place with its other results; without `results`
// they are put in place here.  Returns the error text, empty on success.
std::string write_spectrum(std::FILE* inp, const InputData& d, const ScanParams& p,
                           const Options& o, std::FILE* progress,
                           std::vector<std::unique_ptr<seis::SafeOutput>>* results = nullptr);

}  // namespace kelda
