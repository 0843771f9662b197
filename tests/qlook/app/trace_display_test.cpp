// The trace display through the program on the headless display: where the
// traces of each data type land on the grid, the labels, the keys that step
// through the file, change the window, the gain and the normalisation, and
// printing, in both builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "qlook/platform/font.h"
#include "tests/support/trace_display_support.h"

using namespace frametest;
using namespace tracetest;
using testsupport::TempDir;

namespace {

constexpr int kSamples = 400;

// Ten CDPs of four traces. Input trace k: 320 at sample 10 + k, -96 at
// sample 110. Output trace k: 160 at sample 40 + k, -96 at sample 110.
// Each trace's own scale is then 1/16 (input) or 1/8 (output): the peak is
// drawn 20 pixels wide, -96 as -6 or -12.
void write_pair(const TempDir& dir) {
    write_gathers(dir.file("in.dat"), 1, 10, 4, kSamples, [](int k, int i) {
        return static_cast<int16_t>(i == 10 + k ? 320 : i == 110 ? -96 : 0);
    });
    write_gathers(dir.file("out.dat"), 1, 10, 4, kSamples, [](int k, int i) {
        return static_cast<int16_t>(i == 40 + k ? 160 : i == 110 ? -96 : 0);
    });
}

std::string key_line(const std::string& keys) {
    std::string row = keys;
    overlay(row, 70, "?");
    return row;
}

// Bar of width w on row y from x0: drawn through x0 + w, and, off the grid
// lines, not one further.
void expect_bar(const Screen& s, int x0, int y, int w) {
    EXPECT_TRUE(lit(s, x0, y)) << x0 << "," << y;
    EXPECT_TRUE(lit(s, x0 + w, y)) << x0 << "," << y;
    if (y % 50 != 30) {
        EXPECT_FALSE(lit(s, x0 + w + 1, y)) << x0 << "," << y;
    }
}

}  // namespace

TEST(TraceDisplay, CompareFormLaysOutInputAndOutputGathers) {
    TempDir dir;
    write_pair(dir);
    const QlookRun run = frametest::qlook(dir.path(), "snap Esc", {"c", "in.dat", "out.dat", "2"});
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 1u);
    const Screen& s = run.snaps[0];
    ASSERT_EQ(s.pixels.size(), 350u);

    // CDP 2 starts at trace 4: input places 0 to 24, output places 26 to 49.
    for (int c = 0; c < 25; ++c) {
        const int k = 4 + c, x0 = column(c);
        expect_bar(s, x0, 30 + 10 + k, 20);
        EXPECT_TRUE(lit(s, x0 - 6, 140)) << c;
        EXPECT_FALSE(lit(s, x0, 140)) << c;
        EXPECT_TRUE(lit(s, x0, 200)) << "zero line " << c;
    }
    for (int p = 0; p < 24; ++p) {
        const int k = 4 + p, x0 = column(26 + p);
        expect_bar(s, x0, 30 + 40 + k, 20);
        EXPECT_TRUE(lit(s, x0 - 12, 140)) << p;
        EXPECT_TRUE(lit(s, x0, 200)) << p;
    }
    EXPECT_FALSE(lit(s, column(25), 200)) << "place 25 stays empty";
    EXPECT_FALSE(lit(s, column(50), 200));
    // Samples 300 on are below the display; grid lines every 50 rows.
    EXPECT_FALSE(lit(s, column(0), 330 + 1));
    for (int y : {30, 80, 130, 180, 230, 280, 330}) EXPECT_EQ(pixel(s, 637, y), 'f') << y;
    EXPECT_EQ(pixel(s, 637, 81), '.');

    // Labels: record numbers over each CDP's first trace, with a tick.
    std::string row0, row1 = "FILE : in.dat";
    overlay(row0, (28 + 12 * 26) / 8, "FILE  : out.dat");
    overlay(row0, 70, "Norm on");
    for (int first : {0, 26})
        for (int c = first; c < first + 25 && c < 50; c += 4) {
            overlay(row1, column(c) / 8, std::to_string(2 + (c - first) / 4));
            EXPECT_TRUE(lit(s, column(c), 28)) << c;
            EXPECT_TRUE(lit(s, column(c), 29)) << c;
        }
    EXPECT_FALSE(lit(s, column(1), 28));
    EXPECT_EQ(s.rows[0], trimmed(row0)) << text(s);
    EXPECT_EQ(s.rows[1], trimmed(row1));
    EXPECT_EQ(s.rows[2], "  0");
    EXPECT_EQ(s.rows[9], "100");
    EXPECT_EQ(s.rows[16], "200");
    EXPECT_EQ(s.rows[23], "300");
    EXPECT_EQ(s.rows[24], key_line("ESC:Exit  Alt-H:Help   P:Print"));
    EXPECT_EQ(run.exit.head.substr(0, 9), "mode 0x02");
}

