// kelda's moveout per trace against its earlier form, in the scan's order
// (every velocity of a group, then the next group) on the same traces in the
// same run, best of several rounds: 20 trial velocities over 100 CDPs of 48
// traces of 1,000 samples at 2 ms, each trace moved out and truncated to 16
// bits.  The earlier form takes a square root and a checked sample per
// output sample; the new one works out the places of each offset and
// velocity once.  Prints the time per trace and the ratio.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/convert.h"
#include "dsp/scan_moveout.h"

namespace {

void old_moveout(std::span<const int16_t> amp, std::span<float> out, int16_t offset,
                 int16_t multiplier, float dt, int velocity, float factor) {
    const int msam = static_cast<int>(amp.size());
    const int n = static_cast<int>(out.size());
    const float g = std::fabs(static_cast<float>(offset) / static_cast<float>(multiplier)) / dt /
                    static_cast<float>(velocity);
    const float g2 = g * g;
    int m = std::clamp(seis::trunc32(factor * g), 0, n);
    const float radicand = static_cast<float>(static_cast<int32_t>(msam) * msam) - g2;
    int e = radicand < 0.0f ? 0 : seis::trunc32(std::sqrt(radicand));
    e = std::clamp(e, 0, n);
    auto sample = [&](int j) -> int { return j < msam ? amp[static_cast<size_t>(j)] : 0; };
    std::fill(out.begin(), out.begin() + m, 0.0f);
    for (int i = m; i < e; ++i) {
        const float tau = std::sqrt(static_cast<float>(static_cast<int32_t>(i) * i) + g2);
        const int j = seis::trunc32(tau);
        const int a0 = sample(j);
        const int a1 = sample(j + 1);
        out[static_cast<size_t>(i)] =
            static_cast<float>(a1 - a0) * (tau - static_cast<float>(j)) + static_cast<float>(a0);
    }
    std::fill(out.begin() + std::max(m, e), out.end(), 0.0f);
}

}  // namespace

int main() {
    const int samples = 1000, fold = 48, cdps = 100, velocities = 20;
    const float dt = seis::scan::sample_interval_seconds(2000);
    const float factor = seis::scan::mute_factor(0.5f);
    std::vector<int16_t> amp(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
        amp[static_cast<size_t>(i)] = static_cast<int16_t>((i * 7919) % 20001 - 10000);
    std::vector<float> values(static_cast<size_t>(samples));
    std::vector<int16_t> out(static_cast<size_t>(samples));
    auto offset = [](int t) { return static_cast<int16_t>(50 + 25 * t); };
    double sink = 0;

    auto best = [&](auto&& round) {
        double b = 1e30;
        for (int r = 0; r < 3; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            round();
            b = std::min(
                b, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        return b / (cdps * velocities * fold);
    };
    const double t_old = best([&] {
        for (int c = 0; c < cdps; ++c)
            for (int v = 0; v < velocities; ++v)
                for (int t = 0; t < fold; ++t) {
                    old_moveout(amp, values, offset(t), 1, dt, 1500 + 100 * v, factor);
                    seis::scan::truncate_samples(values, out);
                    sink += out[500];
                }
    });
    const double t_new = best([&] {
        seis::scan::MoveoutCache cache(samples, samples, factor);
        for (int c = 0; c < cdps; ++c)
            for (int v = 0; v < velocities; ++v)
                for (int t = 0; t < fold; ++t) {
                    seis::scan::apply_moveout(amp, values,
                                              cache.places(seis::scan::zero_time_moveout(
                                                  offset(t), 1, dt, 1500 + 100 * v)));
                    seis::scan::truncate_samples(values, out);
                    sink += out[500];
                }
    });
    std::printf(
        "kelda moveout per trace: earlier %.2f us, now %.2f us, ratio %.2f (target <= 0.6)\n",
        t_old * 1e6, t_new * 1e6, t_new / t_old);
    if (sink == 0.5) std::puts("");
}
