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

size_t transform_size_at_least(size_t n) {
    for (size_t m = std::max<size_t>(2, n + (n & 1));; m += 2) {
        size_t r = m;
        for (size_t f : {2, 3, 5})
            while (r % f == 0) r /= f;
        if (r == 1) return m;
    }
}

Transform::Transform(size_t n) : n_(transform_size_at_least(n)) {
    // Radix 4 as long as it goes, then 2, 3 and 5.
    size_t r = n_;
    while (r % 4 == 0) {
        factors_.push_back(4);
        r /= 4;
    }
    for (size_t f : {2, 3, 5})
        while (r % f == 0) {
            factors_.push_back(f);
            r /= f;
        }
    cos_.resize(n_);
    sin_.resize(n_);
    for (size_t k = 0; k < n_; ++k) {
        const double a = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n_);
        cos_[k] = static_cast<float>(std::cos(a));
        sin_[k] = static_cast<float>(-std::sin(a));
    }
}

void Transform::forward(float* re, float* im) const {
    // The passes write out of place, to a scratch area of the thread's own.
    thread_local std::vector<float> r, i;
    r.resize(n_);
    i.resize(n_);
    pass(re, im, 1, r.data(), i.data(), n_, 0);
    std::copy(r.begin(), r.begin() + static_cast<ptrdiff_t>(n_), re);
    std::copy(i.begin(), i.begin() + static_cast<ptrdiff_t>(n_), im);
}

// The inverse as the conjugate of the forward transform of the conjugate.
void Transform::inverse(float* re, float* im) const {
    for (size_t k = 0; k < n_; ++k) im[k] = -im[k];
    forward(re, im);
    for (size_t k = 0; k < n_; ++k) im[k] = -im[k];
}

