// An independent deconvolution of one trace for the tests, in double
// precision: the window's lag sums, white noise, the zero-crossing search,
// the normal equations solved by Gaussian elimination, the error filter.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace decontest {

// Gaussian elimination with partial pivoting.
inline std::vector<double> direct_solve(std::vector<std::vector<double>> m, std::vector<double> g) {
    const size_t n = g.size();
    for (size_t c = 0; c < n; ++c) {
        size_t p = c;
        for (size_t r = c + 1; r < n; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[p][c])) p = r;
        std::swap(m[c], m[p]);
        std::swap(g[c], g[p]);
        for (size_t r = c + 1; r < n; ++r) {
            const double f = m[r][c] / m[c][c];
            for (size_t k = c; k < n; ++k) m[r][k] -= f * m[c][k];
            g[r] -= f * g[c];
        }
    }
    std::vector<double> x(n);
    for (size_t i = n; i-- > 0;) {
        double s = g[i];
        for (size_t k = i + 1; k < n; ++k) s -= m[i][k] * x[k];
        x[i] = s / m[i][i];
    }
    return x;
}

// The Toeplitz system of lags r for L unknowns, right-hand side r[alpha ..].
inline std::vector<double> toeplitz_solve(const std::vector<double>& r, int length, int alpha) {
    const auto n = static_cast<size_t>(length);
    std::vector<std::vector<double>> m(n, std::vector<double>(n));
    std::vector<double> g(n);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) m[i][j] = r[i > j ? i - j : j - i];
        g[i] = r[i + static_cast<size_t>(alpha)];
    }
    return direct_solve(m, g);
}

struct Reference {
    int alpha = -1;         // -1: no crossing found in the window
    std::vector<double> a;  // the filter
    std::vector<double> y;  // the prediction error before truncation
};

// Window of w samples from ws, filter of `length` taps, white noise as a
// fraction, prediction code `mode` (0 second zero crossing, 2 first negative
// lag + 1, else the distance).
inline Reference reference_decon(const std::vector<int16_t>& x, int ws, int w, int length,
                                 double white, int mode) {
    const auto at = [](int i) { return static_cast<size_t>(i); };
    const int n = static_cast<int>(x.size());
    const int lags = w + length + 60;
    std::vector<double> r(at(lags), 0.0);
    for (int j = 0; j < lags; ++j)
        for (int i = ws; i < ws + w && i + j < n; ++i) r[at(j)] += double(x[at(i)]) * x[at(i + j)];
    r[0] *= 1.0 + white;
    Reference out;
    if (mode == 0 || mode == 2) {
        int lag = 1;
        while (lag < w && r[at(lag)] >= 0) ++lag;
        if (lag >= w) return out;
        if (mode == 2) {
            out.alpha = lag + 1;
        } else {
            while (lag < w && r[at(lag)] < 0) ++lag;
            if (lag >= w) return out;
            out.alpha = lag;
        }
    } else {
        out.alpha = mode;
    }
    out.a = toeplitz_solve(r, length, out.alpha);
    out.y.assign(x.begin(), x.end());
    for (int m = out.alpha; m < n; ++m)
        for (int k = 0; k < length && k <= m - out.alpha; ++k)
            out.y[at(m)] -= out.a[at(k)] * x[at(m - out.alpha - k)];
    return out;
}

}  // namespace decontest