// Under one scale (Home) traces compare by amplitude, count times kept
// factor: the output's counts equal the input's but keep a factor of 0.5,
// so its first trace's scale (peak 320: 1/16) draws the input's -96 at -12
// pixels, the output's at -6.  Each on its own scale (Norm on) both are -6.
TEST(TraceDisplay, OneScaleComparesTracesByAmplitude) {
    TempDir dir;
    for (const char* name : {"in.dat", "out.dat"})
        write_gathers(dir.file(name), 1, 10, 4, kSamples, [](int k, int i) {
            return static_cast<int16_t>(i == 10 + k ? 320 : i == 110 ? -96 : 0);
        });
    {
        // 0.5f is 0x3F000000: word# 118 0, word# 119 0x3F00 (bytes 236, 237).
        std::fstream f(dir.file("out.dat"), std::ios::in | std::ios::out | std::ios::binary);
        for (int t = 0; t < 40; ++t) {
            f.seekp(t * (240 + 2 * kSamples) + 236);
            f.write("\x00\x3F", 2);
        }
    }
    const QlookRun run =
        frametest::qlook(dir.path(), "snap Home snap Esc", {"c", "in.dat", "out.dat", "2"});
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 2u);
    for (int place : {0, 26}) {
        EXPECT_TRUE(lit(run.snaps[0], column(place) - 6, 140)) << place;
        EXPECT_FALSE(lit(run.snaps[0], column(place) - 12, 140)) << place;
    }
    EXPECT_TRUE(lit(run.snaps[1], column(0) - 12, 140));
    EXPECT_FALSE(lit(run.snaps[1], column(0) - 6, 140));
    EXPECT_TRUE(lit(run.snaps[1], column(26) - 6, 140));
    EXPECT_FALSE(lit(run.snaps[1], column(26) - 12, 140));
}

TEST(TraceDisplay, KeysStepTheRecordsTheWindowTheScaleAndPrint) {
    TempDir dir;
    write_pair(dir);
    const QlookRun run =
        frametest::qlook(dir.path(),
                         "Right snap Down snap Home snap Ins snap Left Left Left snap Up Up snap "
                         "Down Down Down snap P snap Esc",
                         {"c", "in.dat", "out.dat", "2"});
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 8u);
    const auto& sn = run.snaps;

    // Right: CDP 3, trace 8 at place 0.
    expect_bar(sn[0], column(0), 30 + 18, 20);
    EXPECT_EQ(sn[0].rows[1].substr(0, 4), "FIL3");
    // Down: from sample 50, -96 of sample 110 on row 90; labels from 100 ms three rows down.
    EXPECT_TRUE(lit(sn[1], column(0) - 6, 90));
    EXPECT_FALSE(lit(sn[1], column(0) + 20, 48));
    EXPECT_EQ(sn[1].rows[5], "100");
    EXPECT_EQ(sn[1].rows[12], "200");
    // Home: one scale, from the output's first trace (peak 160: 1/8).
    EXPECT_TRUE(lit(sn[2], column(0) - 12, 90));
    EXPECT_FALSE(lit(sn[2], column(0) - 6, 90));
    EXPECT_EQ(sn[2].rows[0].find("Norm on"), std::string::npos);
    // Ins: gain 1.5, t = 30 / 160, 1 / t = 5.33: -96 / 5 = -19.
    EXPECT_TRUE(lit(sn[3], column(0) - 19, 90));
    EXPECT_TRUE(lit(sn[3], column(26) - 19, 90));
    EXPECT_EQ(sn[3].bells, sn[0].bells);
    // Left from CDP 3: 2, 1, then the bell at the first CDP.
    EXPECT_EQ(sn[4].rows[1].substr(0, 4), "FIL1");
    EXPECT_EQ(sn[4].bells, sn[3].bells + 1);
    // Up from 50: 0, then the bell.
    EXPECT_EQ(sn[5].rows[2], "  0");
    EXPECT_EQ(sn[5].bells, sn[4].bells + 1);
    // Down stops at 400 - 300 = 100 samples.
    EXPECT_EQ(sn[6].rows[2], "100");
    EXPECT_EQ(sn[6].rows[23], "400");
    EXPECT_EQ(sn[6].bells, sn[5].bells + 1);
    // P: 44 bands of 640 columns after the 6-byte set-up.
    EXPECT_EQ(std::filesystem::file_size(dir.file("qlook.prn")), 6u + 44u * (4u + 640u + 2u));
    EXPECT_EQ(sn[7].rows[24], key_line("ESC:Exit  Alt-H:Help   P:Print"));
}

