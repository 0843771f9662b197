#include "tremo/filter/cfork.h"

#include <cmath>
#include <cstring>
#include <numeric>
#include <utility>

namespace {

// e^(i sign pi m / l), the factor of butterfly m of half-size l.
complex twiddle(float sign, int m, int l) {
    const complex carg(0.0f, static_cast<float>(sign * 3.14159265 * m / l));
    return cexp(carg);
}

// Four floats; with fused multiply-add never generated for this code, each
// lane is computed exactly as the scalar expression would be.
typedef float v4 __attribute__((vector_size(16)));

inline v4 load4(const float* p) {
    v4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store4(float* p, v4 v) {
    std::memcpy(p, &v, sizeof v);
}

}  // namespace

std::vector<complex> cfork_twiddles(int lx, float sign) {
    std::vector<complex> w;
    w.reserve(static_cast<size_t>(lx > 1 ? lx - 1 : 0));
    for (int l = 1; l < lx; l *= 2)
        for (int m = 0; m < l; ++m) w.push_back(twiddle(sign, m, l));
    return w;
}

SplitTransform::SplitTransform(int lx, float sign)
    : lx_(lx), sc_(static_cast<float>(std::sqrt(1.0 / lx))), source_(static_cast<size_t>(lx)) {
    // The reordering: the exchanges of the classic bit-reversal walk (i and
    // j counting from 1), made on a table of positions.
    std::iota(source_.begin(), source_.end(), 0);
    int j = 1;
    for (int i = 1; i <= lx; ++i) {
        if (i < j)
            std::swap(source_[static_cast<size_t>(i - 1)], source_[static_cast<size_t>(j - 1)]);
        int m = lx / 2;
        while (j > m) {
            j -= m;
            m /= 2;
            if (m < 1) break;
        }
        j += m;
    }
    for (const complex& c : cfork_twiddles(lx, sign)) {
        wr_.push_back(c.re);
        wi_.push_back(c.im);
    }
}

void SplitTransform::butterflies(float* re, float* im, bool want_im) const {
    const int n = lx_;
    if (n < 2) return;
    const int last = n / 2;
    // Half-size 1: the factor is (1, +-0), so the product is the element
    // itself (but for the sign of a zero, which no later sum or product can
    // turn into a different non-zero value).
    for (int i = 0; i < n; i += 2) {
        const float ar = re[i], ai = im[i], br = re[i + 1], bi = im[i + 1];
        re[i + 1] = ar - br;
        re[i] = ar + br;
        if (want_im || last > 1) {
            im[i + 1] = ai - bi;
            im[i] = ai + bi;
        }
    }
    if (n < 4) return;
    // Half-size 2: factor 0 is (1, +-0) as above, factor 1 a full product.
    {
        const float cr = wr_[2], ci = wi_[2];
        const bool im_too = want_im || last > 2;
        for (int i = 0; i < n; i += 4) {
            const float a0r = re[i], a0i = im[i], b0r = re[i + 2], b0i = im[i + 2];
            re[i + 2] = a0r - b0r;
            re[i] = a0r + b0r;
            const float xr = re[i + 3], xi = im[i + 3];
            const float tr = cr * xr - ci * xi;
            const float ti = cr * xi + ci * xr;
            const float a1r = re[i + 1], a1i = im[i + 1];
            re[i + 3] = a1r - tr;
            re[i + 1] = a1r + tr;
            if (im_too) {
                im[i + 2] = a0i - b0i;
                im[i] = a0i + b0i;
                im[i + 3] = a1i - ti;
                im[i + 1] = a1i + ti;
            }
        }
    }
    // Half-size 4 and up: four butterflies at a time along contiguous
    // factors.
    for (int l = 4; l < n; l *= 2) {
        const float* wr = wr_.data() + (l - 1);
        const float* wi = wi_.data() + (l - 1);
        const bool im_too = want_im || l < last;
        for (int b = 0; b < n; b += 2 * l) {
            float* ar = re + b;
            float* ai = im + b;
            float* xr = re + b + l;
            float* xi = im + b + l;
            for (int m = 0; m < l; m += 4) {
                const v4 cr = load4(wr + m), ci = load4(wi + m);
                const v4 yr = load4(xr + m), yi = load4(xi + m);
                const v4 tr = cr * yr - ci * yi;
                const v4 pr = load4(ar + m);
                store4(xr + m, pr - tr);
                store4(ar + m, pr + tr);
                if (im_too) {
                    const v4 ti = cr * yi + ci * yr;
                    const v4 pi = load4(ai + m);
                    store4(xi + m, pi - ti);
                    store4(ai + m, pi + ti);
                }
            }
        }
    }
}

void cfork(std::span<complex> cx, const SplitTransform& t) {
    const size_t n = cx.size();
    std::vector<float> re(n), im(n);
    const auto src = t.source();
    const float sc = t.scale();
    for (size_t k = 0; k < n; ++k) {
        const complex c = cx[static_cast<size_t>(src[k])] * sc;
        re[k] = c.re;
        im[k] = c.im;
    }
    t.butterflies(re.data(), im.data());
    for (size_t k = 0; k < n; ++k) cx[k] = complex(re[k], im[k]);
}

void cfork(std::span<complex> cx, float sign) {
    if (cx.size() < 2) return;
    cfork(cx, SplitTransform(static_cast<int>(cx.size()), sign));
}
