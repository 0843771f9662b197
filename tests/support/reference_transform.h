// The frequency-domain filter written the straightforward way, one complex
// element and one butterfly at a time, as the textbook radix-2 transform
// reads: the reference the restructured transform must match to the bit.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "common/convert.h"
#include "tremo/filter/complex.h"
#include "tremo/filter/freq_filter.h"

namespace reference {

// Bit reversal with every element scaled once by 1/sqrt(n), then the
// butterflies of half-size l = 1, 2, 4, ... with the rotation factor
// factor(l, m) for each m = 1..l.
template <class Factor>
void transform_with(std::span<complex> cx, Factor factor) {
    const int lx = static_cast<int>(cx.size());
    if (lx < 2) return;
    auto at = [&cx](int k) -> complex& { return cx[static_cast<size_t>(k - 1)]; };
    const float sc = static_cast<float>(std::sqrt(1.0 / lx));
    int j = 1;
    for (int i = 1; i <= lx; ++i) {
        if (i <= j) {
            const complex ct = at(j) * sc;
            at(j) = at(i) * sc;
            at(i) = ct;
        }
        int m = lx / 2;
        while (j > m) {
            j -= m;
            m /= 2;
            if (m < 1) break;
        }
        j += m;
    }
    int l = 1;
    do {
        const int istep = 2 * l;
        for (int m = 1; m <= l; ++m) {
            const complex cw = factor(l, m);
            for (int i = m; i <= lx; i += istep) {
                const complex ct = cw * at(i + l);
                at(i + l) = at(i) - ct;
                at(i) = at(i) + ct;
            }
        }
        l = istep;
    } while (l < lx);
}

// The transform with the factor e^(i sign pi (m - 1) / l) computed for each m.
inline void transform(std::span<complex> cx, float sign) {
    transform_with(cx, [sign](int l, int m) {
        return cexp(complex(0.0f, static_cast<float>(sign * 3.14159265 * (m - 1) / l)));
    });
}

// The trace into a complex array of n1 elements, forward, gain curve,
// inverse, and back to the input's peak with truncation and clamping.
inline std::vector<int16_t> filter(std::span<const int16_t> in, int n1, filtertype type,
                                   const std::array<int16_t, 4>& f, float df) {
    std::vector<int16_t> out(in.begin(), in.end());
    std::vector<complex> cx(static_cast<size_t>(n1));
    int fmax = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        cx[i] = complex(static_cast<float>(in[i]), 0.0f);
        fmax = std::max(fmax, std::abs(static_cast<int>(in[i])));
    }
    if (fmax == 0) return out;
    transform(cx, 1.0f);
    std::array<int16_t, 4> nf{};
    const int corners = type == BAND_PASS || type == BAND_REJECT ? 4 : 2;
    for (int k = 0; k < corners; ++k)
        nf[static_cast<size_t>(k)] = frequency_index(f[static_cast<size_t>(k)], df);
    apply_gain_curve(cx, type, nf);
    transform(cx, -1.0f);
    float amax = 0.0f;
    for (size_t i = 0; i < in.size(); ++i) amax = std::max(amax, std::fabs(cx[i].re));
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = amax == 0.0f
                     ? int16_t{0}
                     : seis::clamp16(seis::trunc32(cx[i].re * (static_cast<float>(fmax) / amax)));
    return out;
}

}  // namespace reference
