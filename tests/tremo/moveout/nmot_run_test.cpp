// *NMOT through the real program: listing, card errors, traces it must leave
// alone, and the removal of the recording delay.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/gathers.h"

namespace moveout_test {
namespace {

using seis::word;
using V = std::vector<int16_t>;

// Runs from -1800 up to 1800 in steps of 100 and starts again after 37 samples. CDP and offset are
// ignored, so all traces built with it are alike. The 50 samples of the delay test are not a
// multiple of 37, so a shift by that much shows.
int16_t ramp(int, int, int i) {
    return static_cast<int16_t>((i % 37) * 100 - 1800);
}

class NmotRun : public TremoRun {};

TEST_F(NmotRun, ListsRatioDelayAndFunctions) {
    input(gathers({100}, {0, 100}, 500, 2000, ramp));  // 1000 ms
    ASSERT_EQ(run_cards("*NMOT 0.3 1\nVELF 100 0 2000 400 2500\n! a comment\nVELF 200 0 3000\n"
                        "*OUTF out.dat\n")
                  .status,
              0)
        << last.out;
    char f1[64], f2[64], f3[64];
    std::snprintf(f1, sizeof f1, "  %24d%10d%10d\n", 100, 0, 2000);
    // A pair after the first leaves the CDP column blank: its time is padded to 34 characters, the
    // 24 of the CDP plus the 10 of the time, so the columns stay aligned.
    std::snprintf(f2, sizeof f2, "  %34d%10d\n", 400, 2500);
    std::snprintf(f3, sizeof f3, "  %24d%10d%10d\n", 200, 0, 3000);
    // One unbroken string fixes the order as well as the wording: the echoed *NMOT, VELF and
    // comment cards, then the summary, then the card that follows the group.
    const std::string expected = std::string(
                                     "*NMOT 0.3 1\nVELF 100 0 2000 400 2500\n! a comment\n"
                                     "VELF 200 0 3000\n") +
                                 "  NMOT : Recording Delay Time (word# 55) Accounted\n"
                                 "  NMOT : Allowable sample stretch ratio = 0.300000\n"
                                 "  VELF :               CDP      TIME    VELOCITY\n"
                                 "                               (msec) (length/sec)\n" +
                                 f1 + f2 + f3 + "*OUTF out.dat\n";
    EXPECT_NE(list().find(expected), std::string::npos) << list();
}

// With no fields on the card the ratio is 0.5, and the delay line must be missing from the listing
// altogether.
TEST_F(NmotRun, DefaultRatioWithoutDelay) {
    input(gathers({100}, {0}, 50, 2000, ramp));
    ASSERT_EQ(run_cards("*NMOT\nVELF 100 0 2000\n").status, 0) << last.out;
    EXPECT_NE(list().find("  NMOT : Allowable sample stretch ratio = 0.500000\n"),
              std::string::npos);
    EXPECT_EQ(list().find("Recording Delay"), std::string::npos);
}

TEST_F(NmotRun, CardErrors) {
    input(gathers({100}, {0}, 500, 2000, ramp));  // 1000 ms
    // The trace is 1000 ms long, which puts the time 1002 out of range. Times must also rise
    // across the cards of one CDP: 300 on the second card for CDP 100 fails after 400 on the
    // first.
    struct Case {
        const char* cards;
        const char* line;  // the card echoed with the error
        const char* message;
    } cases[] = {
        {"*NMOT\n", "*NMOT", "No velocity function for *Nmot"},
        {"*NMOT\n! only a comment\n*OUTF out.dat\n", "*NMOT", "No velocity function for *Nmot"},
        {"*NMOT\nGATE 1 2\n", "GATE 1 2", "Invalid procedure data card for *NMOT"},
        {"*NMOT\nVELF 100 0\n", "VELF 100 0", "VELF: Missing Field# 3"},
        {"*NMOT\nVELF\n", "VELF", "VELF: Missing Field# 1"},
        {"*NMOT\nVELF 200 0 2000\nVELF 100 0 2000\n", "VELF 100 0 2000",
         "VELF: CDP# (Field# 1) must increase"},
        {"*NMOT\nVELF 100\n", "VELF 100", "No time-velocity pair"},
        {"*NMOT\nVELF 100 -4 2000\n", "VELF 100 -4 2000", "Field# 2: Negative time"},
        {"*NMOT\nVELF 100 0 2000 1002 2500\n", "VELF 100 0 2000 1002 2500",
         "Field# 4: Time > Processing trace length"},
        {"*NMOT\nVELF 100 200 2000 100 2500\n", "VELF 100 200 2000 100 2500",
         "Field# 4: Time must increase"},
        {"*NMOT\nVELF 100 0 2000 400 2500\nVELF 100 300 2600\n", "VELF 100 300 2600",
         "Field# 2: Time must increase"},
        {"*NMOT\nVELF 100 0 -2000\n", "VELF 100 0 -2000", "Field# 3: Negative velocity"},
        {"*NMOT\nVELF 100 0 2000 500 0\n", "VELF 100 0 2000 500 0", "Field# 5: Zero velocity"},
        {"*NMOT 0.5 1 2\nVELF 100 0 2000\n", "*NMOT 0.5 1 2", "*NMOT: Too many parameters"},
        {"*NMOT\nVELF 100 0 2000\n*NMOT\nVELF 100 0 2000\n", "*NMOT",
         "Allow only one *NMOT per pass"},
    };
    for (const auto& c : cases) {
        run_cards(c.cards);
        EXPECT_EQ(last.status, 1) << c.cards;
        // Card, message and bell must appear together, which ties each message to the card blamed.
        // When no velocity function was given, that is *NMOT itself.
        EXPECT_TRUE(
            printed(std::string("\n        ") + c.line + "\n         " + c.message + "\a\n"))
            << c.cards << last.out;
        EXPECT_FALSE(testsupport::file_exists(dir.file("out.dat"))) << c.cards;
    }
}

TEST_F(NmotRun, RefusesDataWithoutGeometryOrMultiplier) {
    input(testsupport::raw_records({1}, 2, 50, 2000, ramp));
    run_cards("*NMOT\nVELF 100 0 2000\n*OUTF out.dat\n");
    EXPECT_EQ(last.status, 1);
    EXPECT_TRUE(printed("\nError:   No field-geometry (*SORT) has been assigned\a\n")) << last.out;

    auto in = gathers({100}, {0, 300}, 50, 2000, ramp);
    // Index 1 is the trace at offset 300; the message counts from 1 and calls it trace# 2.
    word(in[1].header, seis::kHorizontalMultiplier) = 0;
    input(in);
    run_cards("*NMOT\nVELF 100 0 2000\n*OUTF out.dat\n");
    EXPECT_EQ(last.status, 1);
    EXPECT_TRUE(
        printed("\nError:   No horizontal multiplier (word# 35 = 0) in trace# 2 of CDP# 100\a\n"))
        << last.out;
}

TEST_F(NmotRun, ZeroOffsetAndDeadTracesPassUnchanged) {
    // Traces come CDP by CDP, offsets in the given order: indexes 0 and 1 belong to CDP 100, 2 and
    // 3 to CDP 101.
    auto in = gathers({100, 101}, {0, 1500}, 300, 2000, ramp);
    word(in[1].header, seis::kTraceId) = seis::kDeadTrace;  // far trace of CDP 100
    input(in);
    ASSERT_EQ(run_cards("*NMOT\nVELF 100 0 1500 600 2500\n*OUTF out.dat\n").status, 0) << last.out;
    auto out = output();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].samples, in[0].samples);  // offset 0
    EXPECT_EQ(out[2].samples, in[2].samples);
    EXPECT_EQ(out[1].samples, in[1].samples);  // dead
    EXPECT_EQ(word(out[1].header, seis::kTraceId), seis::kDeadTrace);
    EXPECT_NE(out[3].samples, in[3].samples);  // the live far trace is corrected
    // The input starts at -1800, so a 0 here is not the first sample passed through.
    EXPECT_EQ(out[3].samples[0], 0);           // and muted at the top
}

