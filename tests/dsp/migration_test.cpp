// The migration operators on sections built here from their formulas:
// diffractors must collapse, dips must follow the migration equation, a flat
// reflector must keep its time and amplitude, and both methods must agree.
// Every measure is taken here from the samples, independently of the code.
#include "dsp/migration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

namespace {

using seis::KirchhoffParams;
using seis::PhaseShiftParams;

constexpr double kPi = std::numbers::pi;

double ricker(double t, double f) {
    const double a = kPi * kPi * f * f * t * t;
    return (1.0 - 2.0 * a) * std::exp(-a);
}

struct Grid {
    size_t ntr = 128;
    size_t nt = 300;
    double dt = 0.004;
    double dx = 12.5;
    double f = 20.0;
};

struct Point {
    double trace;  // position in traces
    double tau;    // two-way time, s
};

// The zero-offset response of point diffractors in a medium of velocity v(t)
// given as RMS velocity at the apex time: a Ricker wavelet along each
// hyperbola, falling off as (tau / t)^1.5.
std::vector<float> diffractors(const Grid& g, const std::vector<Point>& pts,
                               const std::vector<double>& vrms_at) {
    std::vector<float> s(g.ntr * g.nt, 0.0f);
    for (size_t pi = 0; pi < pts.size(); ++pi) {
        const Point& p = pts[pi];
        const double v = vrms_at[pi];
        for (size_t x = 0; x < g.ntr; ++x) {
            const double h = (static_cast<double>(x) - p.trace) * g.dx;
            const double t = std::sqrt(p.tau * p.tau + 4.0 * h * h / (v * v));
            const double a = std::pow(p.tau / t, 1.5);
            for (size_t k = 0; k < g.nt; ++k)
                s[x * g.nt + k] +=
                    static_cast<float>(a * ricker(static_cast<double>(k) * g.dt - t, g.f));
        }
    }
    return s;
}

// A reflector on every trace at t(x) = t0 + slope * (x - x0) dx.
std::vector<float> line_event(const Grid& g, double t0, double x0, double slope) {
    std::vector<float> s(g.ntr * g.nt, 0.0f);
    for (size_t x = 0; x < g.ntr; ++x) {
        const double t = t0 + slope * (static_cast<double>(x) - x0) * g.dx;
        for (size_t k = 0; k < g.nt; ++k)
            s[x * g.nt + k] = static_cast<float>(ricker(static_cast<double>(k) * g.dt - t, g.f));
    }
    return s;
}

std::vector<float> migrate(int method, const Grid& g, const std::vector<float>& in, double v,
                           unsigned threads = 1, float dip = 60.0f, float aperture = 1200.0f) {
    std::vector<float> out(in.size(), 0.0f);
    if (method == 1) {
        PhaseShiftParams p;
        p.dt = static_cast<float>(g.dt);
        p.dx = static_cast<float>(g.dx);
        p.max_dip_deg = dip;
        p.threads = threads;
        std::vector<float> vint(g.nt, static_cast<float>(v));
        seis::phase_shift_migrate(in, out, g.ntr, g.nt, vint, p);
    } else {
        KirchhoffParams p;
        p.dt = static_cast<float>(g.dt);
        p.dx = static_cast<float>(g.dx);
        p.max_dip_deg = dip;
        p.aperture = aperture;
        p.threads = threads;
        std::vector<float> vrms(g.ntr * g.nt, static_cast<float>(v));
        seis::kirchhoff_migrate(in, out, g.ntr, g.nt, vrms, p);
    }
    return out;
}

// The sample of largest magnitude within a window around (trace, sample).
struct Peak {
    long trace, sample;
    double value;
};
Peak peak_near(const Grid& g, const std::vector<float>& s, long tr, long k, long dtr, long dk) {
    Peak best{tr, k, 0.0};
    for (long x = std::max(0L, tr - dtr);
         x <= std::min<long>(static_cast<long>(g.ntr) - 1, tr + dtr); ++x)
        for (long j = std::max(0L, k - dk);
             j <= std::min<long>(static_cast<long>(g.nt) - 1, k + dk); ++j) {
            const double a = std::abs(s[static_cast<size_t>(x) * g.nt + static_cast<size_t>(j)]);
            if (a > best.value) best = {x, j, a};
        }
    return best;
}

class Methods : public ::testing::TestWithParam<int> {};

// Every diffractor's energy gathers at its place: the largest sample lies
// within one trace and two samples, and more than 80 % of the section's
// energy lies within 3 traces and 5 samples of the diffractors.
TEST_P(Methods, DiffractorsCollapse) {
    const Grid g;
    const double v = 2000.0;
    const std::vector<Point> pts = {{40.0, 0.40}, {64.0, 0.70}, {90.0, 0.55}};
    const auto in = diffractors(g, pts, std::vector<double>(pts.size(), v));
    const auto out = migrate(GetParam(), g, in, v);

    std::vector<char> near(g.ntr * g.nt, 0);
    for (const Point& p : pts) {
        const long tr = std::lround(p.trace), k = std::lround(p.tau / g.dt);
        const Peak pk = peak_near(g, out, tr, k, 8, 12);
        EXPECT_LE(std::labs(pk.trace - tr), 1) << "diffractor at trace " << tr;
        EXPECT_LE(std::labs(pk.sample - k), 2) << "diffractor at sample " << k;
        for (long x = tr - 3; x <= tr + 3; ++x)
            for (long j = k - 5; j <= k + 5; ++j)
                near[static_cast<size_t>(x) * g.nt + static_cast<size_t>(j)] = 1;
    }
    double total = 0.0, inside = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double e = static_cast<double>(out[i]) * out[i];
        total += e;
        if (near[i]) inside += e;
    }
    ASSERT_GT(total, 0.0);
    EXPECT_GT(inside / total, 0.8);
}

