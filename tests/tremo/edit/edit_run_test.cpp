// *EDKL, *EDMT, *EDFM and *EDRV through the real program: listings, the
// samples and header words they change, and their card errors.
#include "tests/support/edit_run.h"

#include <string>
#include <vector>

namespace edit_test {
namespace {

using seis::word;
using V = std::vector<int16_t>;

// With one known level, each output sample shows directly the factor the mute applied to it.
int16_t flat(int, int, int) {
    return 1000;
}

// Index of the trace of record ssn and channel in a file of records of
// channels traces each, records in the order given.
size_t at(const std::vector<int>& ssns, int channels, int ssn, int channel) {
    // Traces lie record by record, channels counted from 1: with records {90, 101} of 2 channels,
    // record 101 channel 2 is at 1 * 2 + 1 = 3.
    for (size_t r = 0; r < ssns.size(); ++r)
        if (ssns[r] == ssn)
            return r * static_cast<size_t>(channels) + static_cast<size_t>(channel - 1);
    // No valid index: callers must ask for a record that is in the list.
    return SIZE_MAX;
}

// A trace of n samples of 1000, zero from start to end - 1, with the taper
// of the mute: before start 1000 * (start - i) / taper, after end
// 1000 * (i - end + 1) / taper for i < end + taper - 1.
V muted(int n, int start, int end, int taper) {
    // For start 0, end 50, taper 10: samples 0 to 49 are zero, sample 50 is 100, sample 58 is 900
    // and sample 59 is back at 1000. The zero window is tested first, so it wins over the tapers.
    // With taper 0 both taper ranges are empty and the division by taper is not reached.
    V v(static_cast<size_t>(n), 1000);
    for (int i = 0; i < n; ++i) {
        if (i >= start && i < end)
            v[static_cast<size_t>(i)] = 0;
        else if (i < start && i >= start - taper)
            v[static_cast<size_t>(i)] = static_cast<int16_t>(1000 * (start - i) / taper);
        else if (i >= end && i < end + taper - 1)
            v[static_cast<size_t>(i)] = static_cast<int16_t>(1000 * (i - end + 1) / taper);
    }
    return v;
}

class EditRun : public TremoRun {};

TEST_F(EditRun, MuteInterpolatesAlongTheCardWithTaper) {
    // Record 101 has 24 traces of 200 samples at 2000 microseconds, so times on the cards halve
    // into sample numbers.
    input(testsupport::raw_records({101}, 24, 200, 2000, flat));
    ASSERT_EQ(run_cards("*EDMT\nTAPR 20\nMUTE 101 1 0 100 24 0 300\n*OUTF out.dat\n").status, 0)
        << last.out;
    // The listing echoes the cards and then gives the header words used when the card names none
    // (92 for the record, 8 for the trace) and the times in ms as written.
    EXPECT_NE(list().find("*EDMT\nTAPR 20\nMUTE 101 1 0 100 24 0 300\n"
                          "    Edit : MUTE  Record Header Index = 92\n"
                          "                 Trace  Header Index = 8\n"
                          "    Taper Length = 20 ms\n"
                          "    Record = 101\n"
                          "    Trace = 1 : Mute Time (ms) = 0 -> 100\n"
                          "    Trace = 24 : Mute Time (ms) = 0 -> 300\n"
                          "*OUTF out.dat\n"),
              std::string::npos)
        << list();
    auto out = output();
    ASSERT_EQ(out.size(), 24u);
    // 2 ms: times 0, 50 and 0, 150 samples, taper 10 samples.
    EXPECT_EQ(out[0].samples, muted(200, 0, 50, 10));
    EXPECT_EQ(out[11].samples, muted(200, 0, 97, 10));  // 50 + 11 * 100 / 23 = 97.8
    EXPECT_EQ(out[23].samples, muted(200, 0, 150, 10));
    for (int c = 1; c <= 24; ++c) {
        // The end is worked out in samples and truncated by the cast. Multiplying before dividing
        // keeps the last trace exact: 23 * 100 / 23 = 100, so its end is 150 and not 149.
        const int end = static_cast<int>(50.0 + (c - 1) * 100.0 / 23.0);
        EXPECT_EQ(out[static_cast<size_t>(c - 1)].samples, muted(200, 0, end, 10)) << c;
    }
}

TEST_F(EditRun, MuteWindowBetweenRecordsAndAtTheTraceEnd) {
    // Cards are given for records 101 and 111 only. Record 106 lies halfway between them, while 90
    // and 120 lie outside and take the times of the nearest card.
    const std::vector<int> ssns = {90, 101, 106, 111, 120};
    input(testsupport::raw_records(ssns, 2, 100, 2000, flat));
    // The card of record 101 has a single point, which serves both traces. The "!" line between
    // the two MUTE cards must not end the data cards.
    ASSERT_EQ(
        run_cards("*EDMT\nTAPR 10\nMUTE 101 1 100 200\n! between\nMUTE 111 1 120 300 2 300 400\n"
                  "*OUTF out.dat\n")
            .status,
        0)
        << last.out;
    auto out = output();
    ASSERT_EQ(out.size(), 10u);
    // Samples of 2 ms, taper 5.  Record 101: 50 to 100 on both traces.
    EXPECT_EQ(out[at(ssns, 2, 90, 1)].samples, muted(100, 50, 100, 5));
    EXPECT_EQ(out[at(ssns, 2, 101, 2)].samples, muted(100, 50, 100, 5));
    // Record 106 halfway: trace 1 starts 55, ends (100 + 150) / 2 cut to 100;
    // trace 2 starts (50 + 150) / 2 = 100 = the processed length: only the taper.
    EXPECT_EQ(out[at(ssns, 2, 106, 1)].samples, muted(100, 55, 100, 5));
    // Start and end coincide, so no sample is zeroed, but the taper before the start still acts:
    // samples 95 to 99 become 1000, 800, 600, 400 and 200.
    EXPECT_EQ(out[at(ssns, 2, 106, 2)].samples, muted(100, 100, 100, 5));
    // Record 111 and beyond: trace 1 from 60 on; trace 2 starts at 150, past the end.
    EXPECT_EQ(out[at(ssns, 2, 111, 1)].samples, muted(100, 60, 100, 5));
    EXPECT_EQ(out[at(ssns, 2, 120, 1)].samples, muted(100, 60, 100, 5));
    // A start of 300 ms is sample 150 and its taper begins at 145, both beyond the 100 samples, so
    // the trace comes out unchanged.
    EXPECT_EQ(out[at(ssns, 2, 120, 2)].samples, V(100, 1000));
}

TEST_F(EditRun, FirstArrivalMuteWithOnePairMutesEveryTrace) {
    const std::vector<int> ssns = {7, 8};
    input(testsupport::raw_records(ssns, 3, 60, 1000, flat));
    // The single pair names trace 2 of record 8, yet it must hold for traces 1 and 3 and for
    // record 7 too. At 1 ms a sample, 40 ms are 40 samples; without a TAPR card the taper is 0.
    ASSERT_EQ(run_cards("*EDFM\nFARM 8 2 40\n*OUTF out.dat\n").status, 0) << last.out;
    EXPECT_NE(list().find("    Edit : FARM  Record Header Index = 92\n"
                          "                 Trace  Header Index = 8\n"
                          "    Taper Length = 0 ms\n"
                          "    Record = 8\n"
                          "    Trace = 2 : FARM Time (ms) = 0 -> 40\n"),
              std::string::npos)
        << list();
    auto out = output();
    ASSERT_EQ(out.size(), 6u);
    for (const auto& t : out) EXPECT_EQ(t.samples, muted(60, 0, 40, 0));
}

TEST_F(EditRun, FirstArrivalMuteInterpolatesAndTapers) {
    input(testsupport::raw_records({1}, 3, 100, 2000, flat));
    // 61 ms at 2 ms is 30.5 samples, cut to 30. Trace 2 lies halfway between 10 and 30, so it is
    // muted up to sample 20.
    ASSERT_EQ(run_cards("*EDFM\nTAPR 8\nFARM 1 1 20 3 61\n*OUTF out.dat\n").status, 0) << last.out;
    auto out = output();
    ASSERT_EQ(out.size(), 3u);
    // 2 ms: 10 and 30 samples, trace 2 halfway; taper 4 samples.
    EXPECT_EQ(out[0].samples, muted(100, 0, 10, 4));
    EXPECT_EQ(out[1].samples, muted(100, 0, 20, 4));
    EXPECT_EQ(out[2].samples, muted(100, 0, 30, 4));
}

// Record 3 is held by the first two KILL cards, record 6 by none and record 10 by the last one.
TEST_F(EditRun, KillFirstCardHoldingTheRecordDecides) {
    const std::vector<int> ssns = {1, 3, 6, 10};
    input(testsupport::raw_records(ssns, 24, 10, 2000, flat));
    ASSERT_EQ(
        run_cards("*EDKL\nKILL 1 5 3 4 9 9\nKILL 3 3 7 7\nKILL 10 10 1 24\n*OUTF out.dat\n").status,
        0)
        << last.out;
    EXPECT_NE(list().find("    Edit : KILL  Record Header Index = 92\n"
                          "                 Trace  Header Index = 8\n"
                          "    Record =   1 ->   5 :     Trace =  3 ->  4\n"
                          "                              Trace =  9 ->  9\n"
                          "    Record =   3 ->   3 :     Trace =  7 ->  7\n"
                          "    Record =  10 ->  10 :     Trace =  1 -> 24\n"),
              std::string::npos)
        << list();
    auto out = output();
    ASSERT_EQ(out.size(), 96u);
    for (int ssn : ssns)
        for (int c = 1; c <= 24; ++c) {
            // Record 3 follows the first card alone: its traces 3, 4 and 9 die, while trace 7,
            // named by the second card, stays live.
            const bool dead = ssn == 10 || (ssn <= 5 && (c == 3 || c == 4 || c == 9));
            const auto& t = out[at(ssns, 24, ssn, c)];
            EXPECT_EQ(word(t.header, seis::kTraceId), dead ? seis::kDeadTrace : seis::kLiveTrace)
                << ssn << " " << c;
            // A kill changes the trace id word and leaves the samples as they were.
            EXPECT_EQ(t.samples, V(10, 1000));
        }
}

TEST_F(EditRun, OtherHeaderWordsNameRecordAndTrace) {
    // Field file numbers (word# 6) are 1 and 2; the trace is named by word# 8.
    input(testsupport::raw_records({50, 60}, 4, 10, 2000, flat));
    // The record numbers 50 and 60 do not match the card, so record 2 can be found only through
    // word 6.
    ASSERT_EQ(run_cards("*EDKL 6 8\nKILL 2 2 2 3\n*OUTF out.dat\n").status, 0) << last.out;
    EXPECT_NE(list().find("    Edit : KILL  Record Header Index = 6\n"), std::string::npos);
    auto out = output();
    ASSERT_EQ(out.size(), 8u);
    // The second record starts at index 4, so its traces 2 and 3 are at 5 and 6.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(word(out[i].header, seis::kTraceId),
                  i == 5 || i == 6 ? seis::kDeadTrace : seis::kLiveTrace)
            << i;
}

TEST_F(EditRun, PolarityReversalLeavesDeadTracesAlone) {
    // The values cover zero, both signs and both ends of the 16-bit range. The most negative value
    // has no positive counterpart in 16 bits and is expected to stay as it is.
    auto in = testsupport::raw_records({1}, 2, 5, 2000, [](int, int, int i) {
        const int16_t v[] = {0, 7, -7, 32767, -32768};
        return v[i];
    });
    word(in[1].header, seis::kTraceId) = seis::kDeadTrace;
    input(in);
    ASSERT_EQ(run_cards("*EDRV\n*OUTF out.dat\n").status, 0) << last.out;
    auto out = output();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].samples, (V{0, -7, 7, -32767, -32768}));
    // The dead trace holds the same five values, so a reversal applied to it by mistake would
    // show.
    EXPECT_EQ(out[1].samples, in[1].samples);
}

