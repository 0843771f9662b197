#include "tremo/filter/freq_filter.h"

#include <algorithm>
#include <cmath>

#include "common/convert.h"
#include "tremo/filter/cfork.h"

namespace {

constexpr float pio2 = 1.5707964f;

// The gain curve acts on the indexes 0 to n1/2; a change at index i > 0 is
// made the same way at its mirror n1 - i (n1/2 is its own mirror and is
// changed once).  Indexes past n1/2 are left out, so that a corner rounded
// above the Nyquist index cannot reach the other half of the spectrum twice.
class Gain {
  public:
    explicit Gain(std::span<complex> cx) : cx_(cx), n1_(static_cast<int>(cx.size())) {}

    void zero(int from, int to) {
        for (int i = first(from); i < last(to); ++i) {
            at(i) = complex();
            if (mirrored(i)) at(n1_ - i) = complex();
        }
    }
    // Multiplies [from, to) by sin or cos((i - a) pio2 / (b - a)), the
    // function evaluated in double precision and the factor stored as a float.
    void taper(int from, int to, bool sine, int a, int b) {
        for (int i = first(from); i < last(to); ++i) {
            const float arg = static_cast<float>(i - a) * pio2 / static_cast<float>(b - a);
            const double x = static_cast<double>(arg);
            const float w = static_cast<float>(sine ? std::sin(x) : std::cos(x));
            at(i) = at(i) * w;
            if (mirrored(i)) at(n1_ - i) = at(n1_ - i) * w;
        }
    }

  private:
    static int first(int from) { return std::max(from, 0); }
    int last(int to) const { return std::min(to, n1_ / 2 + 1); }
    bool mirrored(int i) const { return i > 0 && 2 * i != n1_; }
    complex& at(int i) { return cx_[static_cast<size_t>(i)]; }

    std::span<complex> cx_;
    int n1_;
};

}  // namespace

int16_t fft_length(int samp) {
    for (int16_t n : {512, 1024, 2048, 4096})
        if (samp <= n) return n;
    return 0;
}

Spacing spectrum_spacing(int n1, float spms) {
    const float rate = 1.0f / spms;                                                    // ms
    const float t_total = static_cast<float>(static_cast<float>(n1) * rate / 1000.0);  // s
    const float df = 1.0f / t_total;
    const float f_max = static_cast<float>(df * (n1 / 2.0));
    return {df, f_max};
}

int16_t frequency_index(int16_t f, float df) {
    return seis::round16(static_cast<float>(f) / df);
}

void apply_gain_curve(std::span<complex> cx, filtertype type, const std::array<int16_t, 4>& nf) {
    Gain g(cx);
    const int half = static_cast<int>(cx.size()) / 2;
    const int nf1 = nf[0], nf2 = nf[1], nf3 = nf[2], nf4 = nf[3];
    switch (type) {
        case BAND_PASS:
            g.zero(0, nf1);
            g.taper(nf1, nf2, true, nf1, nf2);
            g.taper(nf3 + 1, nf4 + 1, false, nf3, nf4);
            g.zero(nf4, half + 1);
            break;
        case BAND_REJECT:
            g.taper(nf1, nf2, false, nf1, nf2);
            g.zero(nf2, nf3);
            g.taper(nf3, nf4, true, nf3, nf4);
            break;
        case LOW_CUT:
            g.zero(0, nf1);
            g.taper(nf1, nf2, true, nf1, nf2);
            break;
        case HIGH_CUT:
            g.taper(nf1, nf2, false, nf1, nf2);
            g.zero(nf2, half + 1);
            break;
    }
}

void frequency_filtering(std::span<int16_t> out, std::span<const int16_t> in, std::span<complex> cx,
                         filtertype type, const std::array<int16_t, 4>& f, float df,
                         std::span<const complex> forward, std::span<const complex> inverse) {
    const size_t s = in.size();
    int fmax = 0;
    for (size_t i = 0; i < s; ++i) {
        cx[i] = complex(static_cast<float>(in[i]), 0.0f);
        fmax = std::max(fmax, std::abs(static_cast<int>(in[i])));
    }
    if (fmax == 0) {
        std::copy(in.begin(), in.end(), out.begin());
        return;
    }
    std::fill(cx.begin() + static_cast<std::ptrdiff_t>(s), cx.end(), complex());
    cfork(cx, 1.0f, forward);

    const bool four = type == BAND_PASS || type == BAND_REJECT;
    std::array<int16_t, 4> nf{};
    for (int k = 0; k < (four ? 4 : 2); ++k)
        nf[static_cast<size_t>(k)] = frequency_index(f[static_cast<size_t>(k)], df);
    apply_gain_curve(cx, type, nf);

    cfork(cx, -1.0f, inverse);
    float amax = 0.0f;
    for (size_t i = 0; i < s; ++i) amax = std::max(amax, std::fabs(cx[i].re));
    // Nothing left of the trace (all of it in a rejected band): zeros.
    if (amax == 0.0f) {
        std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(s), int16_t{0});
        return;
    }
    const float scale = static_cast<float>(fmax) / amax;
    // An input peak of -32768 may come out as +32768: held at the limit
    // rather than wrapped.
    for (size_t i = 0; i < s; ++i) out[i] = seis::clamp16(seis::trunc32(cx[i].re * scale));
}