TEST(TraceDisplay, AKeyDuringDrawingAbandonsTheRestOfTheTraces) {
    TempDir dir;
    write_pair(dir);
    // P arrives after the first trace: the printed screen holds that trace
    // and the notice, and the display is drawn again afterwards.
    const QlookRun run =
        frametest::qlook(dir.path(), "!P snap Esc", {"c", "in.dat", "out.dat", "2"});
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 1u);
    EXPECT_TRUE(lit(run.snaps[0], column(1), 200)) << "drawn whole again";

    const std::string dump = testsupport::read_file(dir.file("qlook.prn"));
    ASSERT_EQ(dump.size(), 6u + 44u * 646u);
    auto printed = [&](int x, int y) {
        const auto byte = static_cast<uint8_t>(
            dump[6 + static_cast<size_t>(y / 8) * 646 + 4 + static_cast<size_t>(x)]);
        return (byte & (0x80 >> (y % 8))) != 0;
    };
    EXPECT_TRUE(printed(column(0), 200));
    EXPECT_FALSE(printed(column(1), 200));
    EXPECT_FALSE(printed(column(26), 200));
    const std::string notice = "OPERATOR ABORTS PLOT ACKNOWLEGED";
    for (size_t i = 0; i < notice.size(); ++i)
        for (int r = 0; r < 14; ++r)
            for (int b = 0; b < 8; ++b) {
                const int x = static_cast<int>(i) * 8 + b, y = 23 * 14 + r;
                const auto byte = static_cast<uint8_t>(
                    dump[6 + static_cast<size_t>(y / 8) * 646 + 4 + static_cast<size_t>(x)]);
                if (byte == 30) continue;  // may stand for 26
                EXPECT_EQ(printed(x, y), (qlook::glyph_row(14, static_cast<uint8_t>(notice[i]), r) &
                                          (0x80 >> b)) != 0)
                    << notice[i] << " " << r << " " << b;
            }
}

