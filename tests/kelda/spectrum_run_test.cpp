// kelda's options through the programs: surveys made by synth with known
// velocities, a known recording delay and known reflector times, sorted by
// tremo, scanned by kelda; the panels' events at the right time with
// --delay, the spectrum file and its picks within 3 % of the true velocity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tests/support/fault/fault.h"
#include "tests/support/run.h"
#include "tests/support/traces.h"

namespace {

using testsupport::read_traces;
using testsupport::run_program;
using testsupport::RunResult;
using testsupport::TraceData;

class KeldaSpectrum : public ::testing::Test {
  protected:
    // A synth survey of 30 shots of 24 channels, sorted to CDP gathers in
    // cdp.dat.
    void survey(const std::vector<std::string>& synth_args) {
        std::vector<std::string> args = {"--out",   "raw.dat", "--cards",    "geom.txt",
                                         "--shots", "30",      "--channels", "24"};
        args.insert(args.end(), synth_args.begin(), synth_args.end());
        RunResult r = run_program(SYNTH_BIN, args, dir.path().string());
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string deck = ">>START\n*INPF raw.dat\n*SORT\n" +
                                 testsupport::read_file(dir.file("geom.txt")) +
                                 "*OUTF cdp.dat\n>>END\n";
        testsupport::write_file(dir.file("sort.dck"), deck);
        r = run_program(TREMO_BIN, {"sort.dck", "sort.lst"}, dir.path().string());
        ASSERT_EQ(r.status, 0) << r.out;
    }
    RunResult kelda(const std::vector<std::string>& args, const std::string& answers) {
        return run_program(KELDA_BIN, args, dir.path().string(), answers);
    }
    testsupport::TempDir dir;
};

// The (ms, velocity) pairs of a VELF card line.
std::vector<std::pair<int, int>> pairs_of(const std::string& card, int& cdp) {
    std::istringstream in(card);
    std::string name;
    in >> name >> cdp;
    EXPECT_EQ(name, "VELF");
    std::vector<std::pair<int, int>> p;
    for (int t, v; in >> t >> v;) p.push_back({t, v});
    return p;
}

TEST_F(KeldaSpectrum, PicksWithinThreePercentWhereTheReflectorsAre) {
    const struct {
        const char* velocity;  // synth's function: t0 ms : velocity, linear
        double v0, slope;      // the same as v0 + slope x t0
    } cases[] = {
        {"0:1500,2000:3000", 1500, 0.75},
        {"2200", 2200, 0},
    };
    const int events[] = {300, 700, 1200, 1600};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.velocity);
        survey({"--velocity", c.velocity});
        // Two groups of 19 CDPs, 20 apart; stretch ratio 0.7; one panel.
        const RunResult r = kelda({"--spectrum", "spec.dat", "--picks", "picks.txt", "--vmin",
                                   "1500", "--vmax", "3000", "--vstep", "25"},
                                  "cdp.dat\npanels.dat\n236\n254\n2\n\n\n0.7\n\n2000\n\n");
        ASSERT_EQ(r.status, 0) << r.out;
        std::istringstream cards(testsupport::read_file(dir.file("picks.txt")));
        std::string line;
        int n = 0;
        for (; std::getline(cards, line); ++n) {
            int cdp = 0;
            const auto picks = pairs_of(line, cdp);
            EXPECT_EQ(cdp, n == 0 ? 245 : 265);  // the middle CDP of each group
            ASSERT_EQ(picks.size(), 4u) << line;
            for (size_t k = 0; k < picks.size(); ++k) {
                const int t = events[k];
                EXPECT_NEAR(picks[k].first, t, 10) << line;
                const double truth = c.v0 + c.slope * t;
                EXPECT_NEAR(picks[k].second, truth, 0.03 * truth) << line;
            }
        }
        EXPECT_EQ(n, 2);
        // The spectrum: 61 velocities per group, one word per sample of
        // semblance x 32767, the velocity in word# 16.
        const auto spec = read_traces(dir.file("spec.dat"));
        ASSERT_EQ(spec.size(), 2u * 61u);
        for (size_t k = 0; k < spec.size(); ++k) {
            const auto& h = spec[k].header;
            EXPECT_EQ(seis::word(h, seis::kRecordIndexCode), seis::kVelocityScanData);
            EXPECT_EQ(seis::word(h, seis::kCdp), k < 61 ? 236 : 256);
            EXPECT_EQ(seis::word(h, seis::kTraceNumber), static_cast<int>(k % 61) + 1);
            EXPECT_EQ(seis::word(h, seis::kSpectrumVelocity), 1500 + 25 * static_cast<int>(k % 61));
            EXPECT_EQ(seis::word(h, seis::kEndOfRecord), k % 61 == 60 ? 1 : 0);
            EXPECT_EQ(spec[k].samples.size(), 1000u);
            for (int16_t x : spec[k].samples) ASSERT_GE(x, 0);
        }
        // At the first reflector the spectrum is largest near the true
        // velocity: 300 ms at 2 ms is sample 150.
        const double truth = c.v0 + c.slope * 300;
        size_t best = 0;
        for (size_t k = 0; k < 61; ++k)
            if (spec[k].samples[150] > spec[best].samples[150]) best = k;
        EXPECT_NEAR(1500 + 25 * static_cast<int>(best), truth, 0.03 * truth);
        EXPECT_GT(spec[best].samples[150], 0.5 * 32767);
    }
}

