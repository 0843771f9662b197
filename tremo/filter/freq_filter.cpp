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
// The curve is told to an action: act.zero(i) or act.scale(i, w), for every
// index the curve touches, in the order the changes are made.
template <class Action>
class Gain {
  public:
    Gain(int n1, Action& act) : n1_(n1), act_(act) {}

    void zero(int from, int to) {
        for (int i = first(from); i < last(to); ++i) {
            act_.zero(i);
            if (mirrored(i)) act_.zero(n1_ - i);
        }
    }
    // Multiplies [from, to) by sin or cos((i - a) pio2 / (b - a)), the
    // function evaluated in double precision and the factor stored as a float.
    void taper(int from, int to, bool sine, int a, int b) {
        for (int i = first(from); i < last(to); ++i) {
            const float arg = static_cast<float>(i - a) * pio2 / static_cast<float>(b - a);
            const double x = static_cast<double>(arg);
            const float w = static_cast<float>(sine ? std::sin(x) : std::cos(x));
            act_.scale(i, w);
            if (mirrored(i)) act_.scale(n1_ - i, w);
        }
    }

  private:
    static int first(int from) { return std::max(from, 0); }
    int last(int to) const { return std::min(to, n1_ / 2 + 1); }
    bool mirrored(int i) const { return i > 0 && 2 * i != n1_; }

    int n1_;
    Action& act_;
};

template <class Action>
void gain_curve(int n1, filtertype type, const std::array<int16_t, 4>& nf, Action& act) {
    Gain<Action> g(n1, act);
    const int half = n1 / 2;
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

// The curve applied to a spectrum.
struct ApplyGain {
    std::span<complex> cx;
    void zero(int i) { cx[static_cast<size_t>(i)] = complex(); }
    void scale(int i, float w) { cx[static_cast<size_t>(i)] = cx[static_cast<size_t>(i)] * w; }
};

// The curve as at most two factors per index, in the order they are
// applied: the two tapers of a curve never overlap themselves, so an index
// sees at most both of them.  A zero is a first factor of 0 (x 0 x w and
// x w x 0 are zeros alike), a missing factor a 1 (x 1 is exact).
struct RecordGain {
    std::vector<float>& g1;
    std::vector<float>& g2;
    std::vector<char> state;  // 0, 1 or 2 factors, 3 zeroed
    void zero(int i) {
        g1[static_cast<size_t>(i)] = 0.0f;
        g2[static_cast<size_t>(i)] = 1.0f;
        state[static_cast<size_t>(i)] = 3;
    }
    void scale(int i, float w) {
        char& st = state[static_cast<size_t>(i)];
        if (st == 0) g1[static_cast<size_t>(i)] = w;
        if (st == 1) g2[static_cast<size_t>(i)] = w;
        if (st < 2) ++st;
    }
};

}  // namespace

int16_t fft_length(int samp) {
    for (const int16_t n : {int16_t{512}, int16_t{1024}, int16_t{2048}, int16_t{4096}})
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
    ApplyGain act{cx};
    gain_curve(static_cast<int>(cx.size()), type, nf, act);
}

FrequencyFilter::FrequencyFilter(int n1, filtertype type, const std::array<int16_t, 4>& f, float df,
                                 FilterPath path)
    : forward_(n1, 1.0f),
      inverse_(n1, -1.0f),
      g1_(static_cast<size_t>(n1), 1.0f),
      g2_(static_cast<size_t>(n1), 1.0f),
      ar_(static_cast<size_t>(n1)),
      ai_(static_cast<size_t>(n1)),
      br_(static_cast<size_t>(n1)),
      bi_(static_cast<size_t>(n1)) {
    const bool four = type == BAND_PASS || type == BAND_REJECT;
    std::array<int16_t, 4> nf{};
    for (int k = 0; k < (four ? 4 : 2); ++k)
        nf[static_cast<size_t>(k)] = frequency_index(f[static_cast<size_t>(k)], df);
    RecordGain rec{g1_, g2_, std::vector<char>(static_cast<size_t>(n1), 0)};
    gain_curve(n1, type, nf, rec);
    if (path == FilterPath::automatic && n1 >= 64 && wide_filter_supported()) {
        wide_ = wide_filter_tables(forward_);
        if (wide()) x_.resize(static_cast<size_t>(n1));
    }
}

void FrequencyFilter::filter(std::span<int16_t> out, std::span<const int16_t> in) {
    if (wide()) {
        wide_filter(
            forward_, inverse_, wide_,
            {g1_.data(), g2_.data(), x_.data(), ar_.data(), ai_.data(), br_.data(), bi_.data()},
            out, in);
        return;
    }
    const size_t s = in.size();
    const size_t n = static_cast<size_t>(forward_.size());
    int fmax = 0;
    for (size_t i = 0; i < s; ++i) fmax = std::max(fmax, std::abs(static_cast<int>(in[i])));
    if (fmax == 0) {
        std::copy(in.begin(), in.end(), out.begin());
        return;
    }

    // Forward: the trace (zeros past its end) reordered and scaled; its
    // imaginary part is zero.
    float* ar = ar_.data();
    float* ai = ai_.data();
    const int32_t* src = forward_.source().data();
    const float sc = forward_.scale();
    for (size_t k = 0; k < n; ++k) {
        const size_t j = static_cast<size_t>(src[k]);
        ar[k] = j < s ? static_cast<float>(in[j]) * sc : 0.0f;
        ai[k] = 0.0f;
    }
    forward_.butterflies(ar, ai);

    // Inverse: the spectrum through the gain curve, reordered and scaled.
    float* br = br_.data();
    float* bi = bi_.data();
    const int32_t* isrc = inverse_.source().data();
    const float isc = inverse_.scale();
    const float* g1 = g1_.data();
    const float* g2 = g2_.data();
    for (size_t k = 0; k < n; ++k) {
        const size_t j = static_cast<size_t>(isrc[k]);
        br[k] = ar[j] * g1[j] * g2[j] * isc;
        bi[k] = ai[j] * g1[j] * g2[j] * isc;
    }
    inverse_.butterflies(br, bi, false);

    float amax = 0.0f;
    for (size_t i = 0; i < s; ++i) amax = std::max(amax, std::fabs(br[i]));
    // Nothing left of the trace (all of it in a rejected band): zeros.
    if (amax == 0.0f) {
        std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(s), int16_t{0});
        return;
    }
    const float scale = static_cast<float>(fmax) / amax;
    // An input peak of -32768 may come out as +32768: held at the limit
    // rather than wrapped.
    for (size_t i = 0; i < s; ++i) out[i] = seis::clamp16(seis::trunc32(br[i] * scale));
}

void frequency_filtering(std::span<int16_t> out, std::span<const int16_t> in, size_t n1,
                         filtertype type, const std::array<int16_t, 4>& f, float df) {
    FrequencyFilter(static_cast<int>(n1), type, f, df).filter(out, in);
}
