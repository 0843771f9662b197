/*
 * Runs the computations behind a velocity analysis of one gather: a semblance spectrum over trial
 * velocities, picks taken from it, the gather corrected with those picks, and interval velocities.
 * The functions keep no state between calls: each takes its input by value or const reference and
 * returns a new result, while the numeric kernels come from seis. The spectrum and the picker both
 * build their velocity list from ScanSettings, so both must be given the same settings. Picks pass
 * from step to step as a vector in time order, which add_pick and moveout_panel rely on.
 */
#include "qlook/dsp/velocity_panels.h"

#include <algorithm>
#include <cmath>

#include "common/amplitude.h"
#include "common/convert.h"
#include "common/parallel.h"
#include "dsp/moveout.h"
#include "dsp/scan_moveout.h"
#include "dsp/velocity.h"

namespace qlook {

using seis::word;

std::vector<int> ScanSettings::velocities() const {
    std::vector<int> v;
    // The test on vstep ends the loop at once for a zero or negative step, which would otherwise
    // never reach vmax. 1000 to 5000 by 50 gives 81 velocities; vmax itself appears only if a
    // whole number of steps reaches it.
    for (int x = vmin; x <= vmax && vstep > 0; x += vstep) v.push_back(x);
    return v;
}

std::vector<seis::scan::Semblance> location_spectrum(const std::vector<GatherTrace>& gather,
                                                     int sample_interval_us, int nsamp,
                                                     const ScanSettings& s, unsigned threads,
                                                     const std::atomic<bool>* cancel) {
    const std::vector<int> velocities = s.velocities();
    const float dt = seis::scan::sample_interval_seconds(static_cast<int16_t>(sample_interval_us));
    const double dt_ms = sample_interval_us / 1000.0;
    // Half the window in samples: 20 ms at 2000 us is 20 / 2 / 2 = 5.
    const int half = seis::round32(s.semblance_ms / dt_ms / 2.0);
    const float factor = seis::scan::mute_factor(s.stretch);
    const size_t n = static_cast<size_t>(std::max(nsamp, 0));
    std::vector<const GatherTrace*> live;
    for (const GatherTrace& t : gather)
        if (word(t.header, seis::kTraceId) == seis::kLiveTrace) live.push_back(&t);
    std::vector<seis::scan::SpectrumTrace> traces;
    std::vector<seis::Header> headers;
    // Both lists are filled from the same live traces, so the common factor test below judges
    // exactly the traces that enter the spectrum.
    for (const GatherTrace* t : live) {
        traces.push_back({t->samples, word(t->header, seis::kOffset),
                          word(t->header, seis::kHorizontalMultiplier),
                          seis::kept_factor(t->header)});
        headers.push_back(t->header);
    }
    // Traces of different kept factors are compared by their amplitudes, as
    // kelda's spectrum does.
    std::vector<seis::scan::Semblance> out = seis::scan::velocity_spectrum(
        traces, !seis::common_factor(headers), dt, velocities, static_cast<int>(n), factor, half,
        std::max(1u, threads), cancel);
    return out;
}

std::vector<int16_t> spectrum_samples(const seis::scan::Semblance& s) {
    std::vector<int16_t> out(s.s.size());
    // A semblance of 1 becomes 32767, the largest 16-bit sample; the clamp keeps rounding from
    // wrapping past it.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = seis::clamp16(seis::round32(s.s[i] * seis::scan::kSemblanceScale));
    return out;
}

std::vector<VelocityPick> automatic_picks(const std::vector<seis::scan::Semblance>& spectrum,
                                          const ScanSettings& s, int sample_interval_us,
                                          int pick_window_ms, double min_semblance,
                                          double max_decrease) {
    const double dt_ms = sample_interval_us / 1000.0;
    // 100 ms at 4000 us is 25 samples; a window shorter than half a sample still counts as one.
    const int window = std::max(1, seis::round32(pick_window_ms / dt_ms));
    std::vector<VelocityPick> out;
    for (const auto& p : seis::scan::pick_spectrum(spectrum, s.velocities(), dt_ms, window,
                                                   min_semblance, max_decrease))
        out.push_back({p.time_ms, p.velocity});
    return out;
}

std::vector<std::vector<int16_t>> moveout_panel(const std::vector<GatherTrace>& gather,
                                                const std::vector<VelocityPick>& picks,
                                                int sample_interval_us, int nsamp, float stretch,
                                                unsigned threads) {
    std::vector<std::vector<int16_t>> out;
    // *NMOT's samples per ms, its times in samples and its tables.
    const float spms = 1000.0f / static_cast<float>(sample_interval_us);
    // Pick times become sample numbers: at 2000 us there are 0.5 samples per ms, so 800 ms is
    // sample 400.
    seis::nmo::VelocityFunction f;
    for (const VelocityPick& p : picks) {
        f.t.push_back(seis::trunc16(static_cast<float>(p.time_ms) * spms));
        f.vt.push_back(static_cast<int16_t>(p.velocity));
    }
    seis::nmo::VelocityModel model;
    // Without picks the model stays unprepared; the loop below tests for that before it asks the
    // model for a function.
    if (!picks.empty()) model.prepare({f}, nsamp);
    const std::vector<float> sq = seis::nmo::square_table(nsamp);
    const float aa = seis::nmo::mute_factor(stretch);
    // Sized before the threads start, so each piece writes only to its own traces and the outer
    // vector never moves. A trace shorter than nsamp keeps zeros at its end.
    out.assign(gather.size(), std::vector<int16_t>(static_cast<size_t>(std::max(nsamp, 0)), 0));
    // Every trace on its own: pieces of the gather at once.
    seis::parallel_for(
        gather.size(),
        [&](size_t begin, size_t end) {
            // Working space belongs to one piece of the gather, since threads sharing it would
            // overwrite each other.
            seis::nmo::MoveoutScratch scratch;
            for (size_t k = begin; k < end; ++k) {
                const GatherTrace& t = gather[k];
                std::vector<int16_t>& o = out[k];
                const size_t m = std::min(o.size(), t.samples.size());
                const int16_t multiplier = word(t.header, seis::kHorizontalMultiplier);
                // A zero multiplier is treated like a dead trace: its samples are copied, not
                // corrected.
                if (picks.empty() || word(t.header, seis::kTraceId) == seis::kDeadTrace ||
                    multiplier == 0) {
                    std::copy(t.samples.begin(), t.samples.begin() + static_cast<long>(m),
                              o.begin());
                } else {
                    const float x =
                        seis::nmo::offset_time(word(t.header, seis::kOffset), multiplier, spms);
                    seis::nmo::moveout_trace(t.samples, {o.data(), m}, x, model.at_cdp(0), aa, sq,
                                             scratch);
                }
            }
        },
        std::max(1u, threads));
    return out;
}

std::vector<double> interval_velocities(const std::vector<VelocityPick>& picks) {
    std::vector<double> out;
    for (size_t k = 0; k < picks.size(); ++k) {
        // The first layer starts at time 0 with its own velocity, so Dix gives that velocity back.
        // Picks of 2000 at 1 s and 2500 at 2 s give 2000, then sqrt(2500² x 2 - 2000² x 1), about
        // 2915.
        const double t1 = picks[k].time_ms / 1000.0, v1 = picks[k].velocity;
        const double t0 = k == 0 ? 0.0 : picks[k - 1].time_ms / 1000.0;
        const double v0 = k == 0 ? v1 : picks[k - 1].velocity;
        out.push_back(seis::nmo::dix_interval_velocity(t0, v0, t1, v1));
    }
    return out;
}

std::vector<VelocityPick> add_pick(std::vector<VelocityPick> picks, VelocityPick p) {
    // The search needs picks already in time order and finds the first one not earlier than p.
    // With picks at 500 and 900 ms, 700 goes in before 900, while 900 replaces the old pick.
    auto at = std::lower_bound(picks.begin(), picks.end(), p,
                               [](auto a, auto b) { return a.time_ms < b.time_ms; });
    if (at != picks.end() && at->time_ms == p.time_ms)
        *at = p;
    else
        picks.insert(at, p);
    return picks;
}

std::vector<VelocityPick> delete_nearest(std::vector<VelocityPick> picks, VelocityPick at,
                                         double ms_per_unit, double velocity_per_unit) {
    if (picks.empty()) return picks;
    size_t best = 0;
    double d_best = -1;
    for (size_t k = 0; k < picks.size(); ++k) {
        // Dividing by the axis units makes time and velocity comparable; both units must be
        // nonzero. With 4 ms and 50 per unit, a pick 40 ms off scores 100 and one 100 off in
        // velocity scores 4, so the second is erased.
        const double dt = (picks[k].time_ms - at.time_ms) / ms_per_unit;
        const double dv = (picks[k].velocity - at.velocity) / velocity_per_unit;
        const double d = dt * dt + dv * dv;
        // A negative d_best means nothing is measured yet; on a tie the earlier pick in the list
        // goes.
        if (d_best < 0 || d < d_best) {
            d_best = d;
            best = k;
        }
    }
    picks.erase(picks.begin() + static_cast<long>(best));
    return picks;
}

}  // namespace qlook