TEST(TraceDisplay, FieldRecordsSideBySide) {
    TempDir dir;
    auto spike = [](int ssn, int c, int i) {
        return static_cast<int16_t>(i == 10 * ssn + c ? 320 : 0);
    };
    auto in = testsupport::raw_records({1, 2, 3}, 4, kSamples, 1000, spike);
    testsupport::write_traces(dir.file("in.dat"), in);
    for (auto& t : in) {
        seis::word(t.header, seis::kQlookFiltered) = 1;
        seis::word(t.header, seis::kLowCut) = 10;
        seis::word(t.header, seis::kHighCut) = 60;
    }
    testsupport::write_traces(dir.file("out.dat"), in);

    const QlookRun cmp = frametest::qlook(dir.path(), "snap Esc", {"c", "in.dat", "out.dat", "2"});
    EXPECT_EQ(cmp.status, 0) << cmp.out;
    ASSERT_EQ(cmp.snaps.size(), 1u);
    const Screen& s = cmp.snaps[0];
    std::string row0, row1;
    overlay(row0, 5, "SSN 2 (file# 2)");
    overlay(row0, 45, "SSN 2 (file# 2)");
    overlay(row0, 70, "Norm on");
    overlay(row1, 48, "LC=10, HC=60, Notch(out),");
    EXPECT_EQ(s.rows[0], trimmed(row0)) << text(s);
    EXPECT_EQ(s.rows[1], trimmed(row1));
    for (int c = 1; c <= 4; ++c) {
        expect_bar(s, 28 + 12 * (c - 1), 30 + 20 + c, 20);
        expect_bar(s, 338 + 12 * (c - 1), 30 + 20 + c, 20);
    }
    EXPECT_FALSE(lit(s, 28 + 12 * 4, 200));

    // The filter menu's graphic display: the output's record and the next;
    // past the last SSN the right half stays empty.
    const QlookRun graphic = frametest::qlook(
        dir.path(),
        "F5 \"in.dat\" Enter \"out.dat\" Enter F1 F1 snap Right Right Right snap Esc Esc Esc");
    EXPECT_EQ(graphic.status, 0) << graphic.out;
    ASSERT_EQ(graphic.snaps.size(), 2u);
    const Screen& g = graphic.snaps[0];
    EXPECT_EQ(g.rows[0].substr(0, 60),
              "     SSN 1 (file# 1)                         SSN 2 (file# 2)");
    expect_bar(g, 28, 30 + 10 + 1, 20);
    expect_bar(g, 338, 30 + 20 + 1, 20);
    const Screen& last = graphic.snaps[1];
    EXPECT_EQ(last.rows[0], trimmed("     SSN 3 (file# 3)" + std::string(50, ' ') + "Norm on"));
    EXPECT_FALSE(lit(last, 338, 200));
    EXPECT_EQ(last.bells, g.bells + 1);
}

TEST(TraceDisplay, StackLabelsEveryFifthTraceAndRightPastTheEnd) {
    TempDir dir;
    auto sample = [](int k, int i) { return static_cast<int16_t>(i == k % 50 ? 160 : 0); };
    write_gathers(dir.file("in.dat"), 2, 60, 1, kSamples, sample);
    write_gathers(dir.file("out.dat"), 2, 60, 1, kSamples, sample);
    // From CDP 57, Right passes the last CDP (60): the screen starts at 60 - 50.
    const QlookRun run =
        frametest::qlook(dir.path(), "snap Right snap Esc", {"c", "in.dat", "out.dat", "57"});
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 2u);
    std::string row1 = "FILE : in.dat";
    overlay(row1, column(0) / 8, "57");
    overlay(row1, column(26) / 8, "57");
    EXPECT_EQ(run.snaps[0].rows[1], trimmed(row1)) << text(run.snaps[0]);

    const Screen& s = run.snaps[1];
    row1 = "FILE : in.dat";
    for (int first : {0, 26})
        for (int c = first; c < first + (first == 0 ? 25 : 24); c += 5) {
            overlay(row1, column(c) / 8, std::to_string(10 + c - first));
            EXPECT_TRUE(lit(s, column(c), 28)) << c;
        }
    EXPECT_FALSE(lit(s, column(1), 28));
    EXPECT_EQ(s.rows[1], trimmed(row1)) << text(s);
    expect_bar(s, column(3), 30 + 12, 20);  // CDP 13 is trace 12
}

