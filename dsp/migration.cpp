#include "dsp/migration.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/parallel.h"

namespace seis {

// ---------------------------------------------------------------- velocities

size_t interval_from_rms(std::span<const float> vrms, std::span<float> vint) {
    const size_t n = std::min(vrms.size(), vint.size());
    if (n == 0) return 0;
    if (!(vrms[0] > 0.0f)) return 0;
    vint[0] = vrms[0];
    for (size_t k = 1; k < n; ++k) {
        const double a = static_cast<double>(vrms[k]), b = static_cast<double>(vrms[k - 1]);
        const double v2 = static_cast<double>(k) * a * a - static_cast<double>(k - 1) * b * b;
        if (!(v2 > 0.0)) return k;
        vint[k] = static_cast<float>(std::sqrt(v2));
    }
    return n;
}

void rms_from_interval(std::span<const float> vint, std::span<float> vrms) {
    const size_t n = std::min(vrms.size(), vint.size());
    if (n == 0) return;
    vrms[0] = vint[0];
    double sum = 0.0;  // k vrms[k]^2
    for (size_t k = 1; k < n; ++k) {
        const double v = static_cast<double>(vint[k]);
        sum += v * v;
        vrms[k] = static_cast<float>(std::sqrt(sum / static_cast<double>(k)));
    }
}

// ---------------------------------------------------------------- transform

size_t power_of_two_at_least(size_t n) {
    size_t p = 2;
    while (p < n) p *= 2;
    return p;
}

Transform::Transform(size_t n) : n_(power_of_two_at_least(n)) {
    bitrev_.resize(n_);
    size_t bits = 0;
    while ((size_t{1} << bits) < n_) ++bits;
    for (size_t i = 0; i < n_; ++i) {
        size_t r = 0;
        for (size_t b = 0; b < bits; ++b)
            if (i & (size_t{1} << b)) r |= size_t{1} << (bits - 1 - b);
        bitrev_[i] = r;
    }
    cos_.resize(n_ / 2);
    sin_.resize(n_ / 2);
    for (size_t k = 0; k < n_ / 2; ++k) {
        const double a = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n_);
        cos_[k] = static_cast<float>(std::cos(a));
        sin_[k] = static_cast<float>(-std::sin(a));
    }
}

void Transform::forward(float* re, float* im) const {
    run(re, im, 1.0f);
}
void Transform::inverse(float* re, float* im) const {
    run(re, im, -1.0f);
}

void Transform::run(float* re, float* im, float sign) const {
    for (size_t i = 0; i < n_; ++i) {
        const size_t j = bitrev_[i];
        if (j > i) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    for (size_t len = 2; len <= n_; len *= 2) {
        const size_t half = len / 2, step = n_ / len;
        for (size_t start = 0; start < n_; start += len) {
            for (size_t k = 0; k < half; ++k) {
                const float wr = cos_[k * step], wi = sign * sin_[k * step];
                const size_t a = start + k, b = a + half;
                const float tr = re[b] * wr - im[b] * wi;
                const float ti = re[b] * wi + im[b] * wr;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] = re[a] + tr;
                im[a] = im[a] + ti;
            }
        }
    }
}

// ---------------------------------------------------------------- tapers

void taper_section(std::span<float> data, size_t ntr, size_t nt, size_t edge, size_t bottom) {
    auto weight = [](size_t i, size_t len) {
        // i = 0 is the outermost position.
        const double a =
            std::numbers::pi * static_cast<double>(i + 1) / static_cast<double>(len + 1);
        return static_cast<float>(0.5 - 0.5 * std::cos(a));
    };
    edge = std::min(edge, ntr / 2);
    bottom = std::min(bottom, nt);
    for (size_t i = 0; i < edge; ++i) {
        const float w = weight(i, edge);
        for (size_t k = 0; k < nt; ++k) {
            data[i * nt + k] *= w;
            data[(ntr - 1 - i) * nt + k] *= w;
        }
    }
    for (size_t i = 0; i < bottom; ++i) {
        const float w = weight(i, bottom);
        for (size_t tr = 0; tr < ntr; ++tr) data[tr * nt + (nt - 1 - i)] *= w;
    }
}

