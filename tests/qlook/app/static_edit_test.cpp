// The manual static edit through the program: the cursor and its limits,
// the marks, the move of the marked traces in the output file, and the
// refusals.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/trace_display_support.h"

using namespace frametest;
using namespace tracetest;
using testsupport::TempDir;

namespace {

constexpr int kSamples = 400;

int16_t wave(int k, int i) {
    return static_cast<int16_t>((i * 37 + k * 101) % 201 - 100);
}

std::string repeat(const std::string& key, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += key + " ";
    return s;
}

}  // namespace

TEST(StaticEdit, MarkedTracesMoveByTheMarksDistance) {
    TempDir dir;
    write_gathers(dir.file("in.dat"), 1, 10, 4, kSamples, wave);
    // Trace 3 marked at row 140 (11 steps of 10 rows down), then trace 9 at
    // row 120: traces 3 to 9 move by 90 - 110 = -20 samples.
    const std::string keys = "F5 snap Left Up snap Right snap Right Right " + repeat("Down", 11) +
                             "snap F1 " + repeat("Right", 6) + "Up Up F1 F3 snap Esc Esc";
    const QlookRun run = frametest::qlook(dir.path(), keys, {"e", "in.dat", "out.dat"});
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 5u);

    const Screen& start = run.snaps[0];
    // The key line's 70 blanks leave the display's "?" at column 70.
    std::string keys_row = "Esc:Exit F1:Mark  F2:Redraw  F3:Move";
    overlay(keys_row, 70, "?");
    EXPECT_EQ(start.rows[24], keys_row) << text(start);
    // The cross at the first trace and row 30, 25 pixels each way, inverts
    // what it covers (colours are off): one trace on, the old cross is gone
    // and the screen there is as it was.
    const Screen& moved = run.snaps[2];
    for (int d = -25; d <= 25; ++d) {
        if (d != 0) {
            EXPECT_NE(lit(start, column(0), 30 + d), lit(moved, column(0), 30 + d)) << d;
        }
    }
    EXPECT_EQ(lit(start, column(0), 4), lit(moved, column(0), 4));
    EXPECT_EQ(lit(start, column(0), 56), lit(moved, column(0), 56));
    EXPECT_TRUE(lit(start, column(0), 5));  // above the traces: drawn on black
    EXPECT_FALSE(lit(moved, column(0), 5));
    EXPECT_TRUE(lit(moved, column(1), 5));
    // Left at the first trace and Up at row 30 ring the bell.
    EXPECT_EQ(run.snaps[1].bells, start.bells + 2);
    const Screen& marked = run.snaps[3];
    for (int d = -25; d <= 25; ++d) {
        EXPECT_NE(lit(marked, column(3) + d, 140), lit(moved, column(3) + d, 140)) << d;
        EXPECT_NE(lit(marked, column(3), 140 + d), lit(moved, column(3), 140 + d)) << d;
    }
    EXPECT_EQ(run.snaps[4].rows[24], "Esc:Exit F1:Mark  F2:Redraw  F3:Move");

    const auto in = testsupport::read_traces(dir.file("in.dat"));
    const auto out = testsupport::read_traces(dir.file("out.dat"));
    ASSERT_EQ(out.size(), in.size());
    for (size_t k = 0; k < in.size(); ++k) {
        EXPECT_EQ(out[k].header, in[k].header) << k;
        std::vector<int16_t> want = in[k].samples;
        if (k >= 3 && k <= 9)
            for (int i = 0; i < kSamples; ++i)
                want[static_cast<size_t>(i)] =
                    i + 20 < kSamples ? wave(static_cast<int>(k), i + 20) : 0;
        EXPECT_EQ(out[k].samples, want) << k;
    }
}