// Decimation in time: the n points of the input taken every `stride` are
// split by the first factor p into p transforms of n / p points, each
// written contiguously to the output, then combined by butterflies of p
// points.
void Transform::pass(const float* ir, const float* ii, size_t stride, float* orr, float* oi,
                     size_t n, size_t level) const {
    if (n == 1) {
        orr[0] = ir[0];
        oi[0] = ii[0];
        return;
    }
    const size_t p = factors_[level], m = n / p;
    for (size_t q = 0; q < p; ++q)
        pass(ir + q * stride, ii + q * stride, stride * p, orr + q * m, oi + q * m, m, level + 1);
    const size_t step = n_ / n;  // exp(-2 pi i j / n) is entry j * step
    float ar[5], ai[5];
    for (size_t k = 0; k < m; ++k) {
        ar[0] = orr[k];
        ai[0] = oi[k];
        for (size_t q = 1; q < p; ++q) {
            const size_t at = q * k * step;
            const float wr = cos_[at], wi = sin_[at];
            const float xr = orr[k + q * m], xi = oi[k + q * m];
            ar[q] = xr * wr - xi * wi;
            ai[q] = xr * wi + xi * wr;
        }
        if (p == 2) {
            orr[k] = ar[0] + ar[1];
            oi[k] = ai[0] + ai[1];
            orr[k + m] = ar[0] - ar[1];
            oi[k + m] = ai[0] - ai[1];
        } else if (p == 4) {
            // exp(-2 pi i / 4) = -i.
            const float sr = ar[0] + ar[2], si = ai[0] + ai[2];
            const float dr = ar[0] - ar[2], di = ai[0] - ai[2];
            const float tr = ar[1] + ar[3], ti = ai[1] + ai[3];
            const float ur = ar[1] - ar[3], ui = ai[1] - ai[3];
            orr[k] = sr + tr;
            oi[k] = si + ti;
            orr[k + m] = dr + ui;
            oi[k + m] = di - ur;
            orr[k + 2 * m] = sr - tr;
            oi[k + 2 * m] = si - ti;
            orr[k + 3 * m] = dr - ui;
            oi[k + 3 * m] = di + ur;
        } else if (p == 3) {
            // exp(-2 pi i / 3) = -1/2 - i sqrt(3)/2.
            const float h = 0.866025403784438647f;
            const float tr = ar[1] + ar[2], ti = ai[1] + ai[2];
            const float mr = ar[0] - 0.5f * tr, mi = ai[0] - 0.5f * ti;
            const float sr = h * (ar[1] - ar[2]), si = h * (ai[1] - ai[2]);
            orr[k] = ar[0] + tr;
            oi[k] = ai[0] + ti;
            orr[k + m] = mr + si;
            oi[k + m] = mi - sr;
            orr[k + 2 * m] = mr - si;
            oi[k + 2 * m] = mi + sr;
        } else {
            // Radix 5: cos and sin of 2 pi / 5 and 4 pi / 5.
            const float c1 = 0.309016994374947424f, c2 = -0.809016994374947424f;
            const float s1 = 0.951056516295153572f, s2 = 0.587785252292473129f;
            const float b1r = ar[1] + ar[4], b1i = ai[1] + ai[4];
            const float b2r = ar[2] + ar[3], b2i = ai[2] + ai[3];
            const float d1r = ar[1] - ar[4], d1i = ai[1] - ai[4];
            const float d2r = ar[2] - ar[3], d2i = ai[2] - ai[3];
            const float e1r = ar[0] + c1 * b1r + c2 * b2r, e1i = ai[0] + c1 * b1i + c2 * b2i;
            const float e2r = ar[0] + c2 * b1r + c1 * b2r, e2i = ai[0] + c2 * b1i + c1 * b2i;
            const float f1r = s1 * d1r + s2 * d2r, f1i = s1 * d1i + s2 * d2i;
            const float f2r = s2 * d1r - s1 * d2r, f2i = s2 * d1i - s1 * d2i;
            orr[k] = ar[0] + b1r + b2r;
            oi[k] = ai[0] + b1i + b2i;
            orr[k + m] = e1r + f1i;
            oi[k + m] = e1i - f1r;
            orr[k + 4 * m] = e1r - f1i;
            oi[k + 4 * m] = e1i + f1r;
            orr[k + 2 * m] = e2r + f2i;
            oi[k + 2 * m] = e2i - f2r;
            orr[k + 3 * m] = e2r - f2i;
            oi[k + 3 * m] = e2i + f2r;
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

// Continues the wavenumber columns +k and -k down together (one column for
// k = 0 and the Nyquist wavenumber) and sums their images at every output
// sample.  The phase of a step depends on |k| only, so the two columns share
// the multipliers exp(i w dt sqrt(1 - (v k / 2w)^2)): computed (and kept)
// where the interval velocity changes, reused where it does not.  col_re[c]
// / col_im[c] hold P(w, k) of column c for w = 0 .. nw - 1; its image goes
// to img_re[c] / img_im[c] (nt values).
struct PairWork {
    std::vector<float> pr[2], pi[2], sr, si, ratio, omdt;
    uint64_t updates = 0, multipliers = 0;  // counts of the work done
};

template <size_t NC>
void continue_pair(const float* const* col_re, const float* const* col_im, size_t nw, double ak,
                   double dw, double dt, std::span<const float> vint, double sin_max,
                   float* const* img_re, float* const* img_im, PairWork& w) {
    const size_t nt = vint.size();
    for (size_t c = 0; c < NC; ++c) {
        w.pr[c].assign(col_re[c], col_re[c] + nw);
        w.pi[c].assign(col_im[c], col_im[c] + nw);
        // w = 0 and the Nyquist frequency count half: the image is twice the
        // real part of the sum over w >= 0.
        w.pr[c][0] *= 0.5f;
        w.pi[c][0] *= 0.5f;
        w.pr[c][nw - 1] *= 0.5f;
        w.pi[c][nw - 1] *= 0.5f;
    }
    w.sr.assign(nw, 0.0f);
    w.si.assign(nw, 0.0f);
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
    float* pr[NC];
    float* pi[NC];
    for (size_t c = 0; c < NC; ++c) {
        pr[c] = w.pr[c].data();
        pi[c] = w.pi[c].data();
    }
    float* sr = w.sr.data();
    float* si = w.si.data();
    const float* ratio = w.ratio.data();
    const float* omdt = w.omdt.data();
    for (size_t t = 0; t < nt; ++t) {
        // Eight partial sums per column, the one a frequency goes to fixed by
        // the column and the sample alone: the sums never depend on the
        // thread that takes the column.
        float ar[NC][8] = {}, ai[NC][8] = {};
        // One step of frequency q: the multiplier applied and summed.
        auto step = [&](size_t q, size_t l) {
            for (size_t c = 0; c < NC; ++c) {
                const float r = pr[c][q] * sr[q] - pi[c][q] * si[q];
                const float i = pr[c][q] * si[q] + pi[c][q] * sr[q];
                pr[c][q] = r;
                pi[c][q] = i;
                ar[c][l] += r;
                ai[c][l] += i;
            }
        };
        size_t m = lo;
        if (t == 0) {
            for (; m < nw; ++m)
                for (size_t c = 0; c < NC; ++c) {
                    ar[c][(m - lo) % 8] += pr[c][m];
                    ai[c][(m - lo) % 8] += pi[c][m];
                }
        } else {
            const float v = vint[t];
            if (v != v_prev) {
                // The lowest frequency whose angle v k / 2w stays within the dip.
                const double wmin = static_cast<double>(v) * ak / (2.0 * sin_max);
                while (lo < nw && static_cast<double>(lo) * dw < wmin) ++lo;
                m = lo;
                // New multipliers, made and applied in one pass.
                w.multipliers += nw - m;
                for (; m + 8 <= nw; m += 8) {
                    for (size_t l = 0; l < 8; ++l) {
                        const size_t q = m + l;
                        const float sn = v * ratio[q];
                        const float root = std::sqrt(std::max(0.0f, 1.0f - sn * sn));
                        cos_sin(omdt[q] * root, sr[q], si[q]);
                    }
                    for (size_t l = 0; l < 8; ++l) step(m + l, l);
                }
                for (; m < nw; ++m) {
                    const float sn = v * ratio[m];
                    const float root = std::sqrt(std::max(0.0f, 1.0f - sn * sn));
                    cos_sin(omdt[m] * root, sr[m], si[m]);
                    step(m, (m - lo) % 8);
                }
                v_prev = v;
            } else {
                for (; m + 8 <= nw; m += 8)
                    for (size_t l = 0; l < 8; ++l) step(m + l, l);
                for (; m < nw; ++m) step(m, (m - lo) % 8);
            }
            w.updates += NC * (nw - lo);
        }
        for (size_t c = 0; c < NC; ++c) {
            const float* a = ar[c];
            const float* b = ai[c];
            img_re[c][t] = ((a[0] + a[1]) + (a[2] + a[3])) + ((a[4] + a[5]) + (a[6] + a[7]));
            img_im[c][t] = ((b[0] + b[1]) + (b[2] + b[3])) + ((b[4] + b[5]) + (b[6] + b[7]));
        }
        if (lo >= nw) {
            for (size_t c = 0; c < NC; ++c) {
                std::fill(img_re[c] + t + 1, img_re[c] + nt, 0.0f);
                std::fill(img_im[c] + t + 1, img_im[c] + nt, 0.0f);
            }
            return;
        }
    }
}

}  // namespace

void phase_shift_migrate(std::span<const float> in, std::span<float> out, size_t ntr, size_t nt,
                         std::span<const float> vint, const PhaseShiftParams& p,
                         MigrationWork* work) {
    if (ntr == 0 || nt == 0) return;
    // Padding.  The image at time tau reads the wavefield at time 0 only;
    // what the continuation moves past time 0 goes round to the end of the
    // period and must not come round to time 0 again.  A component at the
    // largest propagation angle theta moves up tau / cos(theta) in the
    // continuation to tau, so the period holds nt / cos(theta) samples and a
    // margin.  Sideways it moves v dt / 2 tan(theta) a step, so the traces
    // of zeros beside the section are as wide as the largest of those sums:
    // what moves out of one edge never comes in at the other.
    const double theta = static_cast<double>(p.max_dip_deg) * std::numbers::pi / 180.0;
    const size_t down = static_cast<size_t>(std::ceil(static_cast<double>(nt) / std::cos(theta)));
    double depth = 0.0;  // sum of v dt / 2
    for (size_t t = 0; t < nt; ++t)
        depth += static_cast<double>(vint[t]) * static_cast<double>(p.dt) / 2.0;
    const size_t aside =
        static_cast<size_t>(std::ceil(depth * std::tan(theta) / static_cast<double>(p.dx)));
    const Transform ft(down + nt / 16 + 8), fx(ntr + aside + ntr / 16 + 8);
    const size_t nt2 = ft.size(), nx2 = fx.size();
    const size_t nw = nt2 / 2 + 1;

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

    // Downward continuation, one pair of wavenumber columns +k, -k at a
    // time.  Low wavenumbers have the most live frequencies, so the pairs
    // are dealt out in turn (pair j to piece j mod pieces) to even out the
    // pieces' work; every pair's result is the same whichever piece takes it.
    const double dw = 2.0 * std::numbers::pi / (static_cast<double>(nt2) * p.dt);
    const double dk = 2.0 * std::numbers::pi / (static_cast<double>(nx2) * p.dx);
    const double sin_max = std::sin(static_cast<double>(p.max_dip_deg) * std::numbers::pi / 180.0);
    std::vector<float> ire(nx2 * nt), iim(nx2 * nt);
    const size_t pairs = nx2 / 2 + 1;
    const size_t pieces = std::max<size_t>(1, std::min<size_t>(p.threads, pairs));
    std::vector<uint64_t> updates(pieces, 0), multipliers(pieces, 0);
    parallel_for(
        pieces,
        [&](size_t b, size_t e) {
            PairWork w;
            std::vector<float> cr[2], ci[2];
            for (auto& v : cr) v.resize(nw);
            for (auto& v : ci) v.resize(nw);
            for (size_t piece = b; piece < e; ++piece)
                for (size_t kk = piece; kk < pairs; kk += pieces) {
                    const size_t cols[2] = {kk, nx2 - kk};
                    const size_t nc = (kk == 0 || kk == nx2 / 2) ? 1 : 2;
                    const float* col_re[2] = {cr[0].data(), cr[1].data()};
                    const float* col_im[2] = {ci[0].data(), ci[1].data()};
                    float *img_re[2], *img_im[2];
                    for (size_t c = 0; c < nc; ++c) {
                        for (size_t m = 0; m < nw; ++m) {
                            cr[c][m] = fre[m * nx2 + cols[c]];
                            ci[c][m] = fim[m * nx2 + cols[c]];
                        }
                        img_re[c] = &ire[cols[c] * nt];
                        img_im[c] = &iim[cols[c] * nt];
                    }
                    const double ak = static_cast<double>(kk) * dk;
                    if (nc == 1)
                        continue_pair<1>(col_re, col_im, nw, ak, dw, p.dt, vint.first(nt), sin_max,
                                         img_re, img_im, w);
                    else
                        continue_pair<2>(col_re, col_im, nw, ak, dw, p.dt, vint.first(nt), sin_max,
                                         img_re, img_im, w);
                    updates[piece] += w.updates;
                    multipliers[piece] += w.multipliers;
                    w.updates = w.multipliers = 0;
                }
        },
        static_cast<unsigned>(pieces));
    if (work) {
        work->time_points = nt2;
        work->trace_points = nx2;
        for (size_t i = 0; i < pieces; ++i) {
            work->updates += updates[i];
            work->multipliers += multipliers[i];
        }
    }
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
// trace: ft at least twice as long as the trace, ft2 twice as long as ft.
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
    const Transform ft(2 * n), ft2(2 * ft.size());
    std::vector<float> re, im;
    half_derivative_2x(trace, dt, out, ft, ft2, re, im);
}

void kirchhoff_migrate(std::span<const float> in, std::span<float> out, size_t ntr, size_t nt,
                       std::span<const float> vrms, const KirchhoffParams& p, MigrationWork* work) {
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
    for (size_t n = 1; n < inv_nn.size(); ++n) inv_nn[n] = 1.0 / static_cast<double>(n * n);
    const long reach = static_cast<long>(std::floor(static_cast<double>(p.aperture) / dx + 1e-9));
    const double w_const = dx / std::sqrt(std::numbers::pi / 2.0);
    const double dip_ratio = sin2 / cos2;  // (2h)^2 <= tan^2(theta) (v tau)^2
    // Each output sample sums its terms in one fixed order, the output
    // trace's own input trace first, then the pairs at distances 1, 2, ...
    // (left, right): the same bits whatever the split between threads.
    std::vector<uint64_t> terms(ntr, 0);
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
                    const size_t k0 =
                        static_cast<size_t>(std::lower_bound(o.reach.begin(), o.reach.end(),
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
                    const bool left = jl >= 0;
                    const bool right = d > 0 && jr < static_cast<long>(ntr);
                    const double* rl = left ? &s2[static_cast<size_t>(jl) * len] : nullptr;
                    const double* rr = right ? &s2[static_cast<size_t>(jr) * len] : nullptr;
                    terms[i] += (nt - k0) * ((left ? 1u : 0u) + (right ? 1u : 0u));
                    if (left && right) {
                        for (size_t k = k0; k < nt; ++k)
                            acc[k] +=
                                static_cast<double>(t.weight[k]) * (value(rl, k) + value(rr, k));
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
    if (work)
        for (uint64_t n : terms) work->terms += n;
}

}  // namespace seis