// ---------------------------------------------------------------- phase shift

namespace {

// cos and sin of x in [0, pi] by polynomials in y = x - pi/2 (Taylor to the
// 12th and 11th power, errors below 1e-7): plain multiplications and
// additions, so the loops that use them run on vector instructions and give
// the same bits everywhere.
inline void cos_sin(float x, float& c, float& s) {
    const float y = x - 1.57079632679489662f;
    const float y2 = y * y;
    const float sy =
        y *
        (1.0f + y2 * (-1.0f / 6 +
                      y2 * (1.0f / 120 +
                            y2 * (-1.0f / 5040 + y2 * (1.0f / 362880 + y2 * (-1.0f / 39916800))))));
    const float cy =
        1.0f +
        y2 * (-0.5f +
              y2 * (1.0f / 24 +
                    y2 * (-1.0f / 720 +
                          y2 * (1.0f / 40320 + y2 * (-1.0f / 3628800 + y2 * (1.0f / 479001600))))));
    c = -sy;
    s = cy;
}

// Continues one wavenumber column down and sums its image at every output
// sample: column holds P(w, k) for w = 0 .. nw - 1; the image goes to
// img_re / img_im (nt values).
struct ColumnWork {
    std::vector<float> pr, pi, sr, si, ratio, omdt;
};

void continue_column(const float* col_re, const float* col_im, size_t nw, double kx, double dw,
                     double dt, std::span<const float> vint, double sin_max, float* img_re,
                     float* img_im, ColumnWork& w) {
    const size_t nt = vint.size();
    w.pr.assign(col_re, col_re + nw);
    w.pi.assign(col_im, col_im + nw);
    // w = 0 and the Nyquist frequency count half: the image is twice the
    // real part of the sum over w >= 0.
    w.pr[0] *= 0.5f;
    w.pi[0] *= 0.5f;
    w.pr[nw - 1] *= 0.5f;
    w.pi[nw - 1] *= 0.5f;
    w.sr.assign(nw, 0.0f);
    w.si.assign(nw, 0.0f);
    const double ak = std::abs(kx);
    // k / 2w and w dt of every frequency: the phase of one step at velocity v
    // is w dt sqrt(1 - (v k / 2w)^2), at most pi.
    w.ratio.assign(nw, 0.0f);
    w.omdt.assign(nw, 0.0f);
    for (size_t m = 1; m < nw; ++m) {
        const double om = static_cast<double>(m) * dw;
        w.ratio[m] = static_cast<float>(ak / (2.0 * om));
        w.omdt[m] = static_cast<float>(std::min(om * dt, std::numbers::pi));
    }
    size_t lo = 0;  // lowest live frequency: components below it have stopped
    if (ak > 0.0) lo = 1;
    float v_prev = -1.0f;
    for (size_t t = 0; t < nt; ++t) {
        if (t > 0) {
            const float v = vint[t];
            if (v != v_prev) {
                // The lowest frequency whose angle v k / 2w stays within the dip.
                const double wmin = static_cast<double>(v) * ak / (2.0 * sin_max);
                while (lo < nw && static_cast<double>(lo) * dw < wmin) ++lo;
                const float* ratio = w.ratio.data();
                const float* omdt = w.omdt.data();
                float* sr = w.sr.data();
                float* si = w.si.data();
                for (size_t m = lo; m < nw; ++m) {
                    const float sn = v * ratio[m];
                    const float q = std::sqrt(std::max(0.0f, 1.0f - sn * sn));
                    cos_sin(omdt[m] * q, sr[m], si[m]);
                }
                v_prev = v;
            }
        }
        float ar[8] = {}, ai[8] = {};
        size_t m = lo;
        if (t == 0) {
            for (; m + 8 <= nw; m += 8)
                for (size_t l = 0; l < 8; ++l) {
                    ar[l] += w.pr[m + l];
                    ai[l] += w.pi[m + l];
                }
            for (; m < nw; ++m) {
                ar[0] += w.pr[m];
                ai[0] += w.pi[m];
            }
        } else {
            float* pr = w.pr.data();
            float* pi = w.pi.data();
            const float* sr = w.sr.data();
            const float* si = w.si.data();
            for (; m + 8 <= nw; m += 8)
                for (size_t l = 0; l < 8; ++l) {
                    const size_t q = m + l;
                    const float r = pr[q] * sr[q] - pi[q] * si[q];
                    const float i = pr[q] * si[q] + pi[q] * sr[q];
                    pr[q] = r;
                    pi[q] = i;
                    ar[l] += r;
                    ai[l] += i;
                }
            for (; m < nw; ++m) {
                const float r = pr[m] * sr[m] - pi[m] * si[m];
                const float i = pr[m] * si[m] + pi[m] * sr[m];
                pr[m] = r;
                pi[m] = i;
                ar[0] += r;
                ai[0] += i;
            }
        }
        img_re[t] = ((ar[0] + ar[1]) + (ar[2] + ar[3])) + ((ar[4] + ar[5]) + (ar[6] + ar[7]));
        img_im[t] = ((ai[0] + ai[1]) + (ai[2] + ai[3])) + ((ai[4] + ai[5]) + (ai[6] + ai[7]));
        if (lo >= nw) {
            std::fill(img_re + t + 1, img_re + nt, 0.0f);
            std::fill(img_im + t + 1, img_im + nt, 0.0f);
            return;
        }
    }
}

}  // namespace

