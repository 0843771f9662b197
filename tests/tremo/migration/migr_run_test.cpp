// *MIGR on zero-offset sections made by synth: the known answers of
// migration measured here on the amplitudes of the output (counts times the
// factor of words 118-119, decoded here), the same bytes for any thread
// count, and the refusals that leave nothing written.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tests/support/tremo_run.h"

namespace {

using testsupport::RunResult;
using testsupport::TraceData;

constexpr int kTraces = 128, kSamples = 300;
constexpr double kDt = 0.004, kDx = 12.5;

struct Section {
    std::vector<std::vector<double>> a;  // amplitudes per trace
    double at(long x, long k) const { return a[static_cast<size_t>(x)][static_cast<size_t>(k)]; }
};

Section amplitudes(const std::vector<TraceData>& traces) {
    Section s;
    for (const auto& t : traces) {
        const auto lo = static_cast<uint16_t>(seis::word(t.header, 118));
        const auto hi = static_cast<uint16_t>(seis::word(t.header, 119));
        const float f =
            (lo == 0 && hi == 0)
                ? 1.0f
                : std::bit_cast<float>(static_cast<uint32_t>(lo) | (uint32_t{hi} << 16));
        std::vector<double> row;
        for (int16_t c : t.samples) row.push_back(static_cast<double>(c) * f);
        s.a.push_back(row);
    }
    return s;
}

class Migr : public testsupport::TremoRun {
  protected:
    void make(const std::vector<std::string>& events, const std::string& velocity = "2000") {
        std::vector<std::string> args = {"--section", "--out",          "in.dat", "--traces",
                                         "128",       "--samples",      "300",    "--interval",
                                         "4000",      "--velocity",     velocity, "--frequency",
                                         "20",        "--cdp-interval", "12.5"};
        args.insert(args.end(), events.begin(), events.end());
        const RunResult r = testsupport::run_program(SYNTH_BIN, args, dir.path().string());
        ASSERT_EQ(r.status, 0) << r.out;
    }
    Section migrate(int method, const std::string& velf = "VELF 1 0 2000\n",
                    const std::vector<std::string>& env = {}) {
        const std::string deck = ">>START\n*INPF in.dat\n*MIGR " + std::to_string(method) +
                                 " 0 60 1200\n" + velf + "*OUTF out.dat\n>>END\n";
        testsupport::write_file(dir.file("run.dck"), deck);
        last = testsupport::run_program(TREMO_BIN, {"run.dck", "run.lst"}, dir.path().string(), "",
                                        env);
        EXPECT_EQ(last.status, 0) << last.out;
        return amplitudes(output());
    }
};

struct Peak {
    long x, k;
    double v;
};
Peak peak_near(const Section& s, long x0, long k0, long dx, long dk) {
    Peak best{x0, k0, 0.0};
    for (long x = std::max(0L, x0 - dx); x <= std::min<long>(kTraces - 1, x0 + dx); ++x)
        for (long k = std::max(0L, k0 - dk); k <= std::min<long>(kSamples - 1, k0 + dk); ++k)
            if (std::abs(s.at(x, k)) > best.v) best = {x, k, std::abs(s.at(x, k))};
    return best;
}

// Peak time of trace x near sample k, between samples by a parabola, and
// the amplitude there.
std::pair<double, double> pick(const Section& s, long x, long k, long dk) {
    const Peak p = peak_near(s, x, k, 0, dk);
    const double a = s.at(x, p.k - 1), b = s.at(x, p.k), c = s.at(x, p.k + 1);
    const double d = 0.5 * (a - c) / (a - 2.0 * b + c);
    return {(static_cast<double>(p.k) + d) * kDt, b - 0.25 * (a - c) * d};
}

class Methods : public Migr, public ::testing::WithParamInterface<int> {};

// Diffractors at CDPs 41, 65, 91 (traces 40, 64, 90) in a constant and in a
// time-varying velocity: each collapses within one trace and two samples,
// and more than 80 % of the energy lies within 3 traces and 5 samples.
TEST_P(Methods, DiffractorsCollapse) {
    struct Case {
        std::string velocity, velf;
    };
    for (const Case& c :
         {Case{"2000", "VELF 1 0 2000\n"}, Case{"0:1800,1200:2600", "VELF 1 0 1800 1200 2600\n"}}) {
        make({"--diffractors", "41:400,65:700,91:550"}, c.velocity);
        const Section s = migrate(GetParam(), c.velf);
        std::vector<std::vector<char>> near(kTraces, std::vector<char>(kSamples, 0));
        for (auto [x, k] : {std::pair{40L, 100L}, std::pair{64L, 175L}, std::pair{90L, 137L}}) {
            const Peak p = peak_near(s, x, k, 8, 12);
            EXPECT_LE(std::labs(p.x - x), 1) << c.velocity << " trace " << x;
            EXPECT_LE(std::labs(p.k - k), 2) << c.velocity << " sample " << k;
            for (long i = x - 3; i <= x + 3; ++i)
                for (long j = k - 5; j <= k + 5; ++j) near[size_t(i)][size_t(j)] = 1;
        }
        double total = 0, inside = 0;
        for (long x = 0; x < kTraces; ++x)
            for (long k = 0; k < kSamples; ++k) {
                const double e = s.at(x, k) * s.at(x, k);
                total += e;
                if (near[size_t(x)][size_t(k)]) inside += e;
            }
        EXPECT_GT(inside / total, 0.8) << c.velocity;
    }
}

// A plane dipping 30 degrees through CDP 65 at 600 ms: migrated, its time
// slope gives a dip (in the time section scaled by v / 2) within 1 degree of
// asin(tan(unmigrated dip)); the unmigrated dip is measured the same way on
// the input.
TEST_P(Methods, DipFollowsTheMigrationEquation) {
    make({"--planes", "65:600:30"});
    const double v = 2000.0;
    auto slope = [&](const Section& s, auto line) {
        double sx = 0, st = 0, sxx = 0, sxt = 0, n = 0;
        for (long x = 56; x <= 72; ++x) {
            const double t = pick(s, x, std::lround(line(x) / kDt), 6).first;
            const double xp = static_cast<double>(x) * kDx;
            sx += xp, st += t, sxx += xp * xp, sxt += xp * t, n += 1;
        }
        return (n * sxt - sx * st) / (n * sxx - sx * sx);
    };
    const double b = 30.0 * std::numbers::pi / 180.0;
    // Where synth put the event, and where the migrated plane lies.
    auto unmigrated = [&](long x) {
        return 0.6 * std::cos(b) + 2.0 * static_cast<double>(x - 64) * kDx * std::sin(b) / v;
    };
    auto migrated = [&](long x) {
        return 0.6 + 2.0 * static_cast<double>(x - 64) * kDx * std::tan(b) / v;
    };
    const double before = std::atan(
        v / 2.0 * slope(amplitudes(testsupport::read_traces(dir.file("in.dat"))), unmigrated));
    const Section s = migrate(GetParam());
    const double after = std::atan(v / 2.0 * slope(s, migrated));
    EXPECT_NEAR(after * 180.0 / std::numbers::pi,
                std::asin(std::tan(before)) * 180.0 / std::numbers::pi, 1.0);
}

// A flat reflector at 600 ms keeps its time and amplitude (8000) within 2 %.
TEST_P(Methods, FlatReflectorKeepsTimeAndAmplitude) {
    make({"--planes", "65:600:0"});
    const Section s = migrate(GetParam());
    for (long x : {40L, 64L, 88L}) {
        const auto [t, a] = pick(s, x, 150, 10);
        EXPECT_NEAR(t, 0.6, 0.012) << "trace " << x;
        EXPECT_NEAR(a, 8000.0, 160.0) << "trace " << x;
    }
}

// One thread, two and three give the same bytes.
TEST_P(Methods, ThreadsGiveTheSameBytes) {
    make({"--diffractors", "41:400,91:550", "--planes", "65:500:20", "--noise", "300"});
    migrate(GetParam(), "VELF 1 0 2000\n", {"SEIS_THREADS=1"});
    const std::string one = testsupport::read_file(dir.file("out.dat"));
    for (const char* t : {"SEIS_THREADS=2", "SEIS_THREADS=3"}) {
        migrate(GetParam(), "VELF 1 0 2000\n", {t});
        EXPECT_EQ(one, testsupport::read_file(dir.file("out.dat"))) << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Migration, Methods, ::testing::Values(1, 2), [](const auto& param_info) {
    return param_info.param == 1 ? "PhaseShift" : "Kirchhoff";
});

// The two methods image the diffractor section alike.
TEST_F(Migr, PhaseShiftAndKirchhoffCorrelate) {
    make({"--diffractors", "41:400,65:700,91:550"});
    const Section a = migrate(1), b = migrate(2);
    double ab = 0, aa = 0, bb = 0;
    for (long x = 0; x < kTraces; ++x)
        for (long k = 0; k < kSamples; ++k) {
            ab += a.at(x, k) * b.at(x, k);
            aa += a.at(x, k) * a.at(x, k);
            bb += b.at(x, k) * b.at(x, k);
        }
    EXPECT_GT(ab / std::sqrt(aa * bb), 0.9);
}

// After another operation *MIGR gets a phase of its own, fed by a temporary
// file: migration being linear and the requantisation symmetric, the
// section reversed first (*EDRV) comes out as the negated counts of the
// section migrated directly, with the same factors.
TEST_F(Migr, PhaseOfItsOwnAfterAnotherOperation) {
    make({"--diffractors", "41:400,91:550", "--planes", "65:500:20"});
    const std::string velf = "VELF 1 0 2000\n";
    run_cards("*MIGR 2 0 45 800\n" + velf + "*OUTF direct.dat\n");
    ASSERT_EQ(last.status, 0) << last.out;
    run_cards("*EDRV\n*MIGR 2 0 45 800\n" + velf + "*OUTF reversed.dat\n");
    ASSERT_EQ(last.status, 0) << last.out;
    EXPECT_TRUE(printed("PHASE# 2:")) << last.out;
    const auto a = output("direct.dat"), b = output("reversed.dat");
    ASSERT_EQ(a.size(), static_cast<size_t>(kTraces));
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(seis::word(a[i].header, 118), seis::word(b[i].header, 118)) << i;
        EXPECT_EQ(seis::word(a[i].header, 119), seis::word(b[i].header, 119)) << i;
        for (size_t k = 0; k < a[i].samples.size(); ++k)
            ASSERT_EQ(a[i].samples[k], -b[i].samples[k]) << "trace " << i << " sample " << k;
    }
}

// A stack made here: n traces from CDP 1, word# 1 = 2, no geometry words.
std::vector<TraceData> bare_stack(int n) {
    std::vector<TraceData> out;
    for (int i = 0; i < n; ++i) {
        TraceData t;
        seis::word(t.header, seis::kRecordIndexCode) = seis::kCdpStackData;
        seis::word(t.header, seis::kCdp) = static_cast<int16_t>(i + 1);
        seis::word(t.header, seis::kTraceId) = seis::kLiveTrace;
        seis::word(t.header, seis::kSampleCount) = 50;
        seis::word(t.header, seis::kSampleInterval) = 4000;
        seis::word(t.header, seis::kEndOfRecord) = 1;
        t.samples.assign(50, static_cast<int16_t>(i));
        out.push_back(t);
    }
    return out;
}

// Card errors, each made before any file is touched: the offending line
// echoed, status 1, no output.  The Dix case by hand: at 4 ms a sample, the
// RMS velocity 3000 - 80 k at sample k gives k v_k^2 - (k-1) v_(k-1)^2 =
// 13 * 1960^2 - 12 * 2040^2 > 0 at k = 13 but 14 * 1880^2 - 13 * 1960^2 < 0
// at k = 14: 56 ms.
TEST_F(Migr, CardErrors) {
    input(bare_stack(4));
    struct Case {
        std::string cards, line, message;
    };
    const std::string velf = "VELF 1 0 2000\n";
    for (const Case& c : {
             Case{"*MIGR 3 10\n" + velf, "*MIGR 3 10",
                  "*MIGR: Method (Field# 1) must be either 1 or 2"},
             Case{"*MIGR 1 -5\n" + velf, "*MIGR 1 -5",
                  "*MIGR: CDP interval (Field# 2) must not be negative"},
             Case{"*MIGR 1 10 90\n" + velf, "*MIGR 1 10 90",
                  "*MIGR: Largest dip (Field# 3) must be above 0 and below 90 degrees"},
             Case{"*MIGR 1 10 95\n" + velf, "*MIGR 1 10 95",
                  "*MIGR: Largest dip (Field# 3) must be above 0 and below 90 degrees"},
             Case{"*MIGR 2 10 60 0\n" + velf, "*MIGR 2 10 60 0",
                  "*MIGR: Aperture (Field# 4) must be positive"},
             Case{"*MIGR 2 10 60 500 -1\n" + velf, "*MIGR 2 10 60 500 -1",
                  "*MIGR: Taper (Field# 5) must not be negative"},
             Case{"*MIGR 2 10 60 500 5 1\n" + velf, "*MIGR 2 10 60 500 5 1",
                  "*MIGR: Too many parameters"},
             Case{"*MIGR 1 10\nVELF 1 0 0\n", "VELF 1 0 0", "Field# 3: Zero velocity"},
             Case{"*MIGR 1 10\nVELF 1 0 1500 100 -2000\n", "VELF 1 0 1500 100 -2000",
                  "Field# 5: Negative velocity"},
             Case{"*MIGR 1 10\nVELF 1 0 3000 100 1000\n", "VELF 1 0 3000 100 1000",
                  "*MIGR: The velocities fall too fast at 56 ms: no interval velocity (Dix)"},
             Case{"*MIGR 1\n" + velf, "*MIGR 1",
                  "*MIGR: CDP interval (Field# 2) is 0 and the headers carry none (word# 19, 35, "
                  "86, 87)"},
         })
        expect_card_error(c.cards, c.line, c.message);
}

// The input must be a stack of at least 2 traces.
TEST_F(Migr, InputRefused) {
    input(testsupport::raw_records({1, 2}, 3, 50, 4000, [](int, int, int) { return int16_t{1}; }));
    expect_card_error(
        "*MIGR 1 10\nVELF 1 0 2000\n", "*MIGR 1 10",
        "*MIGR: Input is not a stack (word# 1 = 0, Raw Field Data): stack it first (*STAK)");
    input(bare_stack(1));
    expect_card_error("*MIGR 1 10\nVELF 1 0 2000\n", "*MIGR 1 10",
                      "*MIGR: Fewer than 2 traces to migrate (CDP# 1 only)");
}

}  // namespace