TEST(StaticEdit, MarksAreDrawnOverTheTraces) {
    TempDir dir;
    write_gathers(dir.file("in.dat"), 1, 3, 4, kSamples, wave);
    // Trace 2 marked at row 50, trace 5 at row 40; the cursor then goes on
    // to trace 9, clear of both marks. A screen with no marks is the
    // reference: with colours off each mark (a square of 11 pixels round its
    // point) inverts what it covers; with colours on it is drawn in colour 14.
    const std::string marking =
        "F5 Right Right Down Down F1 Right Right Right Up F1 Right Right Right Right snap ";
    const QlookRun plain =
        frametest::qlook(dir.path(), "F5 snap Esc Esc", {"e", "in.dat", "out.dat"});
    const QlookRun mono =
        frametest::qlook(dir.path(), marking + "Esc Esc", {"e", "in.dat", "out.dat"});
    const QlookRun colour =
        frametest::qlook(dir.path(), "A-h M \"1\" Enter \"0\" Enter " + marking + "Esc Esc",
                         {"e", "in.dat", "out.dat"});
    ASSERT_EQ(plain.snaps.size(), 1u);
    ASSERT_EQ(mono.snaps.size(), 1u);
    ASSERT_EQ(colour.snaps.size(), 1u);
    struct Point {
        int x, y;
    };
    for (const Point m : {Point{column(2), 50}, Point{column(5), 40}}) {
        for (int d = -5; d <= 5; ++d) {
            for (const Point p : {Point{m.x + d, m.y - 5}, Point{m.x + d, m.y + 5},
                                  Point{m.x - 5, m.y + d}, Point{m.x + 5, m.y + d}}) {
                EXPECT_NE(lit(mono.snaps[0], p.x, p.y), lit(plain.snaps[0], p.x, p.y))
                    << p.x << "," << p.y;
                EXPECT_EQ(pixel(colour.snaps[0], p.x, p.y), 'e') << p.x << "," << p.y;
            }
        }
        // Inside the square the traces are untouched.
        EXPECT_EQ(lit(mono.snaps[0], m.x, m.y), lit(plain.snaps[0], m.x, m.y));
    }
    // The cross keeps its colour 13 with colours on.
    EXPECT_EQ(pixel(colour.snaps[0], column(9) - 25, 40), 'd');
    EXPECT_EQ(pixel(colour.snaps[0], column(9), 40 + 25), 'd');
}

TEST(StaticEdit, MarksInReverseOrderAndAcrossTheScreenEnd) {
    TempDir dir;
    write_gathers(dir.file("in.dat"), 1, 3, 4, kSamples, wave);
    // 12 traces only: Right stops at the last (bell). Mark trace 11 at row
    // 30, then trace 10 at row 40 (PgDn is a step down and a trace on; End a
    // step down and a trace back): s = 10 - 0, traces 10 and 11 move later.
    const std::string keys = "F5 " + repeat("Right", 12) + "F1 End F1 F3 snap Esc Esc";
    const QlookRun run = frametest::qlook(dir.path(), keys, {"e", "in.dat", "out.dat"});
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 1u);
    EXPECT_EQ(run.snaps[0].bells, 1);
    const auto in = testsupport::read_traces(dir.file("in.dat"));
    const auto out = testsupport::read_traces(dir.file("out.dat"));
    ASSERT_EQ(out.size(), 12u);
    for (size_t k = 0; k < 12; ++k) {
        std::vector<int16_t> want = in[k].samples;
        if (k >= 10)
            for (int i = 0; i < kSamples; ++i)
                want[static_cast<size_t>(i)] = i >= 10 ? wave(static_cast<int>(k), i - 10) : 0;
        EXPECT_EQ(out[k].samples, want) << k;
    }
}

TEST(StaticEdit, StepAndRowLimits) {
    TempDir dir;
    write_gathers(dir.file("in.dat"), 1, 3, 4, kSamples, wave);
    // Step 10 doubled to 20, 40, 80, 160 -> 128: 30 + 2 * 128 = 286, then
    // 414 passes 350 and stops at 349 with the bell. Halved back to 1: 348.
    const std::string keys =
        "F5 + + + + Down Down snap Down snap " + repeat("-", 8) + "Up snap Esc Esc";
    const QlookRun run = frametest::qlook(dir.path(), keys, {"e", "in.dat", "out.dat"});
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 3u);
    EXPECT_TRUE(lit(run.snaps[0], column(0) - 25, 286));
    EXPECT_TRUE(lit(run.snaps[1], column(0) - 25, 349));
    EXPECT_EQ(run.snaps[1].bells, run.snaps[0].bells + 1);
    EXPECT_TRUE(lit(run.snaps[2], column(0) - 25, 348));
    EXPECT_FALSE(lit(run.snaps[2], column(0) - 25, 349));
    EXPECT_EQ(testsupport::read_traces(dir.file("out.dat")).at(0).samples,
              testsupport::read_traces(dir.file("in.dat")).at(0).samples);
}