TEST(TraceDisplay, StackSteppingNeverWrapsPastTheLargestCdp) {
    TempDir dir;
    auto sample = [](int, int) { return int16_t{0}; };
    write_gathers(dir.file("in.dat"), 2, 60, 1, kSamples, sample, 32708);  // CDPs 32708 .. 32767
    write_gathers(dir.file("out.dat"), 2, 60, 1, kSamples, sample, 32708);
    // From CDP 32765, Right passes the last CDP: the screen starts at 32767 - 50.
    const QlookRun run =
        frametest::qlook(dir.path(), "Right snap Esc", {"c", "in.dat", "out.dat", "32765"});
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 1u);
    std::string row1 = "FILE : in.dat";
    for (int first : {0, 26})
        for (int c = first; c < first + (first == 0 ? 25 : 24); c += 5)
            overlay(row1, column(c) / 8, std::to_string(32717 + c - first));
    EXPECT_EQ(run.snaps[0].rows[1], trimmed(row1)) << text(run.snaps[0]);
}

TEST(TraceDisplay, ANewFileIsShownFromItsFirstSample) {
    // Down moves the first sample shown of a long stack; the file chosen next
    // is shown as if it were the first.
    auto sample = [](int k, int i) { return static_cast<int16_t>(i == 20 + k ? 160 : 0); };
    const std::string pick = "F5 \"short.dat\" Enter \"o2.dat\" Enter ";
    QlookRun after, fresh;
    for (QlookRun* run : {&after, &fresh}) {
        TempDir dir;
        write_gathers(dir.file("long.dat"), 2, 60, 1, 1200, sample);
        write_gathers(dir.file("short.dat"), 1, 30, 2, kSamples, sample);
        // From the filter menu: its F5 picks the file, its F1 shows it.
        *run = frametest::qlook(
            dir.path(), run == &after
                            ? "F5 \"long.dat\" Enter \"out.dat\" Enter F1 F1 Down Down Down "
                              "Esc " +
                                  pick + "F1 snap Esc Esc Esc"
                            : pick + "F1 F1 snap Esc Esc Esc");
    }
    ASSERT_EQ(after.snaps.size(), 1u);
    ASSERT_EQ(fresh.snaps.size(), 1u);
    EXPECT_EQ(after.snaps[0].rows, fresh.snaps[0].rows) << text(after.snaps[0]);
    EXPECT_EQ(after.snaps[0].pixels, fresh.snaps[0].pixels);
}

TEST(TraceDisplay, RecordGathersAreLabelledWithTheirRecordWord) {
    TempDir dir;
    write_gathers(dir.file("in.dat"), 1, 10, 4, kSamples, [](int, int) { return int16_t{0}; });
    auto traces = testsupport::read_traces(dir.file("in.dat"));
    for (size_t k = 0; k < traces.size(); ++k) {
        seis::word(traces[k].header, seis::kRecordIndexCode) = 3;
        seis::word(traces[k].header, seis::kRecordKeyWord) = seis::kOffset;
        seis::word(traces[k].header, seis::kOffset) = static_cast<int16_t>(100 + 10 * (k / 4));
        seis::word(traces[k].header, seis::kCdp) = 7;
    }
    testsupport::write_traces(dir.file("in.dat"), traces);
    // Records run 100, 110, ... 190 in word# 19. Right from 110 asks for 111,
    // which is not in the file: the screen starts at the next record, 120.
    const QlookRun run =
        frametest::qlook(dir.path(), "snap Right snap Esc", {"c", "in.dat", "in.dat", "110"});
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 2u);
    for (int n = 0; n < 2; ++n) {
        std::string row1 = "FILE : in.dat";
        const int first = n == 0 ? 110 : 120;
        for (int part : {0, 26})
            for (int c = part; c < part + (part == 0 ? 25 : 24); c += 4)
                overlay(row1, column(c) / 8, std::to_string(first + 10 * ((c - part) / 4)));
        EXPECT_EQ(run.snaps[static_cast<size_t>(n)].rows[1], trimmed(row1))
            << text(run.snaps[static_cast<size_t>(n)]);
    }
}