TEST_F(NmotRun, DelayRemovalShiftsByTheDelayAndClearsIt) {
    // Offset 0 keeps the moveout itself from changing the samples, so what remains is the shift by
    // the delay.
    auto in = gathers({100}, {0}, 200, 2000, ramp);
    word(in[0].header, seis::kDelay) = 100;  // 100 ms = 50 samples of 2 ms
    input(in);

    ASSERT_EQ(run_cards("*NMOT 0.5 1\nVELF 100 0 2000\n*OUTF out.dat\n").status, 0) << last.out;
    auto out = output();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(word(out[0].header, seis::kDelay), 0);
    // Zeros fill the start and the last 50 input samples drop out, so the length stays 200: output
    // sample 50 is input sample 0, and output sample 199 is input sample 149.
    V expected(50, 0);
    expected.insert(expected.end(), in[0].samples.begin(), in[0].samples.end() - 50);
    EXPECT_EQ(out[0].samples, expected);

    // The same input with the second field 0: neither the header word nor the samples may change.
    ASSERT_EQ(run_cards("*NMOT 0.5 0\nVELF 100 0 2000\n*OUTF out.dat\n").status, 0) << last.out;
    out = output();
    EXPECT_EQ(word(out[0].header, seis::kDelay), 100);
    EXPECT_EQ(out[0].samples, in[0].samples);
}

TEST_F(NmotRun, CardsOfOneCdpMakeOneFunction) {
    // The CDPs cover three positions: 90 lies below the first function, 100 on it and 150 halfway
    // to the next. Three CDPs at three offsets give the nine traces compared below.
    input(gathers({90, 100, 150}, {0, 700, 1400}, 400, 2000, ramp));
    ASSERT_EQ(
        run_cards("*NMOT\nVELF 100 0 2000 300 2400 600 3000\nVELF 200 0 2500\n*OUTF one.dat\n")
            .status,
        0)
        << last.out;
    ASSERT_EQ(run_cards("*NMOT\nVELF 100 0 2000 300 2400\nVELF 100 600 3000\nVELF 200 0 2500\n"
                        "*OUTF split.dat\n")
                  .status,
              0)
        << last.out;
    auto split = output("split.dat"), one = output("one.dat");
    ASSERT_EQ(split.size(), 9u);
    ASSERT_EQ(one.size(), 9u);
    for (size_t k = 0; k < 9; ++k) EXPECT_EQ(split[k].samples, one[k].samples) << k;
    EXPECT_NE(list().find("  VELF :"), std::string::npos);
    char f[64];
    std::snprintf(f, sizeof f, "  %34d%10d\n", 600, 3000);  // listed with the CDP-100 function
    EXPECT_NE(list().find(f), std::string::npos);
}

}  // namespace
}  // namespace moveout_test
