// The velocity analysis of one location on a synth survey with known
// velocities, sorted by tremo: its spectrum equals kelda's --spectrum sample
// for sample, its automatic picks are kelda's --picks and lie within 3 % of
// the true velocities, and its moveout panel with picks at the true
// velocities equals *NMOT's output with the same VELF card, sample for
// sample, with the reflectors flat.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/amplitude.h"
#include "qlook/dsp/velocity_panels.h"
#include "tests/support/run.h"
#include "tests/support/traces.h"

namespace {

using testsupport::run_program;
using testsupport::RunResult;

// A survey made by synth with the given options (its cards in geom.txt),
// sorted by tremo's *SORT into cdp.dat.
void sorted_survey(const testsupport::TempDir& dir, std::vector<std::string> synth_args) {
    synth_args.insert(synth_args.begin(), {"--out", "raw.dat", "--cards", "geom.txt"});
    RunResult r = run_program(SYNTH_BIN, synth_args, dir.path().string());
    ASSERT_EQ(r.status, 0) << r.out;
    testsupport::write_file(dir.file("sort.dck"), ">>START\n*INPF raw.dat\n*SORT\n" +
                                                      testsupport::read_file(dir.file("geom.txt")) +
                                                      "*OUTF cdp.dat\n>>END\n");
    r = run_program(TREMO_BIN, {"sort.dck", "sort.lst"}, dir.path().string());
    ASSERT_EQ(r.status, 0) << r.out;
}

TEST(VelocityAnalysisRun, SpectrumPicksAndMoveoutAgreeWithKeldaAndNmot) {
    testsupport::TempDir dir;
    // Velocity 1600 + 0.7 t0 (ms); reflectors at 150, 500 and 1000 ms.
    auto truth = [](int t) { return 1600 + 0.7 * t; };
    const int events[] = {150, 500, 1000};
    ASSERT_NO_FATAL_FAILURE(sorted_survey(
        dir, {"--shots", "30", "--channels", "24", "--velocity", "0:1600,2000:3000", "--events",
              "150:8000,500:6000,1000:5000", "--noise", "200", "--seed", "3"}));
    RunResult r;

    // The location: CDPs 236 to 254, its middle CDP 245.
    std::vector<qlook::GatherTrace> gather;
    for (const auto& t : testsupport::read_traces(dir.file("cdp.dat"))) {
        const int cdp = seis::word(t.header, seis::kCdp);
        if (cdp >= 236 && cdp <= 254) gather.push_back({t.header, t.samples});
    }
    ASSERT_GT(gather.size(), 100u);
    const int nsamp = static_cast<int>(gather[0].samples.size());
    qlook::ScanSettings s;
    s.vmin = 1400;
    s.vmax = 3200;
    s.vstep = 25;
    s.stretch = 0.7f;

    r = run_program(KELDA_BIN,
                    {"--spectrum", "spec.dat", "--picks", "picks.txt", "--vmin", "1400", "--vmax",
                     "3200", "--vstep", "25"},
                    dir.path().string(), "cdp.dat\npanels.dat\n236\n254\n1\n\n0.7\n\n2000\n\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto spectrum = qlook::location_spectrum(gather, 2000, nsamp, s);
    const auto kelda = testsupport::read_traces(dir.file("spec.dat"));
    ASSERT_EQ(kelda.size(), spectrum.size());
    for (size_t v = 0; v < spectrum.size(); ++v)
        ASSERT_EQ(qlook::spectrum_samples(spectrum[v]), kelda[v].samples) << v;

    // The same numbers on one thread and on three.
    for (unsigned threads : {1u, 3u}) {
        const auto again = qlook::location_spectrum(gather, 2000, nsamp, s, threads);
        ASSERT_EQ(again.size(), spectrum.size());
        for (size_t v = 0; v < spectrum.size(); ++v) ASSERT_EQ(again[v].s, spectrum[v].s) << v;
    }

    const auto picks = qlook::automatic_picks(spectrum, s, 2000);
    std::string card = "VELF 245";
    for (const auto& p : picks)
        card += " " + std::to_string(p.time_ms) + " " + std::to_string(p.velocity);
    EXPECT_EQ(testsupport::read_file(dir.file("picks.txt")), card + "\n");
    for (int t : events) {
        bool found = false;
        for (const auto& p : picks)
            if (std::abs(p.time_ms - t) <= 10) {
                found = true;
                EXPECT_NEAR(p.velocity, truth(t), 0.03 * truth(t)) << t;
            }
        EXPECT_TRUE(found) << t << ": " << card;
    }

    // Picks at the true velocities, as the keys would place them.
    std::vector<qlook::VelocityPick> mine;
    for (int t : events) mine = qlook::add_pick(mine, {t, static_cast<int>(truth(t))});
    std::string velf = "VELF 245";
    for (const auto& p : mine)
        velf += " " + std::to_string(p.time_ms) + " " + std::to_string(p.velocity);
    testsupport::write_file(dir.file("nmo.dck"), ">>START\n*INPF cdp.dat\n*NMOT 0.7\n" + velf +
                                                     "\n*OUTF nmo.dat\n>>END\n");
    r = run_program(TREMO_BIN, {"nmo.dck", "nmo.lst"}, dir.path().string());
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::vector<int16_t>> nmot;
    for (const auto& t : testsupport::read_traces(dir.file("nmo.dat"))) {
        const int cdp = seis::word(t.header, seis::kCdp);
        if (cdp >= 236 && cdp <= 254) nmot.push_back(t.samples);
    }
    const auto panel = qlook::moveout_panel(gather, mine, 2000, nsamp, 0.7f);
    EXPECT_EQ(qlook::moveout_panel(gather, mine, 2000, nsamp, 0.7f, 1), panel);
    EXPECT_EQ(qlook::moveout_panel(gather, mine, 2000, nsamp, 0.7f, 3), panel);
    ASSERT_EQ(panel.size(), nmot.size());
    for (size_t j = 0; j < panel.size(); ++j) ASSERT_EQ(panel[j], nmot[j]) << j;
    // Flat: on every trace the reflector at 500 ms not muted peaks within 2
    // samples of sample 250.
    for (const auto& tr : panel) {
        size_t peak = 225;
        for (size_t i = 225; i < 275; ++i)
            if (tr[i] > tr[peak]) peak = i;
        if (tr[peak] > 2000) {
            EXPECT_NEAR(static_cast<double>(peak), 250, 2);
        }
    }
}

// Traces of different kept factors (every third one recorded at a quarter of
// the gain, its factor 4) are compared by their amplitudes, by qlook as by
// kelda: the two spectra agree sample for sample, and differ from the
// spectrum of the counts alone.
TEST(VelocityAnalysisRun, KeptFactorsCountAsInKelda) {
    testsupport::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(sorted_survey(
        dir,
        {"--shots", "12", "--channels", "24", "--samples", "500", "--velocity", "0:1600,2000:3000",
         "--events", "150:8000,500:6000", "--noise", "200", "--seed", "5"}));
    RunResult r;
    auto traces = testsupport::read_traces(dir.file("cdp.dat"));
    for (size_t k = 0; k < traces.size(); k += 3) seis::set_kept_factor(traces[k].header, 4.0f);
    testsupport::write_traces(dir.file("factors.dat"), traces);

    const int first = seis::word(traces.front().header, seis::kCdp);
    std::vector<qlook::GatherTrace> gather, counts;
    for (const auto& t : traces) {
        if (seis::word(t.header, seis::kCdp) > first + 10) continue;
        gather.push_back({t.header, t.samples});
        seis::Header plain = t.header;
        seis::reset_kept_factor(plain);
        counts.push_back({plain, t.samples});
    }
    qlook::ScanSettings s;
    s.vmin = 1400;
    s.vmax = 3200;
    s.vstep = 50;
    s.stretch = 0.7f;
    r = run_program(KELDA_BIN,
                    {"--spectrum", "spec.dat", "--vmin", "1400", "--vmax", "3200", "--vstep", "50"},
                    dir.path().string(),
                    "factors.dat\npanels.dat\n" + std::to_string(first) + "\n" +
                        std::to_string(first + 10) + "\n1\n\n0.7\n\n2000\n\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const int nsamp = static_cast<int>(gather[0].samples.size());
    const auto spectrum = qlook::location_spectrum(gather, 2000, nsamp, s);
    const auto plain = qlook::location_spectrum(counts, 2000, nsamp, s);
    const auto kelda = testsupport::read_traces(dir.file("spec.dat"));
    ASSERT_EQ(kelda.size(), spectrum.size());
    bool differs = false;
    for (size_t v = 0; v < spectrum.size(); ++v) {
        ASSERT_EQ(qlook::spectrum_samples(spectrum[v]), kelda[v].samples) << v;
        differs = differs || qlook::spectrum_samples(plain[v]) != kelda[v].samples;
    }
    EXPECT_TRUE(differs);
}

}  // namespace