TEST(TraceDisplay, CgaDrawsOneHundredSeventySamplesFromRowSeventeen) {
    TempDir dir;
    write_pair(dir);
    const QlookRun run =
        frametest::qlook(dir.path(), "snap Esc", {"c", "in.dat", "out.dat", "2"}, QLOOK_CGA_BIN);
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 1u);
    const Screen& s = run.snaps[0];
    ASSERT_EQ(s.pixels.size(), 200u);
    for (int c : {0, 7, 24}) expect_bar(s, column(c), 17 + 10 + 4 + c, 20);
    for (int p : {0, 23}) expect_bar(s, column(26 + p), 17 + 40 + 4 + p, 20);
    EXPECT_TRUE(lit(s, column(0), 186));
    EXPECT_FALSE(lit(s, column(0), 187));
    // Ticks on rows 15 and 16; dotted grid lines.
    EXPECT_TRUE(lit(s, column(0), 16));
    EXPECT_FALSE(lit(s, column(1), 16));
    for (int y : {17, 67, 117, 167}) {
        EXPECT_TRUE(lit(s, 320, y)) << y;
        EXPECT_FALSE(lit(s, 321, y)) << y;
    }
    EXPECT_EQ(s.rows[2], "  0");
    EXPECT_EQ(s.rows[8], " 50");
    EXPECT_EQ(s.rows[14], "100");
    EXPECT_EQ(s.rows[20], "150");
}

TEST(TraceDisplay, KeyHelpAndColours) {
    TempDir dir;
    write_pair(dir);
    const QlookRun run = frametest::qlook(dir.path(), "A-h snap M \"1\" Enter \"0\" Enter snap Esc",
                                          {"c", "in.dat", "out.dat", "2"});
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 2u);
    const Screen& help = run.snaps[0];
    const char* lines[] = {"Arrow left : Previous file (or CDP)",
                           "Arrow right: Next file (or CDP)",
                           "Arrow up   : Decrease starting offset by 50 data points",
                           "Arrow down: Increase starting offset by 50 data points",
                           "Home      : Normal on/off",
                           "Ins       : Increase display resolution",
                           "Del       : Decrease display resolution",
                           "P         : Print",
                           "+ and -   : Zoom in and out in time (a sample on 1, 2, 4 or 8 rows)",
                           "> and <   : Zoom in and out across traces (1, 2 or 4 times apart)",
                           "J         : Jump to a record: type its SSN (or CDP) number",
                           "",
                           "M (here)  : Colour mode and printer driver"};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(help.rows[3 + i], trimmed(std::string(10, ' ') + lines[i])) << text(help);
    EXPECT_EQ(help.rows[20], std::string(10, ' ') + "Hit any key to go back.....");

    // With colours on: grid 7, ticks 13, zero lines class 0 (10), the
    // 20-pixel peak class 5 (15), the -6 of -96 class 1 (11).
    const Screen& s = run.snaps[1];
    EXPECT_EQ(pixel(s, 637, 80), '7');
    EXPECT_EQ(pixel(s, column(0), 28), 'd');
    EXPECT_EQ(pixel(s, column(0), 200), 'a');
    EXPECT_EQ(pixel(s, column(0) + 20, 30 + 14), 'f');
    EXPECT_EQ(pixel(s, column(0) - 6, 140), 'b');
}

TEST(TraceDisplay, AcquisitionFileBesideItsFilteredCopy) {
    TempDir dir;
    write_acquisition(dir.file("SAMPLE.DAT"), 1000);
    const QlookRun run = frametest::qlook(dir.path(), "F1 F2 snap Esc Esc Esc");
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 1u);
    const Screen& s = run.snaps[0];
    std::string row0, row1;
    overlay(row0, 5, "Sample.dat");
    overlay(row0, 45, "Output.dat");
    overlay(row0, 70, "Norm on");
    overlay(row1, 2, "Sample rate= 1.00(ms) Sample size=1000");
    overlay(row1, 45, "LC=0, HC=0, Notch(out)");
    EXPECT_EQ(s.rows[0], trimmed(row0)) << text(s);
    EXPECT_EQ(s.rows[1], trimmed(row1));
    // The data block as written: byte j of the file is 7 j (mod 256).
    auto sample = [](int c, int i) {
        const int at = 240 + 2 * (c * 1000 + i);
        return static_cast<int16_t>(((at * 7) & 0xFF) | (((at + 1) * 7 & 0xFF) << 8));
    };
    for (int c : {0, 5, 23}) {
        int peak = 8;
        for (int i = 0; i < 1000; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(sample(c, i))));
        const float t = 20.0f / static_cast<float>(peak);
        const int den = static_cast<int>(1.0f / t);
        for (int i : {0, 7, 299}) {
            const int v = sample(c, i) / den;
            for (int x0 : {28 + 12 * c, 338 + 12 * c}) {
                EXPECT_TRUE(lit(s, x0 + v, 30 + i)) << c << " " << i;
                if (v > 0) {
                    EXPECT_TRUE(lit(s, x0, 30 + i)) << c << " " << i;
                }
            }
        }
    }
}