void phase_shift_migrate(std::span<const float> in, std::span<float> out, size_t ntr, size_t nt,
                         std::span<const float> vint, const PhaseShiftParams& p) {
    if (ntr == 0 || nt == 0) return;
    // Padding: the image at time tau reads the wavefield at time 0 only, so
    // what the continuation moves past time 0 and round the end of the
    // period never reaches it; a few traces of zeros keep the two edges of
    // the section apart.
    const size_t nt2 = power_of_two_at_least(nt + nt / 16 + 8);
    const size_t nx2 = power_of_two_at_least(ntr + ntr / 16 + 8);
    const size_t nw = nt2 / 2 + 1;
    const Transform ft(nt2), fx(nx2);

    // Time transform of every trace into the rows of a frequency-by-trace
    // matrix.
    std::vector<float> fre(nw * nx2, 0.0f), fim(nw * nx2, 0.0f);
    parallel_for(
        ntr,
        [&](size_t b, size_t e) {
            std::vector<float> re(nt2), im(nt2);
            for (size_t x = b; x < e; ++x) {
                std::fill(re.begin(), re.end(), 0.0f);
                std::fill(im.begin(), im.end(), 0.0f);
                std::copy(in.begin() + static_cast<ptrdiff_t>(x * nt),
                          in.begin() + static_cast<ptrdiff_t>((x + 1) * nt), re.begin());
                ft.forward(re.data(), im.data());
                for (size_t m = 0; m < nw; ++m) {
                    fre[m * nx2 + x] = re[m];
                    fim[m * nx2 + x] = im[m];
                }
            }
        },
        p.threads);
    // Space transform of every frequency.
    parallel_for(
        nw,
        [&](size_t b, size_t e) {
            for (size_t m = b; m < e; ++m) fx.forward(&fre[m * nx2], &fim[m * nx2]);
        },
        p.threads);

    // Downward continuation, one wavenumber column at a time.
    const double dw = 2.0 * std::numbers::pi / (static_cast<double>(nt2) * p.dt);
    const double dk = 2.0 * std::numbers::pi / (static_cast<double>(nx2) * p.dx);
    const double sin_max = std::sin(static_cast<double>(p.max_dip_deg) * std::numbers::pi / 180.0);
    std::vector<float> ire(nx2 * nt), iim(nx2 * nt);
    parallel_for(
        nx2,
        [&](size_t b, size_t e) {
            ColumnWork w;
            std::vector<float> cr(nw), ci(nw);
            for (size_t kk = b; kk < e; ++kk) {
                for (size_t m = 0; m < nw; ++m) {
                    cr[m] = fre[m * nx2 + kk];
                    ci[m] = fim[m * nx2 + kk];
                }
                const double signed_k = kk <= nx2 / 2
                                            ? static_cast<double>(kk)
                                            : static_cast<double>(kk) - static_cast<double>(nx2);
                continue_column(cr.data(), ci.data(), nw, signed_k * dk, dw, p.dt, vint.first(nt),
                                sin_max, &ire[kk * nt], &iim[kk * nt], w);
            }
        },
        p.threads);
    fre = {};
    fim = {};

    // Back to space at every output time.
    const float scale = 2.0f / (static_cast<float>(nt2) * static_cast<float>(nx2));
    parallel_for(
        nt,
        [&](size_t b, size_t e) {
            std::vector<float> re(nx2), im(nx2);
            for (size_t t = b; t < e; ++t) {
                for (size_t kk = 0; kk < nx2; ++kk) {
                    re[kk] = ire[kk * nt + t];
                    im[kk] = iim[kk * nt + t];
                }
                fx.inverse(re.data(), im.data());
                for (size_t x = 0; x < ntr; ++x) out[x * nt + t] = re[x] * scale;
            }
        },
        p.threads);
}

