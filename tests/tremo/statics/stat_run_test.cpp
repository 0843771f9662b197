// *STAT through the real program: the shift of each option, word# 52, the
// listing, the AUTS table file and the card errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/tremo_run.h"

namespace {

using seis::word;
using testsupport::TraceData;
using V = std::vector<int16_t>;

// Three times the largest shift used here, 20 samples, so 40 samples of the ramp are still there
// to compare after it.
constexpr int kSamples = 60;

// Starts at 1, so a 0 in the output can only be a filled-in sample. The first two arguments are
// there to fit the callback that raw_records() takes.
int16_t ramp(int, int, int i) {
    return static_cast<int16_t>(i + 1);
}

// The ramp 1..n shifted by c samples, zeros filling in.
V shifted(int c) {
    V v(kSamples, 0);
    for (int i = 0; i < kSamples; ++i) {
        // Output sample i comes from input sample i - c, so a positive c moves the trace later.
        // With c = 20 the first 20 samples are 0 and sample 20 holds 1; with c = -5 sample 0 holds
        // 6 and the last 5 are 0.
        const int from = i - c;
        if (from >= 0 && from < kSamples)
            v[static_cast<size_t>(i)] = static_cast<int16_t>(from + 1);
    }
    return v;
}

// Hides two helpers of the base class with versions for *STAT: the output card is added to the
// cards, and the input is six traces whose headers a test fills in. expect_shifts() then checks
// samples and word# 52 together.
class StatRun : public testsupport::TremoRun {
  protected:
    // The cards between input and output.
    testsupport::RunResult run_cards(const std::string& cards) {
        // The qualified name is needed, since a plain run_cards() would call this method again
        // without end.
        return TremoRun::run_cards(cards + "*OUTF out.dat\n");
    }
    // Two records (SSN 1 and 2) of three channels; set(trace index, header) fills words.
    void input(int interval, const std::function<void(size_t, seis::Header&)>& set) {
        auto t = testsupport::raw_records({1, 2}, 3, kSamples, interval, ramp);
        // The index runs over both records: 0 to 2 are the channels of SSN 1, 3 to 5 those of SSN
        // 2.
        for (size_t i = 0; i < t.size(); ++i) set(i, t[i].header);
        testsupport::write_traces(dir.file("in.dat"), t);
    }
    bool listed(const std::string& text) const { return list().find(text) != std::string::npos; }
    // Each output trace shifted by its expected static, word# 52 holding it;
    // dead traces untouched.
    void expect_shifts(const std::vector<int>& c, size_t dead = SIZE_MAX) {
        // The default for dead, SIZE_MAX, matches no index, so all traces are then expected to be
        // shifted. For a dead trace the entry in c is ignored, but it must be present for the
        // sizes to agree.
        auto out = output();
        ASSERT_EQ(out.size(), c.size());
        for (size_t i = 0; i < c.size(); ++i) {
            if (i == dead) {
                EXPECT_EQ(out[i].samples, shifted(0)) << i;
                // 99 is the value that the bulk shift test puts into the dead trace, so the two
                // places must change together.
                EXPECT_EQ(word(out[i].header, seis::kAppliedStatic), 99) << i;
                continue;
            }
            EXPECT_EQ(out[i].samples, shifted(c[i])) << i;
            EXPECT_EQ(word(out[i].header, seis::kAppliedStatic), c[i]) << i;
        }
    }
};

TEST_F(StatRun, BulkShiftInSamplesAndDeadTraceLeftAlone) {
    // 500 us: 2 samples per ms.
    input(500, [](size_t i, seis::Header& h) {
        if (i == 4) {
            word(h, seis::kTraceId) = seis::kDeadTrace;
            word(h, seis::kAppliedStatic) = 99;
        }
    });
    ASSERT_EQ(run_cards("*STAT 3 10\n").status, 0) << last.out;
    EXPECT_TRUE(listed("*STAT 3 10\nBulk static correction = 10 ms\n")) << list();
    expect_shifts({20, 20, 20, 20, 20, 20}, 4);
}

TEST_F(StatRun, NegativeBulkShiftMovesEarlier) {
    input(1000, [](size_t, seis::Header&) {});
    ASSERT_EQ(run_cards("*STAT 3 -5\n").status, 0) << last.out;
    expect_shifts({-5, -5, -5, -5, -5, -5});
}

TEST_F(StatRun, ElevationStaticsFromWords50And51) {
    // 1 sample per ms; -7 and -5 give -12; a zero total writes 0 to word# 52.
    input(1000, [](size_t i, seis::Header& h) {
        // Trace 2 gets 4 and -4, a total of 0. The others get -7 plus -5 + i, for example -7 - 4 =
        // -11 for trace 1 and -7 + 0 = -7 for trace 5. The 55 set beforehand shows that a zero
        // total is really written to word# 52.
        word(h, seis::kSourceDatumStatic) = i == 2 ? 4 : -7;
        word(h, seis::kReceiverDatumStatic) =
            i == 2 ? -4 : static_cast<int16_t>(-5 + static_cast<int>(i));
        word(h, seis::kAppliedStatic) = 55;
    });
    ASSERT_EQ(run_cards("*STAT 1\n").status, 0) << last.out;
    EXPECT_TRUE(
        listed("*STAT 1\n  Surface elevation (datum) static correction\n"
               "  from trace header word# 50 (Source) & word# 51 (Receiver)\n"))
        << list();
    expect_shifts({-12, -11, 0, -9, -8, -7});
}

TEST_F(StatRun, DelayTimeIsRemoved) {
    // 2000 us: half a sample per ms; 9 ms give 4 samples.
    input(2000, [](size_t i, seis::Header& h) { word(h, seis::kDelay) = i < 3 ? 9 : 20; });
    ASSERT_EQ(run_cards("*STAT 5\n").status, 0) << last.out;
    EXPECT_TRUE(listed("*STAT 5\nRecording Delay Time (word# 55) Correction\n")) << list();
    expect_shifts({4, 4, 4, 10, 10, 10});
    // The delay is now part of the samples, so the header word must be cleared or the delay would
    // count twice.
    for (const auto& t : output()) EXPECT_EQ(word(t.header, seis::kDelay), 0);
}

// Receiver stations 10, 11, 12 on every record, shot stations 50 and 51,
// CDPs 100 + trace index.
void user_headers(size_t i, seis::Header& h) {
    word(h, seis::kReceiverStation) = static_cast<int16_t>(10 + i % 3);
    word(h, seis::kShotStation) = static_cast<int16_t>(50 + i / 3);
    word(h, seis::kCdp) = static_cast<int16_t>(100 + i);
}

// Each term is cut to whole samples before the sum. Trace 0 gets 3 ms from its source and 3 ms
// from its receiver: 1 + 1 = 2, where 6 ms converted at once would give 3. Station 11 has no entry
// and adds 0. The comment card between the data lines is listed and does not end them.
TEST_F(StatRun, UserStaticsInMsTruncatedTermByTerm) {
    input(2000, user_headers);  // 0.5 samples per ms
    ASSERT_EQ(run_cards("*STAT 4\nSSEQ 1 3 2 -6\n! comment\nRECE 10 3 12 5\nCDP 105 4\n").status, 0)
        << last.out;
    EXPECT_TRUE(
        listed("*STAT 4\nSSEQ 1 3 2 -6\n! comment\nRECE 10 3 12 5\nCDP 105 4\n"
               "User-defined statics:\n"
               "  Source Sequence Number (word# 92) : Statics (in ms)\n    1:  3    2: -6"
               "\n  Receiver Station Number (word# 86) : Statics (in ms)\n   10:  3   12:  5"
               "\n  CDP Number (word# 12) : Statics (in ms)\n  105:  4\n"))
        << list();
    // Source 1: 1; source 2: -3; receivers 10: 1, 11: 0, 12: 2; CDP 105: 2.
    expect_shifts({2, 1, 3, -2, -3, 1});
}

// Option 6 takes the values as samples, with no conversion. Trace 4 has shot 51, receiver 11 and
// CDP 104: 3 - 2 + 5 = 6. Nine CDP pairs are given so that the listing has to start a second line
// after eight; CDP 106 to 108 match no trace.
TEST_F(StatRun, UserStaticsInSamplesKeyedByShotStation) {
    input(1000, user_headers);
    ASSERT_EQ(
        run_cards("*STAT 6\nRECE 11 -2\nSHOT 51 3\nCDP 100 1 101 2 102 3 103 4 104 5 105 6 106 7 "
                  "107 8 108 9\n")
            .status,
        0)
        << last.out;
    EXPECT_TRUE(
        listed("User-defined statics (in # of SAMPLES):\n"
               "  Shot Station Number (word# 87) : Statics (in # of Samples)\n   51:  3"
               "\n  Receiver Station Number (word# 86) : Statics (in # of Samples)\n   11: -2"
               "\n  CDP Number (word# 12) : Statics (in # of Samples)\n"
               "  100:  1  101:  2  102:  3  103:  4  104:  5  105:  6  106:  7  107:  8\n"
               "  108:  9\n"))
        << list();
    expect_shifts({1, 0, 3, 7, 6, 9});
}

// A RECE line without values is only warned about, and the RECE line after it still counts:
// station 12, traces 2 and 5, gets its 2 samples.
TEST_F(StatRun, EmptyUserLineWarns) {
    input(1000, user_headers);
    ASSERT_EQ(run_cards("*STAT 6\nRECE\nRECE 12 2\n").status, 0) << last.out;
    EXPECT_TRUE(printed(
        "\nWarning: In cardfile \"run.dck\", at line# 4:\n        RECE\n         No parameters"))
        << last.out;
    expect_shifts({0, 0, 2, 0, 0, 2});
}

// The source term is looked up by the sequence number, 1 or 2, and not by the shot stations 50 and
// 51, which lie outside the table. Source 2 is in range but not listed and gives 0 without a
// warning. Trace 1 gets 1 + 3 = 4, and trace 2, at station 12, keeps its source term of 1.
TEST_F(StatRun, AutsTableStatics) {
    // Receivers 10..12, sources 1 and 2; station 12 is outside the table.
    input(1000, user_headers);
    const std::string table =
        "AUTS TABLE:\n   MinShot   MaxShot   MinRece   MaxRece\n         1         2        10     "
        "   11\n"
        "\nRECE      10   -2     11    3\n\nSHOT       1    1\n";
    testsupport::write_file(dir.file("a.tbl"), table);
    ASSERT_EQ(run_cards("*STAT 2 a.tbl\n").status, 0) << last.out;
    EXPECT_TRUE(
        listed("*STAT 2 a.tbl\n  Automatic (Surface Consistent) static correction\n"
               "  from input AUTS-table file \"a.tbl\"\n"))
        << list();
    EXPECT_TRUE(listed("\n" + table)) << list();
    expect_shifts({-1, 4, 1, -2, 3, 0});
    // Station 12 lies outside the table: two traces, said so once.
    EXPECT_TRUE(printed(
        "\nWarning: 2 trace(s) outside the AUTS-table range: static 0 for the missing term"))
        << last.out;
    auto out = output();
    // The two terms are also stored apart, each in its own header word, and a term outside the
    // table is stored as 0.
    const V source = {1, 1, 1, 0, 0, 0}, receiver = {-2, 3, 0, -2, 3, 0};
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(word(out[i].header, seis::kShotStaticAuts), source[i]) << i;
        EXPECT_EQ(word(out[i].header, seis::kReceiverStaticAuts), receiver[i]) << i;
    }
}

