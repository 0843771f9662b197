// qlook's band-pass operator (form f, 31 taps; made once, as form f makes
// it, and applied by the widest path the processor runs) per trace of 2,000
// samples against its earlier form with 32-bit taps, on the same traces in
// the same run, best of several rounds.  Prints the time per trace and the
// ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "common/convert.h"
#include "qlook/dsp/bandpass.h"

namespace {

void old_operator(std::span<int16_t> x, std::span<const float> coef, int m) {
    const int taps = std::min<int>((m + 1) / 2, static_cast<int>(coef.size()));
    if (taps <= 0) return;
    const auto n = x.size();
    std::vector<int32_t> acc(n);
    const auto c0 = seis::trunc32(coef[0]);
    for (size_t j = 0; j < n; ++j) acc[j] = c0 * x[j];
    for (size_t k = 1; k < static_cast<size_t>(taps) && k < n; ++k) {
        const int32_t c = seis::trunc32(coef[k]);
        if (c == 0) continue;
        for (size_t j = 0; j + k < n; ++j) acc[j] += c * x[j + k];
        for (size_t j = k; j < n; ++j) acc[j] += c * x[j - k];
    }
    for (size_t j = 0; j < n; ++j) x[j] = seis::low16(acc[j] / 128);
}

}  // namespace

int main() {
    const int samples = 2000, traces = 96, taps = 31;
    const std::vector<float> coef = qlook::design_band_pass(10, 60, 500, 128, 0, taps);
    std::vector<std::vector<int16_t>> in(static_cast<size_t>(traces),
                                         std::vector<int16_t>(static_cast<size_t>(samples)));
    uint32_t seed = 5;
    for (auto& tr : in)
        for (auto& s : tr) {
            seed = seed * 1103515245u + 12345u;
            s = static_cast<int16_t>(static_cast<int>((seed >> 12) % 4001) - 2000);
        }
    std::vector<int16_t> x(static_cast<size_t>(samples));
    long sink = 0;
    auto best = [&](auto&& f) {
        double b = 1e30;
        for (int r = 0; r < 7; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            for (const auto& tr : in) {
                x = tr;
                f(x);
                sink += x[100];
            }
            b = std::min(
                b, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        return b / traces;
    };
    const double t_old = best([&](std::vector<int16_t>& v) { old_operator(v, coef, taps); });
    const qlook::BandPassOperator op(coef, taps);
    const double t_new = best([&](std::vector<int16_t>& v) { op.apply(v); });
    std::printf(
        "qlook operator per trace: earlier %.2f us, now %.2f us, ratio %.2f (target <= 0.45)\n",
        t_old * 1e6, t_new * 1e6, t_new / t_old);
    if (sink == 1) std::puts("");
}
