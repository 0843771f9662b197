// The computations of the velocity analysis on one location (a supergather
// of CDP gathers): its semblance spectrum, as kelda's --spectrum makes it,
// the gather after moveout with the location's picks, as *NMOT corrects it
// with those picks on a VELF card, and the interval velocities between the
// picks.  The kernels are the shared ones of dsp/.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "common/parallel.h"
#include "common/trace_format.h"
#include "dsp/semblance.h"

namespace qlook {

// One trace of the supergather: its header and samples (word# 58 of them).
struct GatherTrace {
    seis::Header header{};
    std::vector<int16_t> samples;
};

// A pick: zero-offset time in ms and stacking velocity.
struct VelocityPick {
    int time_ms = 0;
    int velocity = 0;
    bool operator==(const VelocityPick&) const = default;
};

// The scan: trial velocities vmin, vmin + vstep, ... up to vmax; the
// semblance window in ms; the stretch ratio of the mute.
struct ScanSettings {
    int vmin = 1000, vmax = 5000, vstep = 50;
    int semblance_ms = 20;
    float stretch = 0.5f;
    std::vector<int> velocities() const;
};

// The semblance of the live traces of the supergather for every trial
// velocity over nsamp output samples; sample_interval_us is word# 59.  The
// same numbers as kelda's spectrum for the same traces and settings, for
// any count of threads (the velocities are shared out among them).  A
// `cancel` that turns true stops the work early (the result is then
// incomplete and not to be used).
std::vector<seis::scan::Semblance> location_spectrum(const std::vector<GatherTrace>& gather,
                                                     int sample_interval_us, int nsamp,
                                                     const ScanSettings& s,
                                                     unsigned threads = seis::thread_count(),
                                                     const std::atomic<bool>* cancel = nullptr);

// A spectrum's samples as kelda's spectrum file holds them: round(S x 32767).
std::vector<int16_t> spectrum_samples(const seis::scan::Semblance& s);

// The automatic picks of the location (the picks of kelda --picks).
std::vector<VelocityPick> automatic_picks(const std::vector<seis::scan::Semblance>& spectrum,
                                          const ScanSettings& s, int sample_interval_us,
                                          int pick_window_ms = 100, double min_semblance = 0.3,
                                          double max_decrease = 10.0);

// The gather after moveout with the picks (times increasing) as one velocity
// function, as *NMOT with that function and the stretch ratio corrects it:
// the first nsamp samples of each trace; dead traces are copied.  No picks:
// the traces as recorded.  The same samples for any count of threads.
std::vector<std::vector<int16_t>> moveout_panel(const std::vector<GatherTrace>& gather,
                                                const std::vector<VelocityPick>& picks,
                                                int sample_interval_us, int nsamp, float stretch,
                                                unsigned threads = seis::thread_count());

// The interval velocity (Dix) above each pick: from time 0 at the first
// pick's velocity, then between neighbours; 0 when not real.
std::vector<double> interval_velocities(const std::vector<VelocityPick>& picks);

// The picks with one added at (time, velocity): in time order, replacing a
// pick at the same time.
std::vector<VelocityPick> add_pick(std::vector<VelocityPick> picks, VelocityPick p);

// The picks less the one nearest (time, velocity), distance measured in
// samples of the spectrum's axes (ms per time unit, vstep per velocity unit).
std::vector<VelocityPick> delete_nearest(std::vector<VelocityPick> picks, VelocityPick at,
                                         double ms_per_unit, double velocity_per_unit);

}  // namespace qlook