TEST_F(KeldaSpectrum, PicksStartAtAShallowReflector) {
    // Reflectors from 120 to 250 ms down (stretch ratio 0.7): the picks start at the first one,
    // every reflector has one within 3 % of its velocity, and no pick lies
    // at the edge of the scanned range.
    const struct {
        const char* velocity;
        double v0, slope;
        const char* events;
        std::vector<int> times;
    } cases[] = {
        {"0:1600,2000:3000", 1600, 0.7, "120:8000,500:6000,1000:5000", {120, 500, 1000}},
        {"0:1800,2000:2600", 1800, 0.4, "250:8000,800:6000,1500:5000", {250, 800, 1500}},
        {"2000", 2000, 0, "180:8000,600:6000,1300:5000", {180, 600, 1300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.velocity);
        survey({"--velocity", c.velocity, "--events", c.events, "--seed", "3", "--noise", "200"});
        // With a lower minimum semblance weak picks come in, but none of
        // them drops the strong picks of the reflectors.
        for (const char* least : {"0.3", "0.2"}) {
            SCOPED_TRACE(least);
            const RunResult r = kelda({"--picks", "picks.txt", "--vmin", "1400", "--vmax", "3200",
                                       "--vstep", "25", "--min-semblance", least},
                                      "cdp.dat\npanels.dat\n236\n254\n2\n\n\n0.7\n\n2000\n\n");
            ASSERT_EQ(r.status, 0) << r.out;
            std::istringstream cards(testsupport::read_file(dir.file("picks.txt")));
            std::string line;
            int n = 0;
            for (; std::getline(cards, line); ++n) {
                int cdp = 0;
                const auto picks = pairs_of(line, cdp);
                ASSERT_FALSE(picks.empty()) << line;
                if (least == std::string("0.3")) {
                    EXPECT_NEAR(picks.front().first, c.times.front(), 10) << line;
                }
                for (int t : c.times) {
                    const auto near = std::find_if(picks.begin(), picks.end(), [&](auto p) {
                        return std::abs(p.first - t) <= 10;
                    });
                    ASSERT_NE(near, picks.end()) << t << ": " << line;
                    const double truth = c.v0 + c.slope * t;
                    EXPECT_NEAR(near->second, truth, 0.03 * truth) << t << ": " << line;
                }
                for (auto [t, v] : picks) {
                    EXPECT_GT(v, 1400) << line;
                    EXPECT_LT(v, 3200) << line;
                }
            }
            EXPECT_EQ(n, 2);
        }
    }
}

TEST_F(KeldaSpectrum, DelayOptionPutsThePanelsEventAtItsTime) {
    // 1 ms samples, sample 0 at 11 ms: the reflector at 300 ms lies at
    // sample 289 as recorded. One event, constant velocity 2000.
    survey({"--velocity", "2000", "--interval", "1000", "--samples", "600", "--delay", "11",
            "--events", "300:8000"});
    for (bool delay : {false, true}) {
        SCOPED_TRACE(delay);
        std::vector<std::string> args;
        if (delay)
            args = {"--delay", "--picks", "picks.txt", "--vmin", "1800",
                    "--vmax",  "2200",    "--vstep",   "10"};
        // One group of CDP 245, stacked at the true velocity.
        const RunResult r = kelda(args, "cdp.dat\npanels.dat\n245\n245\n\n\n\n1\n2000\n\n");
        ASSERT_EQ(r.status, 0) << r.out;
        const auto out = read_traces(dir.file("panels.dat"));
        ASSERT_EQ(out.size(), 2u);  // the stacked trace and the separator
        const auto& s = out[0].samples;
        size_t peak = 0;
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] > s[peak]) peak = i;
        // Within a sample: the stack's interpolated samples are truncated.
        EXPECT_NEAR(static_cast<double>(peak), delay ? 300 : 289, 1);
        EXPECT_EQ(seis::word(out[0].header, seis::kDelay), delay ? 0 : 11);
        if (delay) {
            int cdp = 0;
            const auto picks = pairs_of(testsupport::read_file(dir.file("picks.txt")), cdp);
            ASSERT_EQ(picks.size(), 1u);
            EXPECT_NEAR(picks[0].first, 300, 2);
            EXPECT_NEAR(picks[0].second, 2000, 60);
        }
    }
}