TEST(StaticEdit, CgaCursorKeepsToItsDrawingArea) {
    TempDir dir;
    write_gathers(dir.file("in.dat"), 1, 3, 4, kSamples, wave);
    // The cursor row is drawn 13 rows higher, like the traces, and stops at
    // the row of the 170th sample (30 + 169). The move is the same as on EGA:
    // trace 2 marked at row 150, trace 4 at row 180: +30 samples.
    // Each cross is compared with a screen where the cursor is elsewhere: it
    // inverts what it covers.
    const std::string keys = "F5 Right Right " + repeat("Down", 12) +
                             "snap Right snap Left F1 Right Right Down Down " +
                             "Down F1 F3 + + + + Down snap Up snap Esc Esc";
    const QlookRun run = qlook(dir.path(), keys, {"e", "in.dat", "out.dat"}, QLOOK_CGA_BIN);
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 4u);
    const Screen& s = run.snaps[0];
    const Screen& away = run.snaps[1];  // the cross one trace on
    ASSERT_EQ(s.pixels.size(), 200u);
    for (int d = -25; d <= 24; ++d) {
        if (d < -13) {
            EXPECT_NE(lit(s, column(2) + d, 150 - 13), lit(away, column(2) + d, 150 - 13)) << d;
        }
        if (d != 0) {
            EXPECT_NE(lit(s, column(2), 150 - 13 + d), lit(away, column(2), 150 - 13 + d)) << d;
        }
    }
    EXPECT_EQ(lit(s, column(2), 150 - 13 + 25), lit(away, column(2), 150 - 13 + 25));
    // Row 180 + 128 passes 199: 198, drawn at 185 (Up then takes it to 70).
    const Screen& low = run.snaps[2];
    const Screen& high = run.snaps[3];
    EXPECT_EQ(low.bells, s.bells + 1);
    for (int d = -25; d <= 25; ++d) {
        EXPECT_NE(lit(low, column(4) + d, 185), lit(high, column(4) + d, 185)) << d;
        if (d != 0) {
            EXPECT_EQ(lit(low, column(4) + d, 186), lit(high, column(4) + d, 186)) << d;
        }
    }

    const auto in = testsupport::read_traces(dir.file("in.dat"));
    const auto out = testsupport::read_traces(dir.file("out.dat"));
    ASSERT_EQ(out.size(), in.size());
    for (size_t k = 0; k < in.size(); ++k) {
        std::vector<int16_t> want = in[k].samples;
        if (k >= 2 && k <= 4)
            for (int i = 0; i < kSamples; ++i)
                want[static_cast<size_t>(i)] = i >= 30 ? wave(static_cast<int>(k), i - 30) : 0;
        EXPECT_EQ(out[k].samples, want) << k;
    }
}

TEST(StaticEdit, MainMenuEntryAndRefusals) {
    TempDir dir;
    write_gathers(dir.file("in.dat"), 1, 3, 4, kSamples, wave);
    const QlookRun menu =
        frametest::qlook(dir.path(), "F5 \"in.dat\" Enter \"out.dat\" Enter F7 snap Esc Esc");
    EXPECT_EQ(menu.status, 0) << menu.out;
    ASSERT_EQ(menu.snaps.size(), 1u);
    std::string keys = "ESC:Exit  Alt-H:Help   P:Print  F5:Edit";
    overlay(keys, 70, "?");
    EXPECT_EQ(menu.snaps[0].rows[24], keys) << text(menu.snaps[0]);

    // Field records have no static edit: the batch form is refused before
    // any copy is made.
    auto in = testsupport::raw_records({1, 2}, 4, kSamples, 1000,
                                       [](int, int, int i) { return static_cast<int16_t>(i); });
    testsupport::write_traces(dir.file("raw.dat"), in);
    const QlookRun raw = frametest::qlook(dir.path(), "Esc", {"e", "raw.dat", "rawout.dat"});
    EXPECT_EQ(raw.status, 1) << raw.out;
    EXPECT_NE(raw.out.find("\nError: Manual static edit works on CDP files only.\nTry again.\n"),
              std::string::npos)
        << raw.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("rawout.dat")));

    // The compare form shows a record of the file only.
    const QlookRun bad = frametest::qlook(dir.path(), "Esc", {"c", "in.dat", "in.dat", "4"});
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.out.find("\nError: Bad CDP#.\nTry again.\n"), std::string::npos) << bad.out;
    const QlookRun no_output =
        frametest::qlook(dir.path(), "Esc", {"c", "in.dat", "none.dat", "2"});
    EXPECT_NE(no_output.out.find("Such an output file is not found."), std::string::npos)
        << no_output.out;

    // Files of two layouts taken for the compare display: the edit, which
    // writes the second, is refused as the other menus refuse them.
    write_gathers(dir.file("long.dat"), 1, 3, 4, 3 * kSamples, wave);
    const std::string long_before = testsupport::read_file(dir.file("long.dat"));
    const QlookRun two = frametest::qlook(
        dir.path(), "F6 \"in.dat\" Enter \"long.dat\" Enter \"1\" Esc F7 snap Enter Esc");
    EXPECT_EQ(two.status, 0) << two.out;
    ASSERT_EQ(two.snaps.size(), 1u);
    EXPECT_EQ(two.snaps[0].rows[12],
              std::string(20, ' ') + "Input and output files have differnt format.")
        << text(two.snaps[0]);
    EXPECT_EQ(testsupport::read_file(dir.file("long.dat")), long_before);
}
