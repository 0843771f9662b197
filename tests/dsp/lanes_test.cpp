// The wide (AVX2) sample loops give the same bits as the plain ones: on
// random traces, on traces of extreme and of zero samples, on lengths that
// leave tails, on moveouts of every size and on places made up at random
// (which the wide loop takes by its gather).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dsp/scan_moveout.h"
#include "dsp/semblance.h"

namespace {

using seis::scan::MoveoutPlaces;
using seis::scan::SemblanceSums;
namespace lanes = seis::scan::lanes;

template <typename T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

enum class Fill { kRandom, kLowest, kHighest, kAlternating, kZero, kSparse };

std::vector<int16_t> trace(std::mt19937& rng, int msam, Fill fill) {
    std::uniform_int_distribution<int> any(-32768, 32767);
    std::vector<int16_t> a(static_cast<size_t>(msam));
    for (size_t i = 0; i < a.size(); ++i) {
        switch (fill) {
            case Fill::kRandom:
                a[i] = static_cast<int16_t>(any(rng));
                break;
            case Fill::kLowest:
                a[i] = -32768;
                break;
            case Fill::kHighest:
                a[i] = 32767;
                break;
            case Fill::kAlternating:
                a[i] = i % 2 ? int16_t{32767} : int16_t{-32768};
                break;
            case Fill::kZero:
                a[i] = 0;
                break;
            case Fill::kSparse:
                a[i] = any(rng) % 7 == 0 ? static_cast<int16_t>(any(rng)) : 0;
                break;
        }
    }
    return a;
}

// Places made up at random: any j from 0 to past the trace's end, in any
// order, any fraction.
MoveoutPlaces random_places(std::mt19937& rng, int msam, int n) {
    std::uniform_int_distribution<int> edge(0, n);
    MoveoutPlaces p;
    p.m = edge(rng);
    p.e = std::max(p.m, edge(rng));
    std::uniform_int_distribution<int> j(0, msam + 2);
    std::uniform_real_distribution<float> f(0.0f, 1.0f);
    for (int i = p.m; i < p.e; ++i) {
        p.j.push_back(j(rng));
        p.frac.push_back(f(rng));
    }
    return p;
}

struct Case {
    int msam, n;
};
const Case kCases[] = {{1, 1}, {7, 9}, {17, 17}, {18, 25}, {33, 40}, {250, 250}, {1001, 1000}};
const float kMoveouts[] = {0.0f, 0.37f, 3.0f, 12.5f, 99.9f, 400.0f, 2000.0f};
const Fill kFills[] = {Fill::kRandom, Fill::kLowest,      Fill::kHighest,
                       Fill::kZero,   Fill::kAlternating, Fill::kSparse};

// Every set of places a test runs through: the moveouts of kMoveouts at two
// mute factors, and some made up at random.
std::vector<MoveoutPlaces> all_places(std::mt19937& rng, const Case& c) {
    std::vector<MoveoutPlaces> out;
    for (float g : kMoveouts)
        for (float ratio : {0.1f, 0.9f})
            out.push_back(
                seis::scan::moveout_places(g, c.msam, c.n, seis::scan::mute_factor(ratio)));
    for (int k = 0; k < 6; ++k) out.push_back(random_places(rng, c.msam, c.n));
    return out;
}

TEST(WideLanes, MoveoutEqualsPlain) {
    if (!lanes::have_wide()) GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(27);
    for (const Case& c : kCases)
        for (Fill fill : kFills)
            for (const MoveoutPlaces& p : all_places(rng, c)) {
                const std::vector<int16_t> amp = trace(rng, c.msam, fill);
                std::vector<float> plain(static_cast<size_t>(c.n), -1.0f), wide = plain;
                lanes::apply_moveout_plain(amp, plain, p);
                lanes::apply_moveout_wide(amp, wide, p);
                ASSERT_TRUE(same_bits(plain, wide)) << c.msam << " " << c.n << " " << p.m;
            }
}

TEST(WideLanes, PlacesEqualPlain) {
    if (!lanes::have_wide()) GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(30);
    std::uniform_real_distribution<float> any_g(0.0f, 3000.0f);
    std::vector<float> moveouts(std::begin(kMoveouts), std::end(kMoveouts));
    for (int k = 0; k < 20; ++k) moveouts.push_back(any_g(rng));
    for (int m : {0, 1, 5, 100})
        for (int e : {m, m + 1, m + 7, m + 8, m + 9, m + 1000, 32767})
            for (float g : moveouts) {
                MoveoutPlaces plain;
                plain.m = m;
                plain.e = e;
                plain.j.assign(static_cast<size_t>(e - m), -1);
                plain.frac.assign(static_cast<size_t>(e - m), -1.0f);
                MoveoutPlaces wide = plain;
                lanes::places_plain(plain, g * g, m);
                lanes::places_wide(wide, g * g);
                ASSERT_TRUE(same_bits(plain.j, wide.j)) << m << " " << e << " " << g;
                ASSERT_TRUE(same_bits(plain.frac, wide.frac)) << m << " " << e << " " << g;
            }
    // By hand: g = 30, output sample 40 lies at tau = 50 exactly.
    const MoveoutPlaces p = seis::scan::moveout_places(30.0f, 100, 100, 0.5f);
    ASSERT_GT(p.e, 40);
    EXPECT_EQ(p.j[static_cast<size_t>(40 - p.m)], 50);
    EXPECT_EQ(p.frac[static_cast<size_t>(40 - p.m)], 0.0f);
}

TEST(WideLanes, SemblanceSumsEqualPlain) {
    if (!lanes::have_wide()) GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(28);
    for (const Case& c : kCases) {
        SemblanceSums plain(static_cast<size_t>(c.n)), wide(static_cast<size_t>(c.n));
        // Many traces into one pair of sums, so that the sums grow large.
        for (Fill fill : kFills)
            for (const MoveoutPlaces& p : all_places(rng, c)) {
                const std::vector<int16_t> amp = trace(rng, c.msam, fill);
                plain.add_moved_out_plain_for_test(amp, p);
                wide.add_moved_out_wide_for_test(amp, p);
            }
        for (int h : {0, 3, 20}) {
            const seis::scan::Semblance a = plain.result(h), b = wide.result(h);
            EXPECT_TRUE(same_bits(a.s, b.s)) << c.msam << " h " << h;
            EXPECT_TRUE(same_bits(a.power, b.power)) << c.msam << " h " << h;
            EXPECT_TRUE(same_bits(a.live_s, b.live_s)) << c.msam << " h " << h;
        }
    }
}

// The sums themselves against a plain hand-made sum: one trace of ones,
// no moveout, twice, gives a stack power of 4 a sample and semblance 1.
TEST(WideLanes, SemblanceOfEqualTracesIsOne) {
    const int n = 21;
    const MoveoutPlaces p = seis::scan::moveout_places(0.0f, n, n, 0.5f);
    const std::vector<int16_t> ones(static_cast<size_t>(n), 1);
    SemblanceSums sums(static_cast<size_t>(n));
    sums.add_moved_out(ones, p);
    sums.add_moved_out(ones, p);
    const seis::scan::Semblance s = sums.result(0);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(s.power[static_cast<size_t>(i)], 4.0) << i;
        EXPECT_EQ(s.s[static_cast<size_t>(i)], 1.0) << i;
    }
}

