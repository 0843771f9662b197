#include "dsp/semblance.h"

#include <algorithm>
#include <cmath>

#include "common/convert.h"

namespace seis::scan {

Semblance semblance(const std::vector<std::vector<float>>& traces, int h) {
    const size_t n = traces.empty() ? 0 : traces[0].size();
    std::vector<double> num(n + 1, 0.0), den(n + 1, 0.0);  // prefix sums
    for (size_t k = 0; k < n; ++k) {
        double sum = 0, sq = 0;
        for (const auto& t : traces) {
            const double u = t[k];
            sum += u;
            sq += u * u;
        }
        num[k + 1] = num[k] + sum * sum;
        den[k + 1] = den[k] + static_cast<double>(traces.size()) * sq;
    }
    Semblance out;
    out.s.assign(n, 0.0);
    out.power.assign(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        const size_t lo = i >= static_cast<size_t>(h) ? i - static_cast<size_t>(h) : 0;
        const size_t hi = std::min(n, i + static_cast<size_t>(h) + 1);
        const double d = den[hi] - den[lo];
        out.power[i] = num[hi] - num[lo];
        out.s[i] = d > 0 ? std::clamp(out.power[i] / d, 0.0, 1.0) : 0.0;
    }
    return out;
}

std::vector<Pick> pick_spectrum(const std::vector<Semblance>& spectrum,
                                const std::vector<int>& velocities, double dt_ms, int window,
                                double min_semblance, double max_decrease) {
    std::vector<Pick> candidates;
    const int n = spectrum.empty() ? 0 : static_cast<int>(spectrum[0].s.size());
    window = std::max(window, 1);
    for (int w0 = 0; w0 < n; w0 += window) {
        const int w1 = std::min(n, w0 + window);
        int best_i = -1;
        size_t best_v = 0;
        for (size_t v = 0; v < spectrum.size(); ++v)
            for (int i = w0; i < w1; ++i)
                if (best_i < 0 || spectrum[v].s[static_cast<size_t>(i)] >
                                      spectrum[best_v].s[static_cast<size_t>(best_i)]) {
                    best_i = i;
                    best_v = v;
                }
        if (best_i < 0) continue;
        const Semblance& at = spectrum[best_v];
        const double top = at.s[static_cast<size_t>(best_i)];
        if (top < min_semblance || top <= 0) continue;
        for (int i = w0; i < w1; ++i)
            if (at.s[static_cast<size_t>(i)] >= 0.9 * top &&
                at.power[static_cast<size_t>(i)] > at.power[static_cast<size_t>(best_i)])
                best_i = i;
        if (best_i == 0) continue;
        // The velocity that fits best at that time.
        for (size_t v = 0; v < spectrum.size(); ++v)
            if (spectrum[v].s[static_cast<size_t>(best_i)] >
                spectrum[best_v].s[static_cast<size_t>(best_i)])
                best_v = v;
        const size_t i = static_cast<size_t>(best_i);
        const Pick pick{seis::round32(best_i * dt_ms), velocities[best_v], spectrum[best_v].s[i],
                        spectrum[best_v].power[i]};
        // One event across a window's edge gives one pick: at its centre,
        // where the stack power is largest.
        if (!candidates.empty() && pick.time_ms - candidates.back().time_ms < window * dt_ms / 2) {
            if (pick.power > candidates.back().power) candidates.back() = pick;
            continue;
        }
        candidates.push_back(pick);
    }
    std::vector<Pick> kept;
    double t_prev = 0, v_prev = 0, vint_prev = 0;
    for (const Pick& p : candidates) {
        const double t = p.time_ms / 1000.0, v = p.velocity;
        if (t <= t_prev) continue;
        const double vint2 = (v * v * t - v_prev * v_prev * t_prev) / (t - t_prev);
        if (!(vint2 > 0)) continue;
        const double vint = std::sqrt(vint2);
        if (!kept.empty() && vint < vint_prev * (1.0 - max_decrease / 100.0)) continue;
        kept.push_back(p);
        t_prev = t;
        v_prev = v;
        vint_prev = vint;
    }
    return kept;
}

}  // namespace seis::scan
