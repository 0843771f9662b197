#include "tremo/filter/cfork.h"

#include <cmath>

void cfork(std::span<complex> cx, float sign) {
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
            const complex carg(0.0f, static_cast<float>(sign * 3.14159265 * (m - 1) / l));
            const complex cw = cexp(carg);
            for (int i = m; i <= lx; i += istep) {
                const complex ct = cw * at(i + l);
                at(i + l) = at(i) - ct;
                at(i) = at(i) + ct;
            }
        }
        l = istep;
    } while (l < lx);
}
