// Known answer: CDP gathers with reflections on hyperbolas of known stacking
// velocity come out of *NMOT flat (each event's peak on its zero-offset sample
// on every unmuted trace, within one sample), and out of *STAK with one peak
// per event.
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/gathers.h"

namespace moveout_test {
namespace {

using seis::word;

struct Pair {
    double t_ms, v;
};
struct Function {
    int cdp;
    std::vector<Pair> pairs;
};

// Stacking velocity at a CDP and zero-offset time: linear in time within a
// function (end values held), then linear between the two functions around
// the CDP (end functions held).
double velocity(const std::vector<Function>& fs, int cdp, double t) {
    auto in_time = [t](const Function& f) {
        const auto& p = f.pairs;
        if (t <= p.front().t_ms) return p.front().v;
        for (size_t j = 1; j < p.size(); ++j)
            if (t < p[j].t_ms)
                return p[j - 1].v +
                       (p[j].v - p[j - 1].v) * (t - p[j - 1].t_ms) / (p[j].t_ms - p[j - 1].t_ms);
        return p.back().v;
    };
    if (cdp <= fs.front().cdp) return in_time(fs.front());
    if (cdp >= fs.back().cdp) return in_time(fs.back());
    size_t i = 0;
    while (fs[i + 1].cdp < cdp) ++i;
    const double w = double(cdp - fs[i].cdp) / (fs[i + 1].cdp - fs[i].cdp);
    return in_time(fs[i]) + (in_time(fs[i + 1]) - in_time(fs[i])) * w;
}

std::string velf_cards(const std::vector<Function>& fs) {
    std::string cards;
    for (const auto& f : fs) {
        cards += "VELF " + std::to_string(f.cdp);
        for (const auto& p : f.pairs)
            cards += " " + std::to_string(int(p.t_ms)) + " " + std::to_string(int(p.v));
        cards += "\n";
    }
    return cards;
}

struct Model {
    const char* name;
    std::vector<Function> functions;
    std::vector<int> cdps;
};

constexpr int kSamples = 1000;
constexpr double kDt = 2.0;  // ms
constexpr double kAmplitude = 8000.0;
constexpr double kSigma = 4.0;  // ms
constexpr double kRatio = 0.5;
const double kEvents[] = {300.0, 600.0, 900.0, 1200.0};

std::vector<int> offsets() {
    std::vector<int> o;
    for (int k = 0; k < 24; ++k) o.push_back(100 * k);
    return o;
}

void PrintTo(const Model& m, std::ostream* os) {
    *os << m.name;
}

class KnownAnswer : public TremoRun, public ::testing::WithParamInterface<Model> {};

TEST_P(KnownAnswer, EventsComeOutFlatAndStackToOnePeakEach) {
    const Model& m = GetParam();
    input(gathers(m.cdps, offsets(), kSamples, static_cast<int>(kDt * 1000),
                  [&](int cdp, int x, int i) {
                      double a = 0.0;
                      for (double t0 : kEvents) {
                          const double tx = 1000.0 * x / velocity(m.functions, cdp, t0);
                          const double d = (i * kDt - std::sqrt(t0 * t0 + tx * tx)) / kSigma;
                          a += kAmplitude * std::exp(-0.5 * d * d);
                      }
                      return static_cast<int16_t>(std::lround(a));
                  }));
    ASSERT_EQ(
        run_cards("*NMOT\n" + velf_cards(m.functions) + "*OUTF nmo.dat\n*STAK\n*OUTF stack.dat\n")
            .status,
        0)
        << last.out;

    // Flat: on every trace where the stretch mute leaves the event, its peak
    // sits on the zero-offset sample.
    auto nmo = output("nmo.dat");
    ASSERT_EQ(nmo.size(), m.cdps.size() * 24);
    int checked = 0;
    for (const auto& t : nmo) {
        const int cdp = word(t.header, seis::kCdp), x = word(t.header, seis::kOffset);
        const double tx0 = 1000.0 * x / velocity(m.functions, cdp, 0.0) / kDt;  // samples
        const double muted_to = tx0 * kRatio / std::sqrt(1 - kRatio * kRatio);
        for (double t0 : kEvents) {
            const int k0 = static_cast<int>(t0 / kDt);
            if (k0 - 8 <= muted_to + 1) continue;
            int best = k0 - 6;
            for (int k = k0 - 6; k <= k0 + 6; ++k)
                if (t.samples[static_cast<size_t>(k)] > t.samples[static_cast<size_t>(best)])
                    best = k;
            EXPECT_LE(std::abs(best - k0), 1)
                << "CDP " << cdp << " offset " << x << " event " << t0;
            EXPECT_GT(t.samples[static_cast<size_t>(best)], 0.9 * kAmplitude);
            ++checked;
        }
    }
    EXPECT_GT(checked, static_cast<int>(m.cdps.size()) * 50);

    // Stacked: one trace per CDP, one peak per event.
    auto stack = output("stack.dat");
    ASSERT_EQ(stack.size(), m.cdps.size());
    for (size_t c = 0; c < stack.size(); ++c) {
        const auto& s = stack[c].samples;
        EXPECT_EQ(word(stack[c].header, seis::kCdp), m.cdps[c]);
        EXPECT_EQ(word(stack[c].header, seis::kFold), 24);
        std::vector<int> peaks;
        for (int k = 1; k + 1 < kSamples; ++k) {
            const auto v = s[static_cast<size_t>(k)];
            if (v > 1000 && v > s[static_cast<size_t>(k - 1)] && v >= s[static_cast<size_t>(k + 1)])
                peaks.push_back(k);
        }
        ASSERT_EQ(peaks.size(), std::size(kEvents)) << "CDP " << m.cdps[c];
        for (size_t e = 0; e < peaks.size(); ++e)
            EXPECT_LE(std::abs(peaks[e] - static_cast<int>(kEvents[e] / kDt)), 1)
                << "CDP " << m.cdps[c];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Models, KnownAnswer,
    ::testing::Values(
        // One velocity per CDP, interpolated between CDPs 100 and 200.
        Model{"interpolated_velocities",
              {{100, {{0, 2000}}}, {200, {{0, 3000}}}},
              {90, 150, 160, 210}},
        // One function for the whole line.
        Model{"one_function", {{100, {{0, 1800}, {800, 2600}, {1600, 3000}}}}, {50, 300}},
        // Functions interpolated in time and between CDPs.
        Model{"interpolated_functions",
              {{100, {{0, 2000}, {1000, 2600}, {2000, 3200}}},
               {200, {{0, 2400}, {600, 2800}, {2000, 3600}}}},
              {100, 130, 170, 230}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace moveout_test
