#include "tremo/filter/cfork.h"

#include <cmath>

namespace {

// e^(i sign pi (m - 1) / l), the factor of butterfly m of half-size l.
complex twiddle(float sign, int m, int l) {
    const complex carg(0.0f, static_cast<float>(sign * 3.14159265 * (m - 1) / l));
    return cexp(carg);
}

}  // namespace

std::vector<complex> cfork_twiddles(int lx, float sign) {
    std::vector<complex> w;
    w.reserve(static_cast<size_t>(lx > 1 ? lx - 1 : 0));
    for (int l = 1; l < lx; l *= 2)
        for (int m = 1; m <= l; ++m) w.push_back(twiddle(sign, m, l));
    return w;
}

void cfork(std::span<complex> cx, float sign, std::span<const complex> twiddles) {
    const int lx = static_cast<int>(cx.size());
    if (lx < 2) return;
    // Indexes below count from 1: element k is cx[k - 1].
    auto at = [&cx](int k) -> complex& { return cx[static_cast<size_t>(k - 1)]; };

    // Bit-reversal reordering, scaling every element once by 1/sqrt(lx).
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

    // Butterflies of half-size l = 1, 2, 4, ... lx/2.
    int l = 1;
    do {
        const int istep = 2 * l;
        for (int m = 1; m <= l; ++m) {
            const complex cw = twiddles.empty() ? twiddle(sign, m, l)
                                                : twiddles[static_cast<size_t>(l - 1 + m - 1)];
            for (int i = m; i <= lx; i += istep) {
                const complex ct = cw * at(i + l);
                at(i + l) = at(i) - ct;
                at(i) = at(i) + ct;
            }
        }
        l = istep;
    } while (l < lx);
}