// sin(migrated dip) = tan(unmigrated dip), both in the time section scaled by
// v / 2: a reflector dipping 30 degrees shows a time slope 2 sin(30) / v
// before migration and 2 tan(30) / v after.  The slope is measured from the
// peaks of the middle traces by least squares.
TEST_P(Methods, DipFollowsTheMigrationEquation) {
    const Grid g;
    const double v = 2000.0;
    const double dip = 30.0 * kPi / 180.0;
    const double slope_in = 2.0 * std::sin(dip) / v;  // s per length unit
    const double x0 = 64.0, t0 = 0.6;
    const auto in = line_event(g, t0, x0, slope_in);
    const auto out = migrate(GetParam(), g, in, v);

    // The plane meets the surface at xa, x0 - xa = v t0 / (2 sin(dip)); migrated,
    // its time below x is 2 (x - xa) tan(dip) / v.  Each trace's peak is
    // searched within 6 samples of that line and placed between samples by a
    // parabola.
    const double xa = x0 * g.dx - v * t0 / (2.0 * std::sin(dip));
    std::vector<double> xs, ts;
    for (long x = 56; x <= 72; ++x) {
        const double xpos = static_cast<double>(x) * g.dx;
        const long guess = std::lround(2.0 * (xpos - xa) * std::tan(dip) / v / g.dt);
        const Peak pk = peak_near(g, out, x, guess, 0, 6);
        const size_t base = static_cast<size_t>(x) * g.nt;
        const double a = out[base + static_cast<size_t>(pk.sample) - 1];
        const double b = out[base + static_cast<size_t>(pk.sample)];
        const double c = out[base + static_cast<size_t>(pk.sample) + 1];
        const double d = 0.5 * (a - c) / (a - 2.0 * b + c);
        xs.push_back(xpos);
        ts.push_back((static_cast<double>(pk.sample) + d) * g.dt);
    }
    double mx = 0, mt = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        mx += xs[i];
        mt += ts[i];
    }
    mx /= static_cast<double>(xs.size());
    mt /= static_cast<double>(xs.size());
    double sxx = 0, sxt = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        sxx += (xs[i] - mx) * (xs[i] - mx);
        sxt += (xs[i] - mx) * (ts[i] - mt);
    }
    const double measured = sxt / sxx;
    // Migrated dip from the measured slope, against asin(tan(unmigrated)).
    const double unmigrated = std::atan(v / 2.0 * slope_in);
    const double expected = std::asin(std::tan(unmigrated));
    const double got = std::atan(v / 2.0 * measured);
    EXPECT_NEAR(got * 180.0 / kPi, expected * 180.0 / kPi, 1.0);
}

// A flat reflector keeps its time and its amplitude within 2 %.
TEST_P(Methods, FlatReflectorKeepsTimeAndAmplitude) {
    const Grid g;
    const double v = 2000.0, t0 = 0.6;
    const auto in = line_event(g, t0, 0.0, 0.0);
    const auto out = migrate(GetParam(), g, in, v);
    for (long x : {50L, 64L, 78L}) {
        const long k = std::lround(t0 / g.dt);
        const Peak pk = peak_near(g, out, x, k, 0, 10);
        const size_t base = static_cast<size_t>(x) * g.nt;
        const double a = out[base + static_cast<size_t>(pk.sample) - 1];
        const double b = out[base + static_cast<size_t>(pk.sample)];
        const double c = out[base + static_cast<size_t>(pk.sample) + 1];
        const double d = 0.5 * (a - c) / (a - 2.0 * b + c);
        const double t = (static_cast<double>(pk.sample) + d) * g.dt;
        const double amp = b - 0.25 * (a - c) * d;
        EXPECT_NEAR(t, t0, 0.02 * t0) << "trace " << x;
        EXPECT_NEAR(amp, 1.0, 0.02) << "trace " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Migration, Methods, ::testing::Values(1, 2), [](const auto& param_info) {
    return param_info.param == 1 ? "PhaseShift" : "Kirchhoff";
});

// The two methods give much the same image of a diffractor section.
TEST(Migration, PhaseShiftAndKirchhoffCorrelate) {
    const Grid g;
    const double v = 2000.0;
    const std::vector<Point> pts = {{40.0, 0.40}, {64.0, 0.70}, {90.0, 0.55}};
    const auto in = diffractors(g, pts, std::vector<double>(pts.size(), v));
    const auto a = migrate(1, g, in, v);
    const auto b = migrate(2, g, in, v);
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ab += static_cast<double>(a[i]) * b[i];
        aa += static_cast<double>(a[i]) * a[i];
        bb += static_cast<double>(b[i]) * b[i];
    }
    EXPECT_GT(ab / std::sqrt(aa * bb), 0.9);
}

