// qlook's trace display shows a section migrated by *MIGR (a stack, with the
// kept factor of words 118-119) beside its input, on the headless display.
// A diffractor at CDP 41, 400 ms (2000 length units/s, CDPs 12.5 apart): the
// input draws its hyperbola, at CDP 51 sqrt(0.4^2 + 4 * 125^2 / 2000^2) s =
// 419 ms; the migrated section draws the diffractor's energy at CDP 41,
// 400 ms, and almost nothing at CDP 51.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/trace_display_support.h"

using namespace frametest;
using namespace tracetest;
using testsupport::TempDir;

namespace {

// Traces zoomed across to 24 pixels apart, zero line of screen place c.
// A sample v > 0 is drawn as a line from the zero line to v pixels right of
// it, v < 0 as one pixel v to the left; every 50th row is a grid line
// across the screen, left out here.
constexpr int place(int c) {
    return 28 + 24 * c;
}
bool grid_row(int y) {
    return y % 50 == 30;
}

// How far right of its zero line the trace at x0 is drawn on row y: the run
// of lit pixels from x0 + 1 (a neighbour 24 pixels away lights at most
// one pixel of it).
int run_right(const Screen& s, int x0, int y) {
    int d = 0;
    while (d < 23 && lit(s, x0 + d + 1, y)) ++d;
    return d;
}

// The row (samples 0 .. 299 on rows 30 .. 329) where the trace at x0 reaches
// furthest right.
int peak_row(const Screen& s, int x0) {
    int best = -1, row = -1;
    for (int y = 31; y < 330; ++y)
        if (!grid_row(y) && run_right(s, x0, y) > best) best = run_right(s, x0, y), row = y;
    return row;
}

// The trace at x0 stays within `w` pixels of its zero line on every row.
bool within(const Screen& s, int x0, int w) {
    for (int y = 31; y < 330; ++y) {
        if (grid_row(y)) continue;
        for (int d = w + 1; d <= 20; ++d)
            if (lit(s, x0 + d, y) || lit(s, x0 - d, y)) return false;
    }
    return true;
}

class MigratedSection : public ::testing::TestWithParam<int> {};

TEST_P(MigratedSection, TraceDisplayShowsItBesideItsInput) {
    TempDir dir;
    const testsupport::RunResult made =
        testsupport::run_program(SYNTH_BIN,
                                 {"--section", "--out", "in.dat", "--traces", "128", "--samples",
                                  "300", "--interval", "4000", "--velocity", "2000", "--frequency",
                                  "20", "--cdp-interval", "12.5", "--diffractors", "41:400"},
                                 dir.path().string());
    ASSERT_EQ(made.status, 0) << made.out;
    testsupport::write_file(dir.file("run.dck"), ">>START\n*INPF in.dat\n*MIGR " +
                                                     std::to_string(GetParam()) +
                                                     " 0 60 1200\nVELF 1 0 2000\n"
                                                     "*OUTF out.dat\n>>END\n");
    const testsupport::RunResult migrated =
        testsupport::run_program(TREMO_BIN, {"run.dck", "run.lst"}, dir.path().string());
    ASSERT_EQ(migrated.status, 0) << migrated.out;

    // From CDP 41, zoomed across: input CDPs 41 .. 52 at places 0 .. 11,
    // output CDPs 41 .. 51 at places 13 .. 23.  First each trace on its own
    // scale (its peak 20 pixels), then under one scale, the output's first
    // trace's.
    const QlookRun run =
        frametest::qlook(dir.path(), "> snap Home snap Esc", {"c", "in.dat", "out.dat", "41"});
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 2u);
    const Screen& own = run.snaps[0];
    std::string row1 = "FILE : in.dat";
    for (int c : {0, 5, 10}) {  // a stack labels every fifth trace with its CDP
        overlay(row1, place(c) / 8, std::to_string(41 + c));
        overlay(row1, place(13 + c) / 8, std::to_string(41 + c));
    }
    EXPECT_EQ(own.rows[1], trimmed(row1)) << text(own);

    // Each trace's peak on the rows of its event, within 2 samples: the
    // input's apex at 400 ms (row 130) and hyperbola at 419 ms (row 135),
    // the output's diffractor at 400 ms.
    EXPECT_LE(std::abs(peak_row(own, place(0)) - 130), 2) << text(own);
    EXPECT_LE(std::abs(peak_row(own, place(10)) - 135), 2);
    EXPECT_LE(std::abs(peak_row(own, place(13)) - 130), 2);

    // Under the output's scale at CDP 41 (drawn 18 pixels or more), the
    // output at CDP 51 stays within 5 pixels: the hyperbola has gathered to
    // its apex.
    const Screen& one = run.snaps[1];
    EXPECT_GE(run_right(one, place(13), peak_row(one, place(13))), 18);
    EXPECT_TRUE(within(one, place(23), 5));
}

INSTANTIATE_TEST_SUITE_P(Migr, MigratedSection, ::testing::Values(1, 2),
                         [](const auto& param_info) {
                             return param_info.param == 1 ? "PhaseShift" : "Kirchhoff";
                         });

}  // namespace
