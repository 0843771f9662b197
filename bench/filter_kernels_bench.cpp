// Per-trace time of the transform of *F_FILT: the restructured transform
// (SplitTransform, with the reordering fused with the conversion from 16-bit
// samples) against the transform as it was done before, one complex element
// and one butterfly at a time along a table of rotation factors, on the same
// traces in the same run (best of several rounds).  Also the whole filter of
// one trace both ways, and the whole filter of *F_FILT per trace eight
// elements at a time (AVX2, where the processor has it) against its plain
// path.  Prints times per trace and their ratios.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/convert.h"
#include "tests/support/reference_transform.h"
#include "tremo/filter/cfork.h"
#include "tremo/filter/freq_filter.h"
#include "tremo/filter/time_filter.h"

namespace {

// The earlier transform: in place on complex elements, factors from a table.
void old_transform(std::span<complex> cx, const std::vector<complex>& w) {
    reference::transform_with(cx,
                              [&w](int l, int m) { return w[static_cast<size_t>(l - 1 + m - 1)]; });
}

// The earlier convolution: float peak searches and the system's truncation
// and clamping one sample at a time.
void old_convolution(std::span<int16_t> out, std::span<const int16_t> in, std::span<const float> h,
                     int n, std::span<float> y) {
    const int p = static_cast<int>(in.size());
    const int m = static_cast<int>(h.size());
    float a = 1.0f;
    for (int16_t v : in) a = std::max(a, static_cast<float>(std::abs(static_cast<int>(v))));
    auto x = [&in](int i) { return static_cast<int>(in[static_cast<size_t>(i)]); };
    auto yi = [&y](int i) -> float& { return y[static_cast<size_t>(i)]; };
    for (int i = 0; i < p; ++i) yi(i) = h[0] * static_cast<float>(x(i));
    for (int k = 1; k < m; ++k) {
        const float hk = h[static_cast<size_t>(k)];
        const int lead = std::min(k, p);
        const int tail = std::max(k, p - k);
        for (int i = 0; i < lead; ++i) yi(i) += hk * static_cast<float>(i + k < p ? x(i + k) : 0);
        for (int i = k; i < p - k; ++i) yi(i) += hk * static_cast<float>(x(i - k) + x(i + k));
        for (int i = tail; i < p; ++i) yi(i) += hk * static_cast<float>(x(i - k));
    }
    const float nf = static_cast<float>(n);
    float b = 1.0f;
    for (int i = 0; i < p; ++i) {
        yi(i) = yi(i) / nf;
        b = std::max(b, std::fabs(yi(i)));
    }
    const float ratio = a / b;
    for (int i = 0; i < p; ++i)
        out[static_cast<size_t>(i)] = seis::clamp16(seis::trunc32(yi(i) * ratio));
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

template <class F>
double best_per_trace(int rounds, int traces, F&& f) {
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int t = 0; t < traces; ++t) f(t);
        best = std::min(best, seconds_since(t0) / traces);
    }
    return best;
}

}  // namespace