TEST(WideLanes, TruncationEqualsPlain) {
    if (!lanes::have_wide()) GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> wide_range(-40000.0f, 40000.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> extremes = {
        0.0f,      -0.0f,     0.5f,     -0.5f, -0.99f, 1.5f, -1.5f, 32767.0f, 32767.9f, 32768.0f,
        -32768.0f, -32768.9f, -32769.f, 1e10f, -1e10f, inf,  -inf,  65535.f,  -65536.f, 12345.678f};
    for (size_t len : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{1000}}) {
        std::vector<float> v(len);
        for (size_t i = 0; i < len; ++i)
            v[i] = i % 3 == 0 ? extremes[i / 3 % extremes.size()] : wide_range(rng);
        std::vector<int16_t> plain(len, 7), wide(len, 7);
        lanes::truncate_samples_plain(v, plain);
        lanes::truncate_samples_wide(v, wide);
        ASSERT_TRUE(same_bits(plain, wide)) << len;
        // Truncation toward zero within the 16-bit range, by hand.
        for (size_t i = 0; i < len; ++i) {
            const double want = std::trunc(std::fmin(std::fmax(v[i], -32768.0), 32767.0));
            EXPECT_EQ(wide[i], static_cast<int16_t>(want)) << v[i];
        }
    }
}

}  // namespace
