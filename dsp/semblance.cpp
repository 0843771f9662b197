#include "dsp/semblance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/convert.h"
#include "common/parallel.h"
#include "dsp/moveout_lanes.h"
#include "dsp/velocity.h"

namespace seis::scan {

Semblance semblance(const std::vector<std::vector<float>>& traces, int h) {
    if (traces.empty()) return SemblanceSums(0).result(h);
    SemblanceSums sums(traces[0].size());
    for (const auto& t : traces) sums.add(t.data());
    return sums.result(h);
}

void SemblanceSums::add(const float* trace) {
    const size_t n = sum_.size();
    for (size_t k = 0; k < n; ++k) {
        const double u = trace[k];
        sum_[k] += u;
        sq_[k] += u * u;
        count_[k] += u != 0.0 ? 1 : 0;
    }
    ++traces_;
}

void SemblanceSums::add_moved_out(std::span<const int16_t> amp, const MoveoutPlaces& p) {
    if (lanes::have_wide())
        add_moved_out_wide(amp, p);
    else
        add_moved_out_plain(amp, p, 0);
    ++traces_;
}

void SemblanceSums::add_moved_out_plain(std::span<const int16_t> amp, const MoveoutPlaces& p,
                                        int from) {
    const int msam = static_cast<int>(amp.size());
    const int count = p.e - p.m;
    const int32_t* jj = p.j.data();
    const float* fr = p.frac.data();
    double* sum = sum_.data() + p.m;
    double* sq = sq_.data() + p.m;
    int* live = count_.data() + p.m;
    auto add_value = [&](int k, int a0, int a1) {
        const double u = static_cast<float>(a1 - a0) * fr[k] + static_cast<float>(a0);
        sum[k] += u;
        sq[k] += u * u;
        live[k] += u != 0.0 ? 1 : 0;
    };
    int k = from;
    for (; k < count && jj[k] + 1 < msam; ++k)
        add_value(k, amp[static_cast<size_t>(jj[k])], amp[static_cast<size_t>(jj[k] + 1)]);
    for (; k < count; ++k) {
        const int j = jj[k];
        add_value(k, j < msam ? amp[static_cast<size_t>(j)] : 0,
                  j + 1 < msam ? amp[static_cast<size_t>(j + 1)] : 0);
    }
}

// Eight output samples at a time, each lane adding its own sample's value as
// add_value does: the sums in double, the live count where the value is not
// 0.
__attribute__((target("avx2"))) void SemblanceSums::add_moved_out_wide(std::span<const int16_t> amp,
                                                                       const MoveoutPlaces& p) {
    const int msam = static_cast<int>(amp.size());
    const int count = p.e - p.m;
    double* sum = sum_.data() + p.m;
    double* sq = sq_.data() + p.m;
    int* live = count_.data() + p.m;
    const __m256 zero = _mm256_setzero_ps();
    int k = 0;
    __m256 u;
    for (; k + 8 <= count &&
           lanes::moved_out8(amp.data(), msam, p.j.data() + k, p.frac.data() + k, u);
         k += 8) {
        const __m256d lo = _mm256_cvtps_pd(_mm256_castps256_ps128(u));
        const __m256d hi = _mm256_cvtps_pd(_mm256_extractf128_ps(u, 1));
        _mm256_storeu_pd(sum + k, _mm256_add_pd(_mm256_loadu_pd(sum + k), lo));
        _mm256_storeu_pd(sum + k + 4, _mm256_add_pd(_mm256_loadu_pd(sum + k + 4), hi));
        _mm256_storeu_pd(sq + k, _mm256_add_pd(_mm256_loadu_pd(sq + k), _mm256_mul_pd(lo, lo)));
        _mm256_storeu_pd(sq + k + 4,
                         _mm256_add_pd(_mm256_loadu_pd(sq + k + 4), _mm256_mul_pd(hi, hi)));
        // u != 0 (true also where u is not a number): all ones, -1, in a lane.
        const __m256i nonzero = _mm256_castps_si256(_mm256_cmp_ps(u, zero, _CMP_NEQ_UQ));
        __m256i* at = reinterpret_cast<__m256i*>(live + k);
        _mm256_storeu_si256(at, _mm256_sub_epi32(_mm256_loadu_si256(at), nonzero));
    }
    // The upper halves cleared before plain code runs again (a compiler
    // may leave them set across the call below, and every later plain
    // vector instruction would pay for it).
    _mm256_zeroupper();
    add_moved_out_plain(amp, p, k);
}

void SemblanceSums::add_moved_out_plain_for_test(std::span<const int16_t> amp,
                                                 const MoveoutPlaces& p) {
    add_moved_out_plain(amp, p, 0);
    ++traces_;
}

void SemblanceSums::add_moved_out_wide_for_test(std::span<const int16_t> amp,
                                                const MoveoutPlaces& p) {
    add_moved_out_wide(amp, p);
    ++traces_;
}

Semblance SemblanceSums::result(int h) const {
    const size_t n = sum_.size();
    // Prefix sums: of the stack power, of N x the energy, of live x the
    // energy and of the live traces, live being the traces whose sample is
    // not 0 there.
    std::vector<double> num(n + 1, 0.0), den(n + 1, 0.0), den_live(n + 1, 0.0);
    std::vector<int64_t> live(n + 1, 0);
    for (size_t k = 0; k < n; ++k) {
        num[k + 1] = num[k] + sum_[k] * sum_[k];
        den[k + 1] = den[k] + static_cast<double>(traces_) * sq_[k];
        den_live[k + 1] = den_live[k] + count_[k] * sq_[k];
        live[k + 1] = live[k] + count_[k];
    }
    Semblance out;
    out.s.assign(n, 0.0);
    out.power.assign(n, 0.0);
    out.live_s.assign(n, 0.0);
    const int least = min_live_traces(static_cast<int>(traces_));
    for (size_t i = 0; i < n; ++i) {
        const size_t lo = i >= static_cast<size_t>(h) ? i - static_cast<size_t>(h) : 0;
        const size_t hi = std::min(n, i + static_cast<size_t>(h) + 1);
        const double d = den[hi] - den[lo];
        out.power[i] = num[hi] - num[lo];
        out.s[i] = d > 0 ? std::clamp(out.power[i] / d, 0.0, 1.0) : 0.0;
        // Too few live traces on average over the window: not judged.
        const double dl = den_live[hi] - den_live[lo];
        if (live[hi] - live[lo] >= static_cast<int64_t>(least) * static_cast<int64_t>(hi - lo) &&
            dl > 0)
            out.live_s[i] = std::clamp(out.power[i] / dl, 0.0, 1.0);
    }
    return out;
}

std::vector<Semblance> velocity_spectrum(const std::vector<SpectrumTrace>& traces,
                                         bool by_amplitude, float dt,
                                         const std::vector<int>& velocities, int n,
                                         float mute_factor, int h, unsigned threads,
                                         const std::atomic<bool>* cancel) {
    const size_t ns = static_cast<size_t>(std::max(n, 0));
    // One length for every trace lets the traces of one offset share the
    // places of their moveout (-1: lengths differ, each trace on its own).
    int msam = traces.empty() ? 0 : static_cast<int>(traces[0].samples.size());
    for (const SpectrumTrace& t : traces)
        if (static_cast<int>(t.samples.size()) != msam) msam = -1;
    std::vector<Semblance> out(velocities.size());
    seis::parallel_for(
        velocities.size(),
        [&](size_t begin, size_t end) {
            std::vector<float> moved(ns);
            MoveoutCache cache(std::max(msam, 0), static_cast<int>(ns), mute_factor);
            for (size_t v = begin; v < end; ++v) {
                if (cancel && cancel->load()) return;
                // Each trace goes into the sums as it is moved out: the
                // traces are never held moved out all at once.
                SemblanceSums sums(ns);
                for (const SpectrumTrace& t : traces) {
                    const float g = zero_time_moveout(t.offset, t.multiplier, dt, velocities[v]);
                    if (msam >= 0 && !by_amplitude) {
                        sums.add_moved_out(t.samples, cache.places(g));
                        continue;
                    }
                    if (msam >= 0)
                        apply_moveout(t.samples, moved, cache.places(g));
                    else
                        moveout_trace(t.samples, moved, t.offset, t.multiplier, dt, velocities[v],
                                      mute_factor);
                    if (by_amplitude)
                        for (float& u : moved) u *= t.factor;
                    sums.add(moved.data());
                }
                out[v] = traces.empty() ? Semblance{} : sums.result(h);
                if (out[v].s.empty())
                    out[v] = {std::vector<double>(ns, 0.0), std::vector<double>(ns, 0.0), {}};
            }
        },
        std::max(1u, threads));
    return out;
}

int min_live_traces(int traces) {
    return std::min(traces, std::max(4, (traces + 9) / 10));
}

double live_semblance(const Semblance& s, size_t i) {
    return s.live_s.empty() ? s.s[i] : s.live_s[i];
}

namespace {

// The velocity index of the largest live semblance at sample i; -1 when it
// is at the first or last trial velocity (a peak outside the range) or 0.
int peak_velocity(const std::vector<Semblance>& spectrum, size_t i) {
    size_t best = 0;
    double top = -1;
    for (size_t v = 0; v < spectrum.size(); ++v) {
        const double c = live_semblance(spectrum[v], i);
        if (c > top) {
            top = c;
            best = v;
        }
    }
    if (top <= 0 || best == 0 || best + 1 >= spectrum.size()) return -1;
    return static_cast<int>(best);
}

// The velocity of the peak at v between its neighbours: the top of the
// parabola through the three.
int refined_velocity(const std::vector<Semblance>& spectrum, const std::vector<int>& velocities,
                     size_t v, size_t i) {
    const double a = live_semblance(spectrum[v - 1], i), b = live_semblance(spectrum[v], i),
                 c = live_semblance(spectrum[v + 1], i);
    const double curve = a - 2 * b + c;
    double shift = curve < 0 ? 0.5 * (a - c) / curve : 0.0;
    shift = std::clamp(shift, -0.5, 0.5);
    const double step = (velocities[v + 1] - velocities[v - 1]) / 2.0;
    return seis::round32(velocities[v] + shift * step);
}

}  // namespace

std::vector<Pick> pick_spectrum(const std::vector<Semblance>& spectrum,
                                const std::vector<int>& velocities, double dt_ms, int window,
                                double min_semblance, double max_decrease) {
    std::vector<Pick> picks;
    const int n = spectrum.empty() ? 0 : static_cast<int>(spectrum[0].s.size());
    window = std::max(window, 1);
    for (int w0 = 0; w0 < n; w0 += window) {
        const int w1 = std::min(n, w0 + window);
        // The strongest peak of the window inside the velocity range.
        int best_i = -1, best_v = -1;
        double top = 0;
        for (int i = w0; i < w1; ++i) {
            const int v = peak_velocity(spectrum, static_cast<size_t>(i));
            if (v < 0) continue;
            const Semblance& at = spectrum[static_cast<size_t>(v)];
            const double c = live_semblance(at, static_cast<size_t>(i));
            // A peak in time as well, against its neighbours in time at
            // its own and the neighbouring velocities: a largest value on the
            // flank of an event (a ridge that rises towards it) is no event.
            bool peak = true;
            for (int di = -1; di <= 1; di += 2)
                for (int dv = -1; dv <= 1; ++dv)
                    if (i + di >= 0 && i + di < n &&
                        live_semblance(spectrum[static_cast<size_t>(v + dv)],
                                       static_cast<size_t>(i + di)) > c)
                        peak = false;
            if (!peak) continue;
            if (c > top) {
                top = c;
                best_i = i;
                best_v = v;
            }
        }
        if (best_i < 0 || top < min_semblance) continue;
        // The time of the largest stack power on the plateau around the
        // peak at its velocity, then the velocity of the peak at that time,
        // again until they agree.
        int v = best_v;
        for (int round = 0; round < 4; ++round) {
            const Semblance& at = spectrum[static_cast<size_t>(v)];
            const double raw_top = at.s[static_cast<size_t>(best_i)];
            auto on_plateau = [&](int k) { return at.s[static_cast<size_t>(k)] >= 0.9 * raw_top; };
            int lo = best_i, hi = best_i;
            while (lo > w0 && on_plateau(lo - 1)) --lo;
            while (hi + 1 < w1 && on_plateau(hi + 1)) ++hi;
            const int before = best_i;
            for (int k = lo; k <= hi; ++k)
                if (at.power[static_cast<size_t>(k)] > at.power[static_cast<size_t>(best_i)])
                    best_i = k;
            v = peak_velocity(spectrum, static_cast<size_t>(best_i));
            if (v < 0 || best_i == before) break;
        }
        if (best_i == 0 || v < 0) continue;
        const size_t i = static_cast<size_t>(best_i);
        const size_t vv = static_cast<size_t>(v);
        const Pick pick{seis::round32(best_i * dt_ms),
                        refined_velocity(spectrum, velocities, vv, i),
                        live_semblance(spectrum[vv], i), spectrum[vv].power[i]};
        if (pick.semblance < min_semblance) continue;
        // One event across a window's edge gives one pick: at its centre,
        // where the stack power is largest.
        if (!picks.empty() && pick.time_ms - picks.back().time_ms < window * dt_ms / 2) {
            if (pick.power > picks.back().power) picks.back() = pick;
            continue;
        }
        picks.push_back(pick);
    }
    // Of two conflicting neighbours the weaker goes, the weakest of all such
    // first, until no two conflict.
    const double keep = 1.0 - max_decrease / 100.0;
    for (;;) {
        int drop = -1;
        double vint_before = 0;
        for (size_t k = 0; k < picks.size(); ++k) {
            const double t1 = picks[k].time_ms / 1000.0, v1 = picks[k].velocity;
            const double t0 = k == 0 ? 0.0 : picks[k - 1].time_ms / 1000.0;
            const double v0 = k == 0 ? v1 : picks[k - 1].velocity;
            const double vint = seis::nmo::dix_interval_velocity(t0, v0, t1, v1);
            const bool conflict = k > 0 && (vint <= 0 || vint < vint_before * keep);
            if (conflict) {
                // A fall involves the interval above too, so the pick at its
                // top as well.
                size_t weaker = picks[k].semblance < picks[k - 1].semblance ? k : k - 1;
                if (vint > 0 && k >= 2 && picks[k - 2].semblance < picks[weaker].semblance)
                    weaker = k - 2;
                if (drop < 0 ||
                    picks[weaker].semblance < picks[static_cast<size_t>(drop)].semblance)
                    drop = static_cast<int>(weaker);
            }
            vint_before = vint;
        }
        if (drop < 0) break;
        picks.erase(picks.begin() + drop);
    }
    return picks;
}

}  // namespace seis::scan
