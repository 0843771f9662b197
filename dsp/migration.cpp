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

namespace {

// The half-derivative filter with the two transforms made once for every
// trace: ft of a power of two at least twice the trace, ft2 twice as long.
void half_derivative_2x(std::span<const float> trace, float dt, std::span<float> out,
                        const Transform& ft, const Transform& ft2, std::vector<float>& re,
                        std::vector<float>& im) {
    const size_t n = trace.size();
    const size_t n2 = ft.size(), n4 = ft2.size();
    re.assign(n4, 0.0f);
    im.assign(n4, 0.0f);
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

// What every output sample of one output trace needs, whatever the input
// trace: its time squared, 1 / v^2, the dip limit's (v tau sin(theta))^2 and
// the weight's dx tau / (v sqrt(pi / 2)) (dx / (v sqrt(pi / 2)) for the
// trace itself, whose obliquity is 1).
struct OutputTrace {
    std::vector<float> tau2, inv_v2, dip2, w_tau, w_zero;
    std::vector<double> reach;  // running largest v tau: the first sample a distance can reach
};

// The operator of one distance h > 0 on one output trace, sample by sample
// from k0: the position of the diffraction time in half samples (ts, its
// whole part s and the fraction), the triangle's half width n and the
// weight, 0 where the dip or the end of the trace leave the term out.  Plain
// arithmetic over contiguous arrays without branches, which the compiler
// runs on vector instructions; the square roots and divisions are exactly
// rounded, so every path gives the same bits.
struct Terms {
    std::vector<int> s, n;
    std::vector<float> frac, weight;
};

template <bool zero_distance>
void operator_terms(const OutputTrace& o, size_t k0, size_t nt, float h, float dx, float dh,
                    float dt, int nmax, size_t nh, Terms& t) {
    const float h2x4 = 4.0f * h * h;
    const float inv_dh = 1.0f / dh;
    const float half_c = 4.0f * h * dx * inv_dh;  // half width = half_c / (v^2 t)
    const float last = static_cast<float>(nh - 1);
    const float widest = static_cast<float>(nmax);
    const float* tau2 = o.tau2.data();
    const float* inv_v2 = o.inv_v2.data();
    const float* dip2 = o.dip2.data();
    const float* wt = zero_distance ? o.w_zero.data() : o.w_tau.data();
    // The four outputs overlap nothing: said so, the loop needs no run-time
    // overlap checks, which would keep it from vector instructions.
    int* __restrict s = t.s.data();
    int* __restrict n = t.n.data();
    float* __restrict frac = t.frac.data();
    float* __restrict weight = t.weight.data();
    for (size_t k = k0; k < nt; ++k) {
        const float tt = std::sqrt(tau2[k] + h2x4 * inv_v2[k]);
        const float tp = std::max(tt, dt);
        const float r = 1.0f / std::sqrt(tp);  // t^(-1/2)
        const float inv_t = r * r;
        const float ts = tt * inv_dh;
        // Every load and product unconditional, and the two limits as
        // selects, so that the loop has no branches.
        const float w0 = wt[k], lim = dip2[k];
        const float wa = h2x4 <= lim ? w0 : 0.0f;
        const float w = last <= ts ? 0.0f : wa;
        const float tc = std::min(ts, last);
        const int si = static_cast<int>(tc);
        s[k] = si;
        frac[k] = tc - static_cast<float>(si);
        const float half = std::min(half_c * inv_v2[k] * inv_t + 0.5f, widest);
        if constexpr (zero_distance) {
            n[k] = 1;
            weight[k] = w * r;
        } else {
            n[k] = std::max(static_cast<int>(half), 1);
            weight[k] = w * (r * inv_t);  // wt holds tau: (tau / t) / sqrt(t)
        }
    }
}

}  // namespace

void half_derivative_2x(std::span<const float> trace, float dt, std::span<float> out) {
    const size_t n = trace.size();
    if (n == 0) return;
    const Transform ft(2 * n), ft2(2 * Transform(2 * n).size());
    std::vector<float> re, im;
    half_derivative_2x(trace, dt, out, ft, ft2, re, im);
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
    const Transform ft(2 * nt), ft2(2 * ft.size());
    parallel_for(
        ntr,
        [&](size_t b, size_t e) {
            std::vector<float> g(nh), re, im;
            for (size_t x = b; x < e; ++x) {
                half_derivative_2x(in.subspan(x * nt, nt), p.dt, g, ft, ft2, re, im);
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

    // 1 / n^2 of every triangle half width.
    std::vector<double> inv_nn(static_cast<size_t>(nmax) + 1, 0.0);
    for (size_t n = 1; n < inv_nn.size(); ++n)
        inv_nn[n] = 1.0 / static_cast<double>(n * n);
    const long reach = static_cast<long>(std::floor(static_cast<double>(p.aperture) / dx + 1e-9));
    const double w_const = dx / std::sqrt(std::numbers::pi / 2.0);
    const double dip_ratio = sin2 / cos2;  // (2h)^2 <= tan^2(theta) (v tau)^2
    // Each output sample sums its terms in one fixed order, the output
    // trace's own input trace first, then the pairs at distances 1, 2, ...
    // (left, right): the same bits whatever the split between threads.
    parallel_for(
        ntr,
        [&](size_t b, size_t e) {
            OutputTrace o;
            o.tau2.resize(nt);
            o.inv_v2.resize(nt);
            o.dip2.resize(nt);
            o.w_tau.resize(nt);
            o.w_zero.resize(nt);
            o.reach.resize(nt);
            Terms t;
            t.s.resize(nt);
            t.n.resize(nt);
            t.frac.resize(nt);
            t.weight.resize(nt);
            std::vector<double> acc(nt);
            for (size_t i = b; i < e; ++i) {
                const float* v = &vrms[i * nt];
                double top = 0.0;
                for (size_t k = 0; k < nt; ++k) {
                    const double vk = static_cast<double>(v[k]);
                    const double tau = static_cast<double>(k) * dt;
                    o.tau2[k] = static_cast<float>(tau * tau);
                    o.inv_v2[k] = static_cast<float>(1.0 / (vk * vk));
                    o.dip2[k] = static_cast<float>(dip_ratio * vk * vk * tau * tau);
                    o.w_tau[k] = static_cast<float>(w_const / vk * tau);
                    o.w_zero[k] = static_cast<float>(w_const / vk);
                    top = std::max(top, static_cast<double>(o.dip2[k]));
                    o.reach[k] = top;
                }
                std::fill(acc.begin(), acc.end(), 0.0);
                const long ii = static_cast<long>(i);
                const long dmax = std::min(reach, std::max(ii, static_cast<long>(ntr) - 1 - ii));
                for (long d = 0; d <= dmax; ++d) {
                    const float h = static_cast<float>(static_cast<double>(d) * dx);
                    // The first sample whose dip limit lets distance h in.
                    const float h2x4 = 4.0f * h * h;
                    const size_t k0 = static_cast<size_t>(
                        std::lower_bound(o.reach.begin(), o.reach.end(),
                                         static_cast<double>(h2x4)) -
                        o.reach.begin());
                    if (k0 >= nt) break;
                    const float fdx = static_cast<float>(dx), fdh = static_cast<float>(dh),
                                fdt = static_cast<float>(dt);
                    if (d == 0)
                        operator_terms<true>(o, k0, nt, h, fdx, fdh, fdt, nmax, nh, t);
                    else
                        operator_terms<false>(o, k0, nt, h, fdx, fdh, fdt, nmax, nh, t);
                    // Triangle-smoothed samples s and s + 1 of a trace (half
                    // width n), interpolated.
                    auto value = [&](const double* row, size_t k) {
                        const size_t c = static_cast<size_t>(t.s[k]) + pad - 1;
                        const size_t n = static_cast<size_t>(t.n[k]);
                        const double a = row[c + n] - 2.0 * row[c] + row[c - n];
                        const double z = row[c + 1 + n] - 2.0 * row[c + 1] + row[c + 1 - n];
                        const double f = static_cast<double>(t.frac[k]);
                        return (a + (z - a) * f) * inv_nn[n];
                    };
                    const long jl = ii - d, jr = ii + d;
                    const bool left = jl >= 0 && d <= reach;
                    const bool right = d > 0 && jr < static_cast<long>(ntr);
                    const double* rl = left ? &s2[static_cast<size_t>(jl) * len] : nullptr;
                    const double* rr = right ? &s2[static_cast<size_t>(jr) * len] : nullptr;
                    if (left && right) {
                        for (size_t k = k0; k < nt; ++k)
                            acc[k] += static_cast<double>(t.weight[k]) *
                                      (value(rl, k) + value(rr, k));
                    } else {
                        const double* row = left ? rl : rr;
                        for (size_t k = k0; k < nt; ++k)
                            acc[k] += static_cast<double>(t.weight[k]) * value(row, k);
                    }
                }
                for (size_t k = 0; k < nt; ++k) out[i * nt + k] = static_cast<float>(acc[k]);
            }
        },
        p.threads);
}

}  // namespace seis