TEST(TraceDisplay, ZoomInTimeAndAcrossTracesAndJumpToARecord) {
    TempDir dir;
    write_pair(dir);
    const QlookRun run = frametest::qlook(dir.path(),
                                          "+ snap + + + snap - - - > snap < < snap "
                                          "J \"7\" Enter snap J \"99\" Enter snap Esc",
                                          {"c", "in.dat", "out.dat", "2"});
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 6u);
    const auto& sn = run.snaps;

    // Time zoom 2: every sample on two rows, 150 samples, a label every
    // 100 rows (50 ms at 1000 samples a second).
    for (int c = 0; c < 25; ++c) {
        const int k = 4 + c;
        expect_bar(sn[0], column(c), 30 + 2 * (10 + k), 20);
        expect_bar(sn[0], column(c), 30 + 2 * (10 + k) + 1, 20);
        EXPECT_TRUE(lit(sn[0], column(c) - 6, 30 + 2 * 110 + 1)) << c;
    }
    EXPECT_EQ(sn[0].rows[2], "  0");
    EXPECT_EQ(sn[0].rows[9], " 50");
    EXPECT_EQ(sn[0].rows[16], "100");
    EXPECT_EQ(sn[0].rows[23], "150");
    // Zoom 8 is the most: the fourth "+" rings the bell. Trace 4's spike at
    // sample 14 fills rows 142 to 149.
    EXPECT_EQ(sn[1].bells, sn[0].bells + 1);
    for (int y = 142; y <= 149; ++y) expect_bar(sn[1], column(0), y, 20);
    EXPECT_EQ(sn[1].rows[9], " 12");

    // Across traces, zoom 2: traces 24 pixels apart, 12 input traces and
    // 11 output ones from place 13.
    auto place = [](int c) { return 28 + 24 * c; };
    for (int c = 0; c < 12; ++c) expect_bar(sn[2], place(c), 30 + 10 + 4 + c, 20);
    for (int p = 0; p < 11; ++p) expect_bar(sn[2], place(13 + p), 30 + 40 + 4 + p, 20);
    EXPECT_FALSE(lit(sn[2], place(12), 200));
    EXPECT_FALSE(lit(sn[2], place(24), 200));
    std::string row1 = "FILE : in.dat";
    for (int c : {0, 4, 8}) overlay(row1, place(c) / 8, std::to_string(2 + c / 4));
    for (int p : {0, 4, 8}) overlay(row1, place(13 + p) / 8, std::to_string(2 + p / 4));
    EXPECT_EQ(sn[2].rows[1], trimmed(row1)) << text(sn[2]);
    // Back to 1; one "<" too many rings the bell.
    EXPECT_EQ(sn[3].bells, sn[2].bells + 1);
    expect_bar(sn[3], column(0), 30 + 10 + 4, 20);
    expect_bar(sn[3], column(1), 30 + 10 + 5, 20);

    // J 7: CDP 7 (trace 24) first; 99 is not in the file: the bell, and the
    // screen stays on CDP 7.
    expect_bar(sn[4], column(0), 30 + 10 + 24, 20);
    EXPECT_EQ(sn[4].rows[1].substr(0, 4), "FIL7");
    EXPECT_EQ(sn[5].bells, sn[4].bells + 1);
    EXPECT_EQ(sn[5].rows[1].substr(0, 4), "FIL7");
}
