#include "tremo/filter/time_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

int16_t opt_size_for(int samp) {
    const int h = samp / 2;
    for (const int16_t n : {int16_t{128}, int16_t{256}, int16_t{512}, int16_t{1024}, int16_t{2048}})
        if (h <= n) return n;
    return 4096;
}

std::vector<float> setup_sine(int n) {
    std::vector<float> sint(static_cast<size_t>(n / 4 + 2), 0.0f);
    for (int i = 0; i <= n / 4; ++i)
        sint[static_cast<size_t>(i)] = static_cast<float>(std::sin(i * 6.283185307 / n));
    return sint;
}

int band_frequency(std::span<float> rey, int n, int smpl_rate, int low, int high, float value) {
    const int32_t first = static_cast<int32_t>(n) * low / smpl_rate;
    const int32_t last = static_cast<int32_t>(n) * high / smpl_rate;
    if (last > n / 2) return last;
    for (int32_t i = std::max(first, 0); i <= last; ++i) {
        rey[static_cast<size_t>(i)] = value;
        rey[static_cast<size_t>(n - i)] = value;
    }
    return -1;
}

void fft(std::span<float> rey, std::span<float> imy, std::span<const float> sint) {
    const int n = static_cast<int>(sint.size() - 2) * 4;
    // Bit-reversal reordering.
    for (int i = 0, j = 0; i < n; ++i) {
        if (i < j) {
            std::swap(rey[static_cast<size_t>(i)], rey[static_cast<size_t>(j)]);
            std::swap(imy[static_cast<size_t>(i)], imy[static_cast<size_t>(j)]);
        }
        int m = n / 2;
        while (m >= 1 && j >= m) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
    // Butterflies of half-size h; butterfly i turns its lower element by
    // e^(-i theta), theta = pi i / h, read from the quarter-wave table.
    const int q = n / 4;
    for (int h = 1; h < n; h *= 2) {
        for (int i = 0; i < h; ++i) {
            const int g = i * (n / (2 * h));
            const float s =
                g <= q ? sint[static_cast<size_t>(g)] : sint[static_cast<size_t>(2 * q - g)];
            const float c =
                g <= q ? sint[static_cast<size_t>(q - g)] : -sint[static_cast<size_t>(g - q)];
            for (int k = i; k < n; k += 2 * h) {
                const size_t lo = static_cast<size_t>(k), hi = static_cast<size_t>(k + h);
                const float a = rey[hi], b = imy[hi];
                const float tr = a * c + b * s;
                const float ti = b * c - a * s;
                rey[hi] = rey[lo] - tr;
                imy[hi] = imy[lo] - ti;
                rey[lo] = rey[lo] + tr;
                imy[lo] = imy[lo] + ti;
            }
        }
    }
}

int filt_coeff(const TimeFilterDesign& d, std::span<float> hhpk) {
    const int n = d.n;
    const std::vector<float> sint = setup_sine(n);
    const float s = std::sqrt(static_cast<float>(n));
    std::vector<float> imy(static_cast<size_t>(n) + 1, 0.0f);
    std::vector<float> rey(static_cast<size_t>(n) + 1, d.filter_type == 1 ? 0.0f : 1.0f / s);
    const float value = d.filter_type == 1 ? 1.0f / s : 0.0f;
    for (const auto& [low, high] : d.bands)
        if (int bad = band_frequency(rey, n, d.smpl_rate, low, high, value); bad >= 0) return bad;
    if (d.notch) {
        if (int bad = band_frequency(rey, n, d.smpl_rate, 50, 70, 0.0f); bad >= 0) return bad;
        if (int bad = band_frequency(rey, n, d.smpl_rate, 115, 125, 0.0f); bad >= 0) return bad;
    }
    fft(rey, imy, sint);

    // Cut to L points and taper; tap i is weighted at angle (i + 1) c.
    const int l = d.filter_length % 2 == 0 ? d.filter_length + 1 : d.filter_length;
    const float c = static_cast<float>(3.1415926535 / l);
    float angle = c;
    for (int i = 1; i <= (l - 1) / 2; ++i) {
        angle = angle + c;
        const float w = static_cast<float>(0.46 * std::cos(static_cast<double>(angle)) + 0.54);
        const size_t a = static_cast<size_t>(i), b = static_cast<size_t>(n - i);
        rey[a] = rey[a] * w;
        rey[b] = rey[a];
        imy[a] = imy[b] = 0.0f;
    }
    for (int j = (l - 1) / 2 + 1; j <= n / 2; ++j) {
        const size_t a = static_cast<size_t>(j), b = static_cast<size_t>(n - j);
        rey[a] = imy[a] = rey[b] = imy[b] = 0.0f;
    }
    for (int j = 0; j < l; ++j)
        hhpk[static_cast<size_t>(j)] = rey[static_cast<size_t>(j)] * static_cast<float>(n);
    return -1;
}

namespace {

typedef float v4f __attribute__((vector_size(16)));
typedef int32_t v4i __attribute__((vector_size(16)));

// max(1, largest |in[i]|) as a float: the largest magnitude is found in
// integers, which the float holds exactly.
float input_peak(std::span<const int16_t> in) {
    int m = 1;
    for (int16_t v : in) {
        const int a = v < 0 ? -static_cast<int>(v) : static_cast<int>(v);
        m = a > m ? a : m;
    }
    return static_cast<float>(m);
}

// y[i] = y[i] / nf for every sample, returning max(1, largest |y[i]|); four
// samples at a time (the same division per sample; a maximum does not
// depend on the order it is taken in).
float divide_and_peak(std::span<float> y, float nf) {
    const size_t p = y.size();
    const v4f nv = {nf, nf, nf, nf};
    const v4i mask = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
    v4f bv = {1.0f, 1.0f, 1.0f, 1.0f};
    size_t i = 0;
    for (; i + 4 <= p; i += 4) {
        v4f v;
        std::memcpy(&v, &y[i], sizeof v);
        v = v / nv;
        std::memcpy(&y[i], &v, sizeof v);
        v4i bits;
        std::memcpy(&bits, &v, sizeof v);
        bits &= mask;
        std::memcpy(&v, &bits, sizeof v);
        bv = bv < v ? v : bv;
    }
    float b = std::max(std::max(bv[0], bv[1]), std::max(bv[2], bv[3]));
    for (; i < p; ++i) {
        y[i] = y[i] / nf;
        b = std::max(b, std::fabs(y[i]));
    }
    return b;
}

}  // namespace

void convolution(std::span<int16_t> out, std::span<const int16_t> in, std::span<const float> h,
                 int n, std::span<float> y) {
    const int p = static_cast<int>(in.size());
    const int m = static_cast<int>(h.size());
    const float a = input_peak(in);

    // Tap by tap over the whole trace, so that the inner loops run over
    // samples (and vectorise) while every output sample still sums its
    // terms in the order h[0], h[1], ... h[m-1].  Samples outside the trace
    // count as 0; a pair is summed in int, so two full-scale samples do not
    // wrap.
    auto x = [&in](int i) { return static_cast<int>(in[static_cast<size_t>(i)]); };
    auto yi = [&y](int i) -> float& { return y[static_cast<size_t>(i)]; };
    for (int i = 0; i < p; ++i) yi(i) = h[0] * static_cast<float>(x(i));
    for (int k = 1; k < m; ++k) {
        const float hk = h[static_cast<size_t>(k)];
        const int lead = std::min(k, p);      // no left neighbour
        const int tail = std::max(k, p - k);  // no right neighbour from here on
        for (int i = 0; i < lead; ++i) yi(i) += hk * static_cast<float>(i + k < p ? x(i + k) : 0);
        for (int i = k; i < p - k; ++i) yi(i) += hk * static_cast<float>(x(i - k) + x(i + k));
        for (int i = tail; i < p; ++i) yi(i) += hk * static_cast<float>(x(i - k));
    }
    const float b = divide_and_peak(y.first(static_cast<size_t>(p)), static_cast<float>(n));
    const float ratio = a / b;
    // |y[i] ratio| stays within a few units in the last place of the input's
    // peak, so the truncation to int32 is exact; a peak of -32768 may come
    // out as +32768: held at the limit, not wrapped.
    for (int i = 0; i < p; ++i) {
        const int32_t q = static_cast<int32_t>(yi(i) * ratio);
        out[static_cast<size_t>(i)] =
            static_cast<int16_t>(q > 32767 ? 32767 : (q < -32768 ? -32768 : q));
    }
}