// Any number of threads gives the same bits as one.
TEST_P(Methods, ThreadsGiveTheSameBits) {
    Grid g;
    g.ntr = 61;
    g.nt = 150;
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<float> in(g.ntr * g.nt);
    for (auto& s : in) s = noise(rng);
    const auto one = migrate(GetParam(), g, in, 1800.0, 1);
    for (unsigned t : {2u, 3u, 7u}) {
        const auto many = migrate(GetParam(), g, in, 1800.0, t);
        ASSERT_EQ(0, std::memcmp(one.data(), many.data(), one.size() * sizeof(float)))
            << t << " threads";
    }
}

// Dix and its inverse: a two-layer medium worked by hand, and the round trip.
TEST(Migration, DixConversions) {
    // Interval 2000 for samples 1..10, 3000 from 11 on: at sample 20 the RMS
    // velocity is sqrt((10 * 2000^2 + 10 * 3000^2) / 20).
    std::vector<float> vint(21, 2000.0f), vrms(21), back(21);
    for (size_t k = 11; k < 21; ++k) vint[k] = 3000.0f;
    seis::rms_from_interval(vint, vrms);
    EXPECT_NEAR(vrms[20], std::sqrt((10.0 * 4e6 + 10.0 * 9e6) / 20.0), 0.01);
    EXPECT_FLOAT_EQ(vrms[10], 2000.0f);
    EXPECT_EQ(seis::interval_from_rms(vrms, back), vrms.size());
    for (size_t k = 0; k < back.size(); ++k) EXPECT_NEAR(back[k], vint[k], 0.5) << k;
    // An RMS velocity that falls too fast has no interval velocity.
    std::vector<float> bad = {2000.0f, 2000.0f, 1000.0f};
    std::vector<float> out(3);
    EXPECT_EQ(seis::interval_from_rms(bad, out), 2u);
}

// The transform against the sum that defines it, for lengths of every radix
// (4 and 2; 4, 3 and 5; 2, 3 and 5), and the lengths a request rounds up to.
TEST(Migration, TransformMatchesTheDefinition) {
    for (size_t n : {16u, 60u, 90u}) {
        seis::Transform t(n);
        ASSERT_EQ(t.size(), n);
        std::vector<float> re(n), im(n);
        for (size_t i = 0; i < n; ++i) {
            re[i] = static_cast<float>(std::sin(0.7 * static_cast<double>(i)) +
                                       0.1 * static_cast<double>(i));
            im[i] = static_cast<float>(std::cos(1.3 * static_cast<double>(i)));
        }
        const auto r0 = re, i0 = im;
        t.forward(re.data(), im.data());
        for (size_t m = 0; m < n; ++m) {
            double sr = 0, si = 0;
            for (size_t k = 0; k < n; ++k) {
                const double a = -2.0 * kPi * static_cast<double>(m * k) / static_cast<double>(n);
                sr += r0[k] * std::cos(a) - i0[k] * std::sin(a);
                si += r0[k] * std::sin(a) + i0[k] * std::cos(a);
            }
            EXPECT_NEAR(re[m], sr, 1e-4 * static_cast<double>(n)) << n << " " << m;
            EXPECT_NEAR(im[m], si, 1e-4 * static_cast<double>(n)) << n << " " << m;
        }
        t.inverse(re.data(), im.data());
        for (size_t k = 0; k < n; ++k) {
            EXPECT_NEAR(re[k] / static_cast<float>(n), r0[k], 1e-5) << n << " " << k;
            EXPECT_NEAR(im[k] / static_cast<float>(n), i0[k], 1e-5) << n << " " << k;
        }
    }
    // Even, no prime factor above 5: 2133 -> 2160 (2^4 3^3 5), 7 -> 8, 29 -> 30.
    EXPECT_EQ(seis::transform_size_at_least(2133), 2160u);
    EXPECT_EQ(seis::transform_size_at_least(7), 8u);
    EXPECT_EQ(seis::transform_size_at_least(29), 30u);
    EXPECT_EQ(seis::transform_size_at_least(1), 2u);
}

}  // namespace