// ---------------------------------------------------------------- Kirchhoff

void half_derivative_2x(std::span<const float> trace, float dt, std::span<float> out) {
    const size_t n = trace.size();
    if (n == 0) return;
    const Transform ft(2 * n), ft2(4 * n);
    const size_t n2 = ft.size(), n4 = ft2.size();
    std::vector<float> re(n4, 0.0f), im(n4, 0.0f);
    std::copy(trace.begin(), trace.end(), re.begin());
    ft.forward(re.data(), im.data());
    const double dw = 2.0 * std::numbers::pi / (static_cast<double>(n2) * static_cast<double>(dt));
    const double c = std::cos(std::numbers::pi / 4.0);
    // Positive frequencies get sqrt(w) exp(-i pi/4); the negative ones, moved
    // to the top of the transform twice as long, its conjugate, so that the
    // trace stays real.  The Nyquist component is split between the two.
    for (size_t m = n2 / 2 + 1; m < n2; ++m) {
        re[m + n2] = re[m];
        im[m + n2] = im[m];
        re[m] = 0.0f;
        im[m] = 0.0f;
    }
    re[n2 / 2] *= 0.5f;
    im[n2 / 2] = 0.0f;
    re[n4 - n2 / 2] = re[n2 / 2];
    for (size_t m = 0; m < n4; ++m) {
        const bool negative = m > n4 / 2;
        const double om = (negative ? static_cast<double>(n4 - m) : static_cast<double>(m)) * dw;
        const double a = std::sqrt(om);
        const double hr = a * c, hi = negative ? a * c : -a * c;
        const double r = static_cast<double>(re[m]), i = static_cast<double>(im[m]);
        re[m] = static_cast<float>(r * hr - i * hi);
        im[m] = static_cast<float>(r * hi + i * hr);
    }
    ft2.inverse(re.data(), im.data());
    const float scale = 1.0f / static_cast<float>(n2);
    for (size_t k = 0; k < 2 * n && k < out.size(); ++k) out[k] = re[k] * scale;
}

