// The spectrum's pieces by hand: semblance of small traces, picks from a
// made spectrum (windows, minimum semblance, the interval-velocity check),
// the VELF card, the delay shift and the options.
#include "kelda/spectrum.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kelda/delay.h"
#include "kelda/options.h"

namespace {

using namespace kelda;

TEST(Spectrum, SemblanceByHand) {
    // Two traces, half window 1. Sample by sample: sums 2, 0, 3, 4 and
    // squares 2, 2, 5, 8 (N = 2, so the denominator doubles them).
    const std::vector<std::vector<float>> t = {{1, 1, 1, 2}, {1, -1, 2, 2}};
    const Semblance s = semblance(t, 1);
    ASSERT_EQ(s.s.size(), 4u);
    // i = 0: k = 0..1: (4 + 0) / (2 (2 + 2)) = 0.5
    EXPECT_DOUBLE_EQ(s.s[0], 0.5);
    EXPECT_DOUBLE_EQ(s.power[0], 4.0);
    // i = 1: k = 0..2: (4 + 0 + 9) / (2 (2 + 2 + 5)) = 13 / 18
    EXPECT_DOUBLE_EQ(s.s[1], 13.0 / 18.0);
    // i = 2: k = 1..3: (0 + 9 + 16) / (2 (2 + 5 + 8)) = 25 / 30
    EXPECT_DOUBLE_EQ(s.s[2], 25.0 / 30.0);
    // i = 3: k = 2..3: (9 + 16) / (2 (5 + 8)) = 25 / 26
    EXPECT_DOUBLE_EQ(s.s[3], 25.0 / 26.0);
    // Equal traces are fully coherent; all zeros give 0.
    EXPECT_DOUBLE_EQ(semblance({{3, -2, 5}, {3, -2, 5}, {3, -2, 5}}, 0).s[1], 1.0);
    EXPECT_DOUBLE_EQ(semblance({{0, 0}, {0, 0}}, 1).s[0], 0.0);
}

// A spectrum of 5 velocities over 40 samples of 10 ms with given peaks
// (sample, velocity index, semblance), the power following the semblance.
std::vector<Semblance> made(const std::vector<std::tuple<int, int, double>>& peaks) {
    std::vector<Semblance> s(
        5, Semblance{std::vector<double>(40, 0.05), std::vector<double>(40, 1.0), {}});
    for (auto [i, v, x] : peaks) {
        s[static_cast<size_t>(v)].s[static_cast<size_t>(i)] = x;
        s[static_cast<size_t>(v)].power[static_cast<size_t>(i)] = 100 * x;
    }
    return s;
}

TEST(Spectrum, PicksPerWindowWithTheirChecks) {
    const std::vector<int> v = {1000, 1500, 2000, 2500, 3000};
    const struct {
        const char* what;
        std::vector<std::tuple<int, int, double>> peaks;
        double min, decrease;
        std::vector<std::pair<int, int>> want;  // (ms, velocity)
    } cases[] = {
        {"one per window",
         {{5, 1, 0.8}, {15, 2, 0.7}, {12, 3, 0.5}, {25, 3, 0.9}},
         0.3,
         0,
         {{50, 1500}, {150, 2000}, {250, 2500}}},
        {"below the minimum",
         {{5, 1, 0.8}, {15, 2, 0.25}, {25, 3, 0.9}},
         0.3,
         0,
         {{50, 1500}, {250, 2500}}},
        // A largest semblance at the first or last trial velocity lies
        // outside the range: no pick in its window.
        {"edge of the range",
         {{5, 0, 0.9}, {15, 2, 0.8}, {25, 4, 0.9}, {35, 3, 0.2}},
         0.1,
         0,
         {{150, 2000}, {350, 2500}}},
        // 100 ms at 2500 then 200 ms at 1500: 1500^2 0.2 - 2500^2 0.1 < 0,
        // no real interval velocity: the weaker of the two goes.
        {"not real, weaker first", {{10, 3, 0.8}, {20, 1, 0.9}}, 0.3, 0, {{200, 1500}}},
        {"not real, weaker second", {{10, 3, 0.9}, {20, 1, 0.8}}, 0.3, 0, {{100, 2500}}},
        // 100 ms 1500, 200 ms 2000, 300 ms 2000: interval velocities 1500,
        // sqrt((4e6 0.2 - 2.25e6 0.1) / 0.1) = 2398, then 2000 (a fall of
        // 17 %): the weaker goes, both stay when 20 % may be lost.
        {"falls", {{10, 1, 0.8}, {20, 2, 0.8}, {30, 2, 0.7}}, 0.3, 0, {{100, 1500}, {200, 2000}}},
        {"may fall",
         {{10, 1, 0.8}, {20, 2, 0.8}, {30, 2, 0.7}},
         0.3,
         20,
         {{100, 1500}, {200, 2000}, {300, 2000}}},
        // A weak shallow pick too fast (100 ms 2500) makes the interval to
        // the strong one at 200 ms 2000 fall to 1323: the weak one goes, not
        // the strong ones below it.
        {"weak never drops strong",
         {{10, 3, 0.35}, {20, 2, 0.9}, {30, 3, 0.9}},
         0.3,
         10,
         {{200, 2000}, {300, 2500}}},
        {"time zero", {{0, 2, 0.9}}, 0.3, 0, {}},
        // One event at samples 9 and 10, across the edge of two windows:
        // the larger power (here with the larger semblance) stays.
        {"one event",
         {{9, 2, 0.7}, {10, 2, 0.8}, {25, 3, 0.9}},
         0.3,
         0,
         {{100, 2000}, {250, 2500}}},
        {"one event, earlier",
         {{9, 2, 0.8}, {10, 2, 0.7}, {25, 3, 0.9}},
         0.3,
         0,
         {{90, 2000}, {250, 2500}}},
        // Between trial velocities: the parabola through 0.6, 0.8, 0.4 at
        // 1500, 2000, 2500 peaks at 2000 - 500 x 0.1 / 0.6 = 1917.
        {"between trial velocities",
         {{15, 1, 0.6}, {15, 2, 0.8}, {15, 3, 0.4}},
         0.3,
         0,
         {{150, 1917}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto picks = pick_spectrum(made(c.peaks), v, 10.0, 10, c.min, c.decrease);
        ASSERT_EQ(picks.size(), c.want.size());
        for (size_t k = 0; k < picks.size(); ++k) {
            EXPECT_EQ(picks[k].time_ms, c.want[k].first) << k;
            EXPECT_EQ(picks[k].velocity, c.want[k].second) << k;
        }
    }
}

TEST(Spectrum, SemblanceOfTheLiveTraces) {
    // 8 traces, 4 of them muted (all 0): S = (4u)^2 / (8 x 4 u^2) = 0.5, and
    // 1 among the 4 live ones (4 x 4u^2 in the denominator).
    std::vector<std::vector<float>> t(8, std::vector<float>(5, 0.0f));
    for (size_t j = 0; j < 4; ++j) t[j] = {1, 2, 3, -1, 2};
    const Semblance s = semblance(t, 1);
    EXPECT_DOUBLE_EQ(s.s[2], 0.5);
    EXPECT_DOUBLE_EQ(seis::scan::live_semblance(s, 2), 1.0);
    // Too few live traces: a time judged by 2 of 8 is not judged at all.
    for (size_t j = 2; j < 4; ++j) t[j].assign(5, 0.0f);
    EXPECT_DOUBLE_EQ(seis::scan::live_semblance(semblance(t, 1), 2), 0.0);
}

TEST(Spectrum, TimeOfThePlateauFromThePower) {
    // Semblance 0.9 on samples 12 to 18 at 2000; the power peaks at 16.
    const std::vector<int> v = {1000, 1500, 2000, 2500, 3000};
    auto s = made({});
    for (int i = 12; i <= 18; ++i) {
        s[2].s[static_cast<size_t>(i)] = 0.9;
        s[2].power[static_cast<size_t>(i)] = 50 - std::abs(i - 16);
    }
    const auto picks = pick_spectrum(s, v, 4.0, 40, 0.3, 0);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].time_ms, 64);
    EXPECT_EQ(picks[0].velocity, 2000);
}

TEST(Spectrum, VelfCard) {
    EXPECT_EQ(velf_card(245, {{298, 1740, 0.9}, {696, 2060, 0.8}}), "VELF 245 298 1740 696 2060\n");
}

TEST(Spectrum, DelayShiftAsNmotDoesIt) {
    // -11 ms at 1 ms: 11 samples earlier; at 2 ms: trunc(-5.5) = -5.
    EXPECT_EQ(delay_samples(-11, 1000), -11);
    EXPECT_EQ(delay_samples(-11, 2000), -5);
    EXPECT_EQ(delay_samples(7, 4000), 1);
    seis::Header h{};
    seis::word(h, seis::kDelay) = 2;
    seis::word(h, seis::kSampleInterval) = 1000;
    std::vector<int16_t> s = {1, 2, 3, 4, 5};
    account_delay(h, s);
    EXPECT_EQ(s, (std::vector<int16_t>{0, 0, 1, 2, 3}));
    EXPECT_EQ(seis::word(h, seis::kDelay), 0);
    seis::word(h, seis::kDelay) = -3;
    account_delay(h, s);
    EXPECT_EQ(s, (std::vector<int16_t>{2, 3, 0, 0, 0}));
}

TEST(Spectrum, Options) {
    const struct {
        std::vector<const char*> argv;
        bool ok;
    } cases[] = {
        {{"kelda"}, true},
        {{"kelda", "--delay", "--spectrum", "s.dat", "--vmin", "1500", "--vmax", "3000", "--vstep",
          "25"},
         true},
        {{"kelda", "--vmin", "3000", "--vmax", "1500"}, false},
        {{"kelda", "--vmax", "40000"}, false},
        {{"kelda", "--vstep", "0"}, false},
        {{"kelda", "--min-semblance", "1.5"}, false},
        {{"kelda", "--spectrum", "a", "--picks", "a"}, false},
        {{"kelda", "--vmin", "1", "--vmax", "30000", "--vstep", "1"},
         false},  // too many velocities
        {{"kelda", "--speed"}, false},
    };
    for (const auto& c : cases) {
        Options o;
        std::string err;
        EXPECT_EQ(parse_options(static_cast<int>(c.argv.size()), c.argv.data(), o, err), c.ok)
            << c.argv.back() << " " << err;
    }
    Options o;
    std::string err;
    const char* argv[] = {"kelda", "--picks", "p.txt"};
    ASSERT_TRUE(parse_options(3, argv, o, err));
    EXPECT_TRUE(o.wants_spectrum());
    EXPECT_EQ(spectrum_velocities(o).front(), 1000);
    EXPECT_EQ(spectrum_velocities(o).back(), 5000);
    EXPECT_EQ(spectrum_velocities(o).size(), 81u);
}

}  // namespace