// Both a missing table and a damaged one, here with three range numbers in place of four, must
// stop the run before the output file is created.
TEST_F(StatRun, AutsTableFileErrors) {
    input(1000, user_headers);
    run_cards("*STAT 2 none.tbl\n");
    EXPECT_EQ(last.status, 1);
    EXPECT_TRUE(printed("\nError:   AUTS-table file \"none.tbl\" does not exist")) << last.out;
    EXPECT_FALSE(testsupport::file_exists(dir.file("out.dat")));

    testsupport::write_file(dir.file("b.tbl"), "AUTS TABLE:\n   MinShot\n  1 2 10\n");
    run_cards("*STAT 2 b.tbl\n");
    EXPECT_EQ(last.status, 1);
    EXPECT_TRUE(
        printed("\nError:   Format error in input AUTS-table file \"b.tbl\"\n"
                "         This is an unusual error -- CHECK DISK SPACE,\n"
                "         IF PROBLEM CAUSE IS NOT FOUND, REPORT PROBLEM TO PROGRAMMER!"))
        << last.out;
    EXPECT_FALSE(testsupport::file_exists(dir.file("out.dat")));
}

TEST_F(StatRun, CardErrors) {
    input(1000, user_headers);
    struct Case {
        const char *cards, *line, *message;
    };
    // Keys must rise strictly, within a line (5 after 5 fails) and from one line to the next of
    // the same group (11 after 12 fails). A group cannot be taken up again once another has begun,
    // and SHOT and SSEQ exclude each other as source keys. The echoed line is the one that breaks
    // the rule, not the *STAT card.
    const std::vector<Case> cases = {
        {"*STAT 1 2 3 4\n", "*STAT 1 2 3 4", "*STAT: Too many parameters"},
        {"*STAT\n", "*STAT", "*STAT: Need more parameters"},
        {"*STAT 0\n", "*STAT 0", "*STAT: Field# 1 is invalid"},
        {"*STAT 7\n", "*STAT 7", "*STAT: Field# 1 is invalid"},
        {"*STAT 2\n", "*STAT 2", "*STAT: Missing AUTS-table filename in Field# 2"},
        {"*STAT 2 a b\n", "*STAT 2 a b", "*STAT: Missing AUTS-table filename in Field# 2"},
        {"*STAT 3\n", "*STAT 3", "*STAT: Missing bulk static shift (ms) in Field# 2"},
        {"*STAT 4 1\n", "*STAT 4 1", "*STAT: Too many parameters for option 4"},
        {"*STAT 6 1\n", "*STAT 6 1", "*STAT: Too many parameters for option 4"},
        {"*STAT 4\nSTAT 1 2\n", "STAT 1 2", "Invalid data line for *STAT 4"},
        {"*STAT 6\nRECE 1 2 3\n", "RECE 1 2 3", "Wrong number of parameters"},
        {"*STAT 4\nRECE 10 2 12 3\nRECE 11 4\n", "RECE 11 4",
         "Station number or Source sequence number must be increasing"},
        {"*STAT 4\nCDP 5 1 5 2\n", "CDP 5 1 5 2",
         "Station number or Source sequence number must be increasing"},
        {"*STAT 4\nRECE 10 2\nSHOT 5 1\nRECE 11 4\n", "RECE 11 4",
         "Cannot mix SHOT/SSEQ/RECE-lines"},
        {"*STAT 4\nSHOT 5 1\nSSEQ 6 1\n", "SSEQ 6 1", "Cannot mix SHOT/SSEQ/RECE-lines"},
        {"*STAT 1\nRECE 1 1\n", "RECE 1 1", "Invalid card found @card:read_next_defcard"},
    };
    for (const auto& c : cases) expect_card_error(c.cards, c.line, c.message);
}

// CDP 1 comes after shot 50 and station 11, which would fail if the check for rising keys ran
// across groups. It matches no trace, so trace 0 gets 3 + 1 = 4 from its shot and receiver, and
// trace 5 gets 0.
TEST_F(StatRun, GroupsInAnyOrderWithLowKeysAfterHighOnes) {
    // A new group starts from its own first key.
    input(1000, user_headers);
    ASSERT_EQ(run_cards("*STAT 6\nRECE 10 1 11 2\nSHOT 50 3\nCDP 1 1\n").status, 0) << last.out;
    expect_shifts({4, 5, 3, 1, 2, 0});
}

}  // namespace