void kirchhoff_migrate(std::span<const float> in, std::span<float> out, size_t ntr, size_t nt,
                       std::span<const float> vrms, const KirchhoffParams& p) {
    if (ntr == 0 || nt == 0) return;
    const double dt = p.dt, dx = p.dx;
    const double theta = static_cast<double>(p.max_dip_deg) * std::numbers::pi / 180.0;
    const double sin2 = std::sin(theta) * std::sin(theta), cos2 = std::cos(theta) * std::cos(theta);
    float vmin = vrms[0];
    for (float v : vrms.first(ntr * nt)) vmin = std::min(vmin, v);
    // Largest triangle half-width: the operator's step between neighbouring
    // traces, 2 dx sin(theta) / (v dt) samples.
    // The traces are taken at half the sample interval, so that the linear
    // interpolation between their samples loses little of the wavelet.
    const size_t nh = 2 * nt;
    const double dh = dt / 2.0;
    const int nmax =
        std::clamp(static_cast<int>(std::ceil(2.0 * dx * std::sin(theta) / (vmin * dh))) + 1, 1,
                   static_cast<int>(nh));
    const size_t pad = static_cast<size_t>(nmax) + 2;
    const size_t len = nh + 2 * pad;

    // The filtered traces as double integrals, entry q holding sample q - pad.
    std::vector<double> s2(ntr * len);
    parallel_for(
        ntr,
        [&](size_t b, size_t e) {
            std::vector<float> g(nh);
            for (size_t x = b; x < e; ++x) {
                half_derivative_2x(in.subspan(x * nt, nt), p.dt, g);
                double s1 = 0.0, acc = 0.0;
                double* row = &s2[x * len];
                for (size_t q = 0; q < len; ++q) {
                    if (q >= pad && q < pad + nh) s1 += static_cast<double>(g[q - pad]);
                    acc += s1;
                    row[q] = acc;
                }
            }
        },
        p.threads);

    const long reach = static_cast<long>(std::floor(static_cast<double>(p.aperture) / dx + 1e-9));
    const double w_const = dx / std::sqrt(std::numbers::pi / 2.0);
    parallel_for(
        ntr,
        [&](size_t b, size_t e) {
            std::vector<double> inv_v2(nt), w0(nt), v2(nt);
            for (size_t i = b; i < e; ++i) {
                const float* v = &vrms[i * nt];
                for (size_t k = 0; k < nt; ++k) {
                    const double vk = static_cast<double>(v[k]);
                    v2[k] = vk * vk;
                    inv_v2[k] = 1.0 / v2[k];
                    w0[k] = w_const / vk;
                }
                std::vector<double> acc(nt, 0.0);
                const long first = std::max(0L, static_cast<long>(i) - reach);
                const long last =
                    std::min(static_cast<long>(ntr) - 1, static_cast<long>(i) + reach);
                for (long j = first; j <= last; ++j) {
                    const double h = static_cast<double>(std::labs(j - static_cast<long>(i))) * dx;
                    const double h2x4 = 4.0 * h * h;
                    const double* row = &s2[static_cast<size_t>(j) * len];
                    // Triangle-smoothed sample s (half width n) of trace j.
                    auto tri = [&](long s, long n) {
                        const size_t c = static_cast<size_t>(s - 1 + static_cast<long>(pad));
                        const double nn = static_cast<double>(n * n);
                        return (row[c + static_cast<size_t>(n)] - 2.0 * row[c] +
                                row[c - static_cast<size_t>(n)]) /
                               nn;
                    };
                    for (size_t k = 0; k < nt; ++k) {
                        const double tau = static_cast<double>(k) * dt;
                        // Dip limit: 2h / (v t) <= sin(theta).
                        if (h2x4 * cos2 > sin2 * v2[k] * tau * tau) continue;
                        const double t2 = tau * tau + h2x4 * inv_v2[k];
                        const double t = std::sqrt(t2);
                        const double ts = t / dh;
                        if (ts >= static_cast<double>(nh - 1)) continue;
                        const long s = static_cast<long>(ts);
                        const double frac = ts - static_cast<double>(s);
                        long n = 1;
                        if (h > 0.0) {
                            const double half = 4.0 * h * dx * inv_v2[k] / (t * dh);
                            n = std::clamp(static_cast<long>(half + 0.5), 1L,
                                           static_cast<long>(nmax));
                        }
                        const double a = tri(s, n), c = tri(s + 1, n);
                        const double value = a + (c - a) * frac;
                        const double tsp = std::max(t, dt);
                        const double weight =
                            h > 0.0 ? w0[k] * (tau / t) / std::sqrt(tsp) : w0[k] / std::sqrt(tsp);
                        acc[k] += weight * value;
                    }
                }
                for (size_t k = 0; k < nt; ++k) out[i * nt + k] = static_cast<float>(acc[k]);
            }
        },
        p.threads);
}

}  // namespace seis