TEST_F(KeldaSpectrum, RefusedNamesAndOptions) {
    survey({});
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"--spectrum", "cdp.dat"}, 1, "cdp.dat is the input file!"},
        {{"--picks", "panels.dat"}, 1, "panels.dat is the output file!"},
        {{"--vmin", "0"}, 2, "--vmin must be an integer from 1 to 32767"},
        {{"--colour"}, 2, "(see --help)"},
    };
    const std::string before = testsupport::read_file(dir.file("cdp.dat"));
    for (const auto& c : cases) {
        const RunResult r = kelda(c.args, "cdp.dat\npanels.dat\n\n\n\n\n\n\n2000\n\n");
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_FALSE(testsupport::file_exists(dir.file("panels.dat")));
    }
    EXPECT_EQ(testsupport::read_file(dir.file("cdp.dat")), before);
    // The dialogue alone is as before: no spectrum, no picks.
    ASSERT_EQ(kelda({}, "cdp.dat\npanels.dat\n\n\n\n\n\n\n2000\n\n").status, 0);
    EXPECT_FALSE(testsupport::file_exists(dir.file("picks.txt")));
}

TEST_F(KeldaSpectrum, AFailedSpectrumKeepsTheOldFiles) {
    survey({});
    testsupport::write_file(dir.file("spec.dat"), "old spectrum");
    testsupport::write_file(dir.file("picks.txt"), "old picks");
    for (const char* name : {".spec.dat.", ".picks.txt."}) {
        SCOPED_TRACE(name);
        const RunResult r = run_program(
            KELDA_BIN,
            {"--spectrum", "spec.dat", "--picks", "picks.txt", "--vmin", "2000", "--vmax", "2100"},
            dir.path().string(), "cdp.dat\npanels.dat\n\n\n\n\n\n\n2000\n\n",
            testsupport::fault_env({name, "write", 10, "ENOSPC", ""}));
        EXPECT_EQ(r.status, 1) << r.out.substr(r.out.size() > 400 ? r.out.size() - 400 : 0);
        EXPECT_TRUE(testsupport::read_file(dir.file("spec.dat")) == "old spectrum");
        EXPECT_TRUE(testsupport::read_file(dir.file("picks.txt")) == "old picks");
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
    }
}

}  // namespace