TEST_F(EditRun, DeadTracesAreNotTouchedByTheMutes) {
    auto in = testsupport::raw_records({1}, 2, 50, 2000, flat);
    word(in[0].header, seis::kTraceId) = seis::kDeadTrace;
    input(in);
    // Two mutes in a row: 40 ms is 20 samples and 60 ms is 30, so the second one reaches further
    // and decides the result on the live trace.
    ASSERT_EQ(run_cards("*EDMT\nMUTE 1 1 0 40\n*EDFM\nFARM 1 1 60\n*OUTF out.dat\n").status, 0)
        << last.out;
    auto out = output();
    ASSERT_EQ(out.size(), 2u);
    // The dead trace keeps its full level through both operations.
    EXPECT_EQ(out[0].samples, V(50, 1000));
    EXPECT_EQ(out[1].samples, muted(50, 0, 30, 0));
}

TEST_F(EditRun, CardErrors) {
    input(testsupport::raw_records({1}, 4, 50, 2000, flat));
    // Each case has the cards to run, the card the error must be tied to and the message. A
    // missing data card is noticed only at the card that follows, which is why *OUTF is named
    // there. Equal record numbers fail as well as falling ones, since the order must be strict.
    struct Case {
        const char* cards;
        const char* line;
        const char* message;
    } cases[] = {
        {"*EDKL 92 8 1\nKILL 1 1 1 1\n", "*EDKL 92 8 1", "*EDKL: Too many parameters"},
        {"*EDMT 92 8 1\nMUTE 1 1 0 1\n", "*EDMT 92 8 1", "*EDMT: Too many parameters"},
        {"*EDFM 92 8 1\nFARM 1 1 0\n", "*EDFM 92 8 1", "*EDFM: Too many parameters"},
        {"*EDKL 0\nKILL 1 1 1 1\n", "*EDKL 0", "*EDKL: Field #1 is invalid"},
        {"*EDMT 92 121\nMUTE 1 1 0 1\n", "*EDMT 92 121", "*EDMT: Field #2 is invalid"},
        {"*EDRV 1\n", "*EDRV 1", "*Edrv: Need at most 1 parameter-fields"},
        {"*EDKL\n*OUTF out.dat\n", "*OUTF out.dat", "*EDKL: Missing KILL-card"},
        {"*EDKL\nMUTE 1 1 0 1\n", "MUTE 1 1 0 1", "Invalid data card"},
        {"*EDMT\nFARM 1 1 0\n", "FARM 1 1 0", "Invalid data card"},
        {"*EDFM\nKILL 1 1 1 1\n", "KILL 1 1 1 1", "Invalid data card"},
        {"*EDKL\nTAPR 10\nKILL 1 1 1 1\n", "TAPR 10", "Invalid data card"},
        {"*EDKL\nKILL 1 1 1\n", "KILL 1 1 1", "KILL: Need more parameters"},
        {"*EDKL\nKILL 1 1 1 2 3\n", "KILL 1 1 1 2 3", "KILL: Missing \"ending trace number\""},
        {"*EDKL\nKILL 2 1 1 2\n", "KILL 2 1 1 2", "KILL: Starting Record # > Ending Record #"},
        {"*EDKL\nKILL 1 1 1 2 4 3\n", "KILL 1 1 1 2 4 3",
         "KILL: Starting Trace # > Ending Trace #"},
        {"*EDMT\nTAPR 10 2\nMUTE 1 1 0 1\n", "TAPR 10 2", "TAPR: Too many parameters"},
        {"*EDMT\nTAPR -4\nMUTE 1 1 0 1\n", "TAPR -4", "TAPR: Field #1 is invalid"},
        {"*EDMT\nTAPR 10\n*OUTF out.dat\n", "*OUTF out.dat", "*EDMT: Missing MUTE-card"},
        {"*EDFM\n! nothing\n", "*OUTF out.dat", "*EDFM: Missing FARM-card"},
        {"*EDMT\nMUTE 1 1 0\n", "MUTE 1 1 0", "MUTE: Need more parameters"},
        {"*EDFM\nFARM 1 1\n", "FARM 1 1", "FARM: Need more parameters"},
        {"*EDMT\nMUTE 5 1 0 1\nMUTE 5 1 0 1\n", "MUTE 5 1 0 1",
         "MUTE: Record (Field# 1) must increase"},
        {"*EDFM\nFARM 5 1 0\nFARM 4 1 0\n", "FARM 4 1 0", "FARM: Record (Field# 1) must increase"},
        {"*EDMT\nMUTE 1 1 0 1 2 0 1 3 0 1 4 0 1 5 0 1\n", "MUTE 1 1 0 1 2 0 1 3 0 1 4 0 1 5 0 1",
         "MUTE: Number of specified traces > 4"},
        {"*EDFM\nFARM 1 1 0 2 0 3 0 4 0 5 0\n", "FARM 1 1 0 2 0 3 0 4 0 5 0",
         "FARM: Number of specified traces > 4"},
        {"*EDMT\nMUTE 1 2 0 1 2 0 1\n", "MUTE 1 2 0 1 2 0 1",
         "MUTE: Trace (Field# 5) must increase"},
        {"*EDFM\nFARM 1 3 0 4 0 1 0\n", "FARM 1 3 0 4 0 1 0",
         "FARM: Trace (Field# 6) must increase"},
        {"*EDMT\nMUTE 1 1 0 10 2 30 20\n", "MUTE 1 1 0 10 2 30 20",
         "MUTE: Start time (Field# 6 = 30) > End time (Field# 7 = 20)"},
        // TAPR only as the first data card: after MUTE it ends the data cards.
        {"*EDMT\nMUTE 1 1 0 10\nTAPR 10\n", "TAPR 10",
         "Invalid card found @card:read_next_defcard"},
        {"*EDRV\nKILL 1 1 1 1\n", "KILL 1 1 1 1", "Invalid card found @card:read_next_defcard"},
    };
    // The input has 4 traces, so five points on one card are too many. Field numbers count from
    // the record: MUTE points take three fields, so the second trace is field 5; FARM points take
    // two, so the third trace is field 6.
    for (const auto& c : cases) expect_card_error(c.cards, c.line, c.message);
}

}  // namespace
}  // namespace edit_test
