// What *SORT says after its scan: the input traces no geometry card takes,
// with their records as ranges, and the CDPs and fold range that come out;
// the same statement of records and folds for *RSRT. Expected counts come
// from the independent survey model.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/geometry_model.h"

namespace {

using namespace geomtest;
using seis::word;

class SortReport : public ::testing::Test, public DeckRun {};

// "N CDPs out, fold a to b" of the model's traces present in the input.
std::string cdp_line(const char* op, const std::vector<Expected>& survey,
                     const std::set<int>& ssns) {
    // Counts the traces per CDP, which is its fold, skipping shots whose SSN is not in the input.
    std::map<int, int> fold;
    for (const auto& e : survey)
        if (ssns.count(e.ssn)) ++fold[e.cdp];
    // The start values lie beyond any real fold, so the first CDP replaces both; with no trace
    // present the text would read 1073741824 to 0, so ssns must match at least one shot.
    int lo = 1 << 30, hi = 0;
    for (const auto& [cdp, n] : fold) {
        lo = std::min(lo, n);
        hi = std::max(hi, n);
    }
    return std::string("\n") + op + ": " + std::to_string(fold.size()) + " CDPs out, fold " +
           std::to_string(lo) + " to " + std::to_string(hi) + "\n";
}

// The text with the continuation breaks of long range lists taken out.
std::string unwrapped(std::string s) {
    // Continuation lines are indented further than the Records headings, so this break does not
    // match at the start of a heading. The blank after the comma stands before the break and
    // survives, which leaves the list as 1, 3, 5.
    const std::string brk = "\n           ";
    for (size_t at; (at = s.find(brk)) != std::string::npos;) s.erase(at, brk.size());
    return s;
}

TEST_F(SortReport, UntakenTracesAndRecordsAsRanges) {
    // The same spread as the card PN 1 0 -4 4 1 in the decks below; the model and the cards have
    // to be changed together.
    const Pattern pattern{1, 0, {-4, -3, -2, -1}};
    std::vector<int> odd;
    std::vector<ShotDef> evens;
    std::string even_cards;
    // Naming only even SSNs leaves the odd ones without neighbours, so the report cannot fold them
    // into ranges and has to list thirty single numbers, enough to wrap.
    for (int s = 1; s <= 60; ++s) {
        if (s % 2)
            odd.push_back(s);
        else {
            evens.push_back({s, 100 + s});
            even_cards += "SN " + std::to_string(s) + " " + std::to_string(100 + s) + "\n";
        }
    }
    std::string odd_ranges;
    for (int s : odd) odd_ranges += (odd_ranges.empty() ? "" : ", ") + std::to_string(s);
    // Each input record has four traces, which gives the counts: three unnamed records make 12 of
    // 24, four make 16 of 32, and in the fourth case two omitted channels plus the whole of record
    // 4 make 6 of 16. SSN 9 adds nothing to them, as its traces are not in the input.
    const struct {
        const char* what;
        std::vector<int> input;
        std::string cards;
        std::vector<ShotDef> shots;
        std::string warning;  // empty: none
    } cases[] = {
        {"all taken",
         {1, 2, 3, 4, 5, 6},
         "SNSN <1 6 1> <100 105 1>\n",
         {{1, 100}, {2, 101}, {3, 102}, {4, 103}, {5, 104}, {6, 105}},
         ""},
        {"half named",
         {1, 2, 3, 4, 5, 6},
         "SNSN <1 3 1> <100 102 1>\n",
         {{1, 100}, {2, 101}, {3, 102}},
         "*Sort: 12 of 24 input traces are taken by no geometry card\a\n"
         "         Records (SSN) no trace of which is taken: 4-6\n"},
        {"gaps",
         {1, 2, 3, 4, 5, 6, 7, 8},
         "SN 1 100\nSN 2 101\nSN 5 104\nSN 6 105\n",
         {{1, 100}, {2, 101}, {5, 104}, {6, 105}},
         "*Sort: 16 of 32 input traces are taken by no geometry card\a\n"
         "         Records (SSN) no trace of which is taken: 3-4, 7-8\n"},
        // Record 2 loses channels 3 and 4, record 4 is not named, SSN 9 is
        // named but not in the input.
        {"channels left out",
         {1, 2, 3, 4},
         "SN 1 100\nSN 2 101 1 0 0 1 3 4\nSN 3 102\nSN 9 108\n",
         {{1, 100}, {2, 101, 1, 0, 0, 1, {3, 4}}, {3, 102}, {9, 108}},
         "*Sort: 6 of 16 input traces are taken by no geometry card\a\n"
         "         Records (SSN) no trace of which is taken: 4\n"
         "         Records (SSN) some traces of which are not taken: 2\n"},
        {"long list",
         [] {
             std::vector<int> v;
             for (int s = 1; s <= 60; ++s) v.push_back(s);
             return v;
         }(),
         even_cards, evens,
         "*Sort: 120 of 240 input traces are taken by no geometry card\a\n"
         "         Records (SSN) no trace of which is taken: " +
             odd_ranges + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        input(testsupport::raw_records(c.input, 4, 6, 1000, tagged));
        ASSERT_EQ(run(">>START\n*INPF in.dat\n*SORT\nPTRN 10 4\nPN 1 0 -4 4 1\nSHOT\n" + c.cards +
                      "*OUTF out.dat\n>>END\n")
                      .status,
                  0)
            << last.out;
        // The model covers the shots on the cards; restricting it to the input SSNs drops SSN 9
        // from the folds.
        const std::set<int> in(c.input.begin(), c.input.end());
        const auto survey = survey_traces(10, 1, {pattern}, c.shots);
        const std::string cdps = cdp_line("*Sort", survey, in);
        const std::string screen = unwrapped(last.out), listed = unwrapped(list());
        if (c.warning.empty()) {
            EXPECT_EQ(screen.find("Warning"), std::string::npos) << screen;
            EXPECT_EQ(listed.find("Warning"), std::string::npos) << listed;
        } else {
            EXPECT_NE(screen.find("\nWarning: " + c.warning), std::string::npos) << screen;
            // The listing has the same text without the bell, so the one bell character is cut
            // from the expected warning.
            std::string no_bell = c.warning;
            no_bell.erase(no_bell.find('\a'), 1);
            EXPECT_NE(listed.find("\nWarning: " + no_bell), std::string::npos) << listed;
        }
        EXPECT_NE(screen.find(cdps), std::string::npos) << cdps << screen;
        EXPECT_NE(listed.find(cdps), std::string::npos) << cdps << listed;
    }
    // The long list is cut into lines of at most 79 characters (the blank
    // after a last comma aside).
    const std::string l = list();
    int lines = 0;
    // Starts at the beginning of the line that holds the first Records heading, found by searching
    // back for its newline, and moves on one line at a time. The listing here is that of the last
    // case, the long list, so that case has to stay last.
    for (size_t at = l.rfind('\n', l.find("Records (SSN)")) + 1, end;
         (end = l.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = l.substr(at, end - at);
        // The first line is the heading and is exempt from the indent test; after it, a line
        // without the continuation indent ends the list.
        if (lines > 0 && line.rfind("           ", 0) != 0) break;
        if (!line.empty() && line.back() == ' ') line.pop_back();
        EXPECT_LE(line.size(), 79u) << line;
        ++lines;
    }
    // The heading line and two continuation lines.
    EXPECT_EQ(lines, 3) << l;
}

TEST_F(SortReport, RepeatShotsTakeTheirTracesTogether) {
    // Each repeat shot's table takes a part of the one input: together all.
    input(testsupport::raw_records({101, 102, 103}, 4, 6, 1000, tagged));
    ASSERT_EQ(run(">>START\n*INPF in.dat\n*SORT\nPTRN 10 4\nPN 1 0 -4 4 1\nSHOT\n"
                  "SN 101 1000 1 0 0 2\nSN 102 1001 1 0 0 1\nSN 103 1002 1 0 0 2\n*OUTF a.dat "
                  "b.dat\n>>END\n")
                  .status,
              0)
        << last.out;
    // The table of repeat shot 2 takes 8 traces and that of repeat shot 1 takes 4, together the 12
    // of the input. Judged alone, each table would leave some over, so no warning may appear.
    EXPECT_FALSE(printed("Warning")) << last.out;
    const Pattern pattern{1, 0, {-4, -3, -2, -1}};
    const auto survey =
        survey_traces(10, 1, {pattern}, {{101, 1000, 1, 0, 0, 2}, {103, 1002, 1, 0, 0, 2}});
    EXPECT_TRUE(printed(cdp_line("*Sort", survey, {101, 103}))) << last.out;
    const auto second = survey_traces(10, 1, {pattern}, {{102, 1001, 1, 0, 0, 1}});
    EXPECT_TRUE(printed(cdp_line("*Sort", second, {102}))) << last.out;
    // Without the second repeat shot's card its record is left over.
    ASSERT_EQ(run(">>START\n*INPF in.dat\n*SORT\nPTRN 10 4\nPN 1 0 -4 4 1\nSHOT\n"
                  "SN 101 1000 1 0 0 2\nSN 103 1002 1 0 0 2\n*OUTF a.dat\n>>END\n")
                  .status,
              0)
        << last.out;
    EXPECT_TRUE(
        printed("\nWarning: *Sort: 4 of 12 input traces are taken by no geometry card\a\n"
                "         Records (SSN) no trace of which is taken: 102\n"))
        << last.out;
}

TEST_F(SortReport, RsrtStatesItsRecordsAndFolds) {
    // Records 1..3 of 2, 3 and 5 traces, re-sorted by CDP (word# 12) with
    // CDP = trace number: 5 CDPs of fold 3, 3, 2, 1, 1.
    std::vector<testsupport::TraceData> in;
    for (int rec = 1, folds[] = {2, 3, 5}; rec <= 3; ++rec)
        for (int t = 1; t <= folds[rec - 1]; ++t) {
            testsupport::TraceData d;
            word(d.header, seis::kRecordIndexCode) = seis::kCdpGatherData;
            word(d.header, seis::kRecordKeyWord) = 92;
            word(d.header, seis::kChannels) = 5;
            word(d.header, seis::kSourceSequence) = static_cast<int16_t>(rec);
            word(d.header, seis::kCdp) = static_cast<int16_t>(t);
            word(d.header, seis::kTraceNumber) = static_cast<int16_t>(t);
            word(d.header, seis::kTraceId) = seis::kLiveTrace;
            word(d.header, seis::kSampleCount) = 4;
            word(d.header, seis::kSampleInterval) = 1000;
            // The value names the trace: record 2, trace 3 gives 23.
            d.samples.assign(4, static_cast<int16_t>(rec * 10 + t));
            in.push_back(d);
        }
    input(in);
    // The report says CDPs when the record word is 12 and names other words by number. Word 14
    // equals the CDP in this input, so it gives the same five groups; word 92 gives back the input
    // records of 2, 3 and 5 traces.
    const struct {
        const char* card;
        const char* line;
    } cases[] = {
        {"*RSRT 12 14", "\n*Rsrt: 5 CDPs out, fold 1 to 3\n"},
        {"*RSRT 14 92", "\n*Rsrt: 5 records (word# 14) out, fold 1 to 3\n"},
        {"*RSRT 92 14", "\n*Rsrt: 3 records (word# 92) out, fold 2 to 5\n"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run(std::string(">>START\n*INPF in.dat\n") + c.card + "\n*OUTF out.dat\n>>END\n")
                      .status,
                  0)
            << c.card << last.out;
        EXPECT_TRUE(printed(c.line)) << c.card << last.out;
        EXPECT_NE(list().find(c.line), std::string::npos) << c.card << list();
        EXPECT_FALSE(printed("Warning")) << c.card << last.out;
    }
}

}  // namespace