int main() {
    std::printf("%-6s %14s %14s %7s\n", "points", "old transform", "new transform", "ratio");
    for (int samples : {1000, 4000}) {
        const int n = fft_length(samples);
        const int traces = 64;
        std::vector<std::vector<int16_t>> in(static_cast<size_t>(traces),
                                             std::vector<int16_t>(static_cast<size_t>(samples)));
        uint32_t seed = 1;
        for (auto& tr : in)
            for (auto& s : tr) {
                seed = seed * 1103515245u + 12345u;
                s = static_cast<int16_t>(static_cast<int>((seed >> 12) % 20001) - 10000);
            }
        const auto w = cfork_twiddles(n, 1.0f);
        std::vector<complex> cx(static_cast<size_t>(n));
        double sink = 0;
        const double t_old = best_per_trace(7, traces, [&](int t) {
            const auto& tr = in[static_cast<size_t>(t)];
            for (int i = 0; i < n; ++i)
                cx[static_cast<size_t>(i)] = complex(
                    i < samples ? static_cast<float>(tr[static_cast<size_t>(i)]) : 0.0f, 0.0f);
            old_transform(cx, w);
            sink += cx[1].re;
        });
        const SplitTransform st(n, 1.0f);
        std::vector<float> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
        const double t_new = best_per_trace(7, traces, [&](int t) {
            const auto& tr = in[static_cast<size_t>(t)];
            const auto src = st.source();
            for (int k = 0; k < n; ++k) {
                const size_t j = static_cast<size_t>(src[static_cast<size_t>(k)]);
                re[static_cast<size_t>(k)] = j < static_cast<size_t>(samples)
                                                 ? static_cast<float>(tr[j]) * st.scale()
                                                 : 0.0f;
                im[static_cast<size_t>(k)] = 0.0f;
            }
            st.butterflies(re.data(), im.data());
            sink += re[1];
        });
        std::printf("%-6d %11.1f us %11.1f us %7.2f\n", n, t_old * 1e6, t_new * 1e6, t_new / t_old);
        if (sink == 12345.678) std::puts("");
    }
    std::printf("(transform ratio target <= 0.35)\n");

    // The whole *F_FILT BP 8 12 50 60 of one trace at 2 ms: the plain path
    // against the wide one, which must give the same samples.
    std::printf("\n%-6s %14s %14s %7s\n", "points", "plain F_FILT", "wide F_FILT", "ratio");
    for (int samples : {1000, 4000}) {
        const int n = fft_length(samples);
        const int traces = 64;
        std::vector<std::vector<int16_t>> in(static_cast<size_t>(traces),
                                             std::vector<int16_t>(static_cast<size_t>(samples)));
        uint32_t seed = 5;
        for (auto& tr : in)
            for (auto& s : tr) {
                seed = seed * 1103515245u + 12345u;
                s = static_cast<int16_t>(static_cast<int>((seed >> 12) % 20001) - 10000);
            }
        const float df = spectrum_spacing(n, 0.5f).df;
        FrequencyFilter plain(n, BAND_PASS, {8, 12, 50, 60}, df, FilterPath::plain);
        FrequencyFilter wide(n, BAND_PASS, {8, 12, 50, 60}, df);
        if (!wide.wide()) {
            std::printf("%-6d (no wide path on this processor)\n", n);
            continue;
        }
        std::vector<int16_t> a(static_cast<size_t>(samples)), b(a);
        for (const auto& tr : in) {
            plain.filter(a, tr);
            wide.filter(b, tr);
            if (a != b) {
                std::fprintf(stderr, "the wide filter gives other samples\n");
                return 1;
            }
        }
        const double t_plain =
            best_per_trace(7, traces, [&](int t) { plain.filter(a, in[static_cast<size_t>(t)]); });
        const double t_wide =
            best_per_trace(7, traces, [&](int t) { wide.filter(b, in[static_cast<size_t>(t)]); });
        std::printf("%-6d %11.1f us %11.1f us %7.2f\n", n, t_plain * 1e6, t_wide * 1e6,
                    t_wide / t_plain);
    }

    // The convolution of *T_FILT on traces of 1,000 samples at 2 ms.
    std::printf("\n%-6s %14s %14s %7s\n", "taps", "old T_FILT", "new T_FILT", "ratio");
    const int samples = 1000, traces = 64;
    std::vector<std::vector<int16_t>> in(static_cast<size_t>(traces),
                                         std::vector<int16_t>(static_cast<size_t>(samples)));
    uint32_t seed = 3;
    for (auto& tr : in)
        for (auto& s : tr) {
            seed = seed * 1103515245u + 12345u;
            s = static_cast<int16_t>(static_cast<int>((seed >> 12) % 20001) - 10000);
        }
    for (int length : {31, 101}) {
        TimeFilterDesign d;
        d.bands = {{10, 50}};
        d.filter_length = length;
        d.smpl_rate = 500;
        d.n = opt_size_for(samples);
        std::vector<float> h(static_cast<size_t>(length) + 1);
        filt_coeff(d, h);
        const std::span<const float> taps(h.data(), static_cast<size_t>((length + 1) / 2));
        std::vector<float> y(static_cast<size_t>(samples));
        ConvolutionWork work;
        std::vector<int16_t> out(static_cast<size_t>(samples));
        double sink = 0;
        const double t_old = best_per_trace(7, traces, [&](int t) {
            old_convolution(out, in[static_cast<size_t>(t)], taps, d.n, y);
            sink += out[0];
        });
        const double t_new = best_per_trace(7, traces, [&](int t) {
            convolution(out, in[static_cast<size_t>(t)], taps, d.n, work);
            sink += out[0];
        });
        std::printf("%-6d %11.1f us %11.1f us %7.2f\n", length, t_old * 1e6, t_new * 1e6,
                    t_new / t_old);
        if (sink == 12345.678) std::puts("");
    }
    std::printf("(T_FILT ratio target at 31 points <= 0.7)\n");
}
