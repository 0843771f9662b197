// Known answer across programs: a raw survey from synth, with reflections on
// hyperbolas of a known velocity function, comes out of *SORT and *NMOT with
// every event flat, and out of *STAK with one peak per event on every CDP.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tests/support/gathers.h"

namespace moveout_test {
namespace {

using seis::word;

constexpr double kDt = 2.0;  // ms
constexpr double kRatio = 0.5;
const double kEvents[] = {300.0, 700.0, 1200.0, 1600.0};

// The survey's stacking velocity at zero-offset time t0 (ms).
double velocity(double t0) {
    return 1500.0 + 0.75 * std::min(t0, 2000.0);
}

class SynthFlow : public TremoRun {};

TEST_F(SynthFlow, SortedGathersComeOutFlatAndStackToOnePeakPerEvent) {
    auto synth = testsupport::run_program(
        SYNTH_BIN,
        {"--out", "raw.dat", "--cards", "sort.cards", "--shots", "24", "--channels", "24",
         "--samples", "1000", "--interval", "2000", "--velocity", "0:1500,2000:3000", "--events",
         "300:8000,700:6000,1200:5000,1600:4000", "--dead", "5:3-4"},
        dir.path().string());
    ASSERT_EQ(synth.status, 0) << synth.out;
    const std::string sort_cards = testsupport::read_file(dir.file("sort.cards"));
    ASSERT_FALSE(sort_cards.empty());
    // The velocity function the survey was made with, one function for the line.
    const std::string velf = "VELF 1 0 1500 2000 3000\n";

    run(">>START\n*INPF raw.dat\n*SORT 12 19\n" + sort_cards + "*NMOT\n" + velf +
        "*OUTF nmo.dat\n*STAK\n*OUTF stack.dat\n>>END\n");
    ASSERT_EQ(last.status, 0) << last.out;

    // Flat: the peak of every event that the stretch mute leaves sits on its
    // zero-offset sample, within one sample.
    auto nmo = output("nmo.dat");
    ASSERT_EQ(nmo.size(), 24u * 24u - 2u);  // the two dead traces are dropped
    std::map<int, int> fold;
    int checked = 0;
    for (const auto& t : nmo) {
        ASSERT_EQ(word(t.header, seis::kTraceId), seis::kLiveTrace);
        const int cdp = word(t.header, seis::kCdp);
        ++fold[cdp];
        const double x =
            double(word(t.header, seis::kOffset)) / word(t.header, seis::kHorizontalMultiplier);
        const double muted_to =
            1000.0 * x / velocity(0.0) / kDt * kRatio / std::sqrt(1 - kRatio * kRatio);
        for (double t0 : kEvents) {
            const int k0 = static_cast<int>(t0 / kDt);
            if (k0 - 8 <= muted_to + 1) continue;
            int best = k0 - 6;
            for (int k = k0 - 6; k <= k0 + 6; ++k)
                if (t.samples[static_cast<size_t>(k)] > t.samples[static_cast<size_t>(best)])
                    best = k;
            EXPECT_LE(std::abs(best - k0), 1)
                << "CDP " << cdp << " offset " << x << " event " << t0;
            ++checked;
        }
    }
    EXPECT_GT(checked, 2000);

    // Stacked: one trace per CDP with the fold of its live traces, one peak per event.
    auto stack = output("stack.dat");
    ASSERT_EQ(stack.size(), fold.size());
    for (const auto& s : stack) {
        const int cdp = word(s.header, seis::kCdp);
        EXPECT_EQ(word(s.header, seis::kFold), fold[cdp]) << "CDP " << cdp;
        std::vector<int> peaks;
        for (int k = 1; k + 1 < static_cast<int>(s.samples.size()); ++k) {
            const auto v = s.samples[static_cast<size_t>(k)];
            if (v > 1000 && v > s.samples[static_cast<size_t>(k - 1)] &&
                v >= s.samples[static_cast<size_t>(k + 1)])
                peaks.push_back(k);
        }
        ASSERT_EQ(peaks.size(), std::size(kEvents)) << "CDP " << cdp;
        for (size_t e = 0; e < peaks.size(); ++e)
            EXPECT_LE(std::abs(peaks[e] - static_cast<int>(kEvents[e] / kDt)), 1) << "CDP " << cdp;
    }
}

}  // namespace
}  // namespace moveout_test
