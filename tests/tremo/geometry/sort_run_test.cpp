// *SORT through the real program: raw field records in, CDP gathers out,
// checked against an independent model of the survey.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/geometry_model.h"

namespace {

using namespace geomtest;
using seis::word;
using testsupport::TraceData;

class SortRun : public ::testing::Test, public DeckRun {};

// Identifies a trace by SSN (word 92) and channel (word 8). Dead traces are included, because the
// sort numbers them before it drops them.
std::set<std::pair<int, int>> all_of(const std::vector<TraceData>& in) {
    std::set<std::pair<int, int>> s;
    for (const auto& t : in) s.insert({word(t.header, 92), word(t.header, 8)});
    return s;
}

// Checks the output of a CDP sort against the model: order, geometry words,
// sort words, samples; dead input traces dropped with the end-of-record mark
// moved to the trace written before.
void expect_cdp_gathers(const std::vector<TraceData>& out, const std::vector<Expected>& order,
                        const std::set<std::pair<int, int>>& dead, int mult, int divider,
                        const std::vector<Expected>& survey) {
    // Words 82 to 85 are expected to span the whole survey on the cards, also shots with no input
    // trace: in the first test SSN 109 is missing from the input and is still the last SSN.
    int minr = 32767, maxr = -32768, first = 32767, last = -32768;
    for (const auto& e : survey) {
        minr = std::min(minr, e.receiver);
        maxr = std::max(maxr, e.receiver);
        first = std::min(first, e.ssn);
        last = std::max(last, e.ssn);
    }
    // Trace numbers and record ends as stamped, before dead traces are dropped.
    struct Stamp {
        Expected e;
        int w14, w88;
    };
    std::vector<Stamp> stamped;
    for (size_t k = 0; k < order.size(); ++k) {
        // CDPs with the same quotient by the divider form one record: with 2, CDPs 1996 and 1997
        // both give 998.
        bool new_record = k == 0 || order[k].cdp / divider != order[k - 1].cdp / divider;
        bool ends = k + 1 == order.size() || order[k + 1].cdp / divider != order[k].cdp / divider;
        int w14 = new_record ? 1 : stamped.back().w14 + 1;
        stamped.push_back({order[k], w14, ends ? 1 : 0});
    }
    std::vector<Stamp> written;
    for (const auto& s : stamped) {
        // Dropping a trace does not renumber the rest: stamps 1, 2, 3 with the second trace dead
        // are written as 1 and 3. The end mark moves back to the trace written before, so the
        // record still has an end.
        if (dead.count({s.e.ssn, s.e.channel})) {
            // If the dead trace comes first nothing has been written yet, as with SSN 101 channel
            // 1 in the first test at divider 1: CDP 1000 + 988 = 1988 is the lowest and holds just
            // that trace.
            if (s.w88 == 1 && !written.empty()) written.back().w88 = 1;
            continue;
        }
        written.push_back(s);
    }
    ASSERT_EQ(out.size(), written.size());
    for (size_t k = 0; k < out.size(); ++k) {
        const auto& h = out[k].header;
        const Expected& e = written[k].e;
        SCOPED_TRACE("output trace " + std::to_string(k) + ", SSN " + std::to_string(e.ssn) +
                     " channel " + std::to_string(e.channel));
        EXPECT_EQ(word(h, 92), e.ssn);
        EXPECT_EQ(word(h, 8), e.channel);
        EXPECT_EQ(word(h, 1), 1);
        EXPECT_EQ(word(h, 3), 12);
        EXPECT_EQ(word(h, 4), 0);
        EXPECT_EQ(word(h, 5), 1);
        EXPECT_EQ(word(h, 10), e.rn);
        EXPECT_EQ(word(h, 12), e.cdp);
        EXPECT_EQ(word(h, 14), written[k].w14);
        EXPECT_EQ(word(h, 15), 1);
        EXPECT_EQ(word(h, 19), e.offset);
        EXPECT_EQ(word(h, 35), mult);
        EXPECT_EQ(word(h, 82), minr);
        EXPECT_EQ(word(h, 83), maxr);
        EXPECT_EQ(word(h, 84), first);
        EXPECT_EQ(word(h, 85), last);
        EXPECT_EQ(word(h, 86), e.receiver);
        EXPECT_EQ(word(h, 87), e.shot);
        EXPECT_EQ(word(h, 88), written[k].w88);
        ASSERT_EQ(out[k].samples.size(), 6u);
        // The samples still carry SSN and channel from the input, so this shows that the header's
        // geometry went to the right trace.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(out[k].samples[i], tagged(e.ssn, e.channel, i));
    }
}

// End-on spread of 12 channels; in-line and perpendicular source offsets;
// omitted channels (one named twice); an SSN missing from the input, one the
// deck does not name, a dead trace that ends its CDP.
TEST_F(SortRun, EndOnSpreadCdpGathersCarryTheirGeometry) {
    // Spells out PN 1 0 -12 12 1: twelve receivers from station -12 in steps of 1, with the shot
    // at 0.
    const std::vector<Pattern> patterns = {
        {1, 0, {-12, -11, -10, -9, -8, -7, -6, -5, -4, -3, -2, -1}}};
    // Fields follow the SN card: SSN, station, pattern, in-line and perpendicular offset, repeat
    // shot, omitted channels. The SNSN card expands to the four entries 103 to 106 at stations
    // 1002, 1004, 1006 and 1008.
    const std::vector<ShotDef> shots = {
        {101, 1000},
        {102, 1001, 1, 0.5},
        {103, 1002, 1, 0, 3.25},
        {104, 1004, 1, 0, 3.25},
        {105, 1006, 1, 0, 3.25},
        {106, 1008, 1, 0, 3.25},
        {107, 1010, 1, -0.75, 0, 1, {3, 4}},
        {109, 1011},
    };
    // The fields 82.5, 0.5, 3.25 and -0.75 need a common multiplier of 4 to become whole numbers,
    // which is the 4 passed to the model below.
    const std::string cards =
        "PTRN 82.5 12 1\nPN 1 0 -12 12 1\nSHOT\nSN 101 1000\nSN 102 1001 1 0.5\n"
        "SNSN <103 106 1> <1002 1008 2> 1 0 3.25\n! channel 3 named twice\n"
        "SN 107 1010 1 -0.75 0 1 3 4 3 3\nSN 109 1011\n";
    auto in = testsupport::raw_records({101, 102, 103, 105, 106, 107, 108}, 12, 6, 1000, tagged);
    // SSN 106 channel 8 lies at CDP 1008 + 1003 = 2011. SSN 107 would add its channel 4 there, but
    // that channel is omitted, so the dead trace is the last of its CDP and at divider 1 its end
    // mark has to move back to SSN 105 channel 12.
    std::set<std::pair<int, int>> dead = {{106, 8}, {101, 1}};
    for (auto& t : in)
        if (dead.count({word(t.header, 92), word(t.header, 8)})) word(t.header, 15) = 2;
    input(in);
    for (int divider : {1, 2}) {
        SCOPED_TRACE("divider " + std::to_string(divider));
        std::string sort_card = divider == 1 ? "*SORT\n" : "*SORT 12 0 1 1 2\n";
        ASSERT_EQ(
            run(">>START\n*INPF in.dat\n" + sort_card + cards + "*OUTF out.dat\n>>END\n").status, 0)
            << last.out;
        auto survey = survey_traces(82.5, 4, patterns, shots, divider);
        expect_cdp_gathers(output(), cdp_order(survey, all_of(in), divider), dead, 4, divider,
                           survey);
    }
    EXPECT_FALSE(printed("Source-code error"));
}

// One repeat shot of 1,400 shots x 24 channels: 33,600 traces, more than
// 16-bit counts reach, sorted into CDP gathers as the model orders them.
TEST_F(SortRun, ARepeatShotOfMoreThan32767Traces) {
    std::vector<int> rece;
    for (int c = 1; c <= 24; ++c) rece.push_back(c - 25);
    const std::vector<Pattern> patterns = {{1, 0, rece}};
    std::vector<ShotDef> shots;
    std::vector<int> ssns;
    for (int k = 0; k < 1400; ++k) {
        shots.push_back({k + 1, 100 + k});
        ssns.push_back(k + 1);
    }
    const auto in = testsupport::raw_records(ssns, 24, 6, 1000, tagged);
    input(in);
    ASSERT_EQ(run(">>START\n*INPF in.dat\n*SORT\nPTRN 25 24 1\nPN 1 0 -24 24 1\nSHOT\n"
                  "SNSN <1 1400 1> <100 1499 1>\n*OUTF out.dat\n>>END\n")
                  .status,
              0)
        << last.out;
    // The order and the sort words of every trace, one comparison each.
    const auto order = cdp_order(survey_traces(25, 1, patterns, shots), all_of(in));
    const auto out = output();
    ASSERT_EQ(out.size(), order.size());
    int w14 = 0;
    for (size_t k = 0; k < out.size(); ++k) {
        const auto& h = out[k].header;
        const bool ends = k + 1 == order.size() || order[k + 1].cdp != order[k].cdp;
        w14 = k > 0 && order[k - 1].cdp == order[k].cdp ? w14 + 1 : 1;
        // The comparison is gathered into one vector per trace and is fatal, so a wrong order
        // stops at the first bad trace instead of reporting up to 33,600. The last sample, index
        // 5, stands for the trace's data.
        const std::vector<int> got = {word(h, 92), word(h, 8),  word(h, 12),
                                      word(h, 14), word(h, 88), out[k].samples[5]};
        const std::vector<int> want = {order[k].ssn, order[k].channel,
                                       order[k].cdp, w14,
                                       ends,         tagged(order[k].ssn, order[k].channel, 5)};
        ASSERT_EQ(got, want) << "output trace " << k;
    }
}

TEST_F(SortRun, SplitSpreadHasNoReceiverAtTheShot) {
    std::vector<int> rece;
    // Station 13 is the shot's own place in the pattern, so it is left out of the receivers; 12 on
    // each side remain, as the two triples of the PN card say.
    for (int s = 1; s <= 25; ++s)
        if (s != 13) rece.push_back(s);
    const std::vector<Pattern> patterns = {{2, 13, rece}};
    const std::vector<ShotDef> shots = {{1, 500, 2}, {2, 501, 2}, {3, 502, 2}};
    auto in = testsupport::raw_records({1, 2, 3}, 24, 6, 1000, tagged);
    input(in);
    // The SNSN card here has blanks inside its brackets, which must read the same as the tight
    // form in the other tests. Its last field picks pattern 2.
    ASSERT_EQ(run(">>START\n*INPF in.dat\n*SORT\nPTRN 50 24\nPN 2 13 1 12 1 14 12 1\nSHOT\n"
                  "SNSN < 1 3 1 > < 500 502 1 > 2\n*OUTF out.dat\n>>END\n")
                  .status,
              0)
        << last.out;
    auto survey = survey_traces(50, 1, patterns, shots);
    auto out = output();
    expect_cdp_gathers(out, cdp_order(survey, all_of(in)), {}, 1, 1, survey);
    for (const auto& t : out) EXPECT_NE(word(t.header, 86), word(t.header, 87));
    // Stations are listed as given on the PN card, relative to the pattern's shot at 13 and not as
    // field stations, and the list breaks after six.
    EXPECT_NE(list().find("    Pattern # 2 : Shot     =  13\n"
                          "                  Receiver =   1    2    3    4    5    6\n"
                          "                               7    8    9   10   11   12\n"
                          "                              14   15   16   17   18   19\n"
                          "                              20   21   22   23   24   25\n"),
              std::string::npos)
        << list();
}

TEST_F(SortRun, TraceKeyAndDirections) {
    input(testsupport::raw_records({1, 2, 3, 4}, 6, 6, 1000, tagged));
    // The spread covers stations -3 to 2 and so includes the shot station itself.
    const std::string cards =
        "PTRN 10 6\nPN 1 0 -3 6 1\nSHOT\nSNSN <1 4 1> <100 103 1>\n*OUTF out.dat\n>>END\n";
    // Records in decreasing CDP order; traces in arrival order.
    ASSERT_EQ(run(">>START\n*INPF in.dat\n*SORT 12 0 -1\n" + cards).status, 0) << last.out;
    auto out = output();
    ASSERT_EQ(out.size(), 24u);
    for (size_t k = 1; k < out.size(); ++k) {
        int a = word(out[k - 1].header, 12), b = word(out[k].header, 12);
        EXPECT_GE(a, b);
        if (a == b) {
            // A shot gives at most one trace to a CDP, because its receivers stand at different
            // stations, so arrival order shows as strictly increasing SSNs.
            EXPECT_LT(word(out[k - 1].header, 92), word(out[k].header, 92));
        }
    }
    // Four fields leave the divider at 1: odd CDP numbers stay.
    ASSERT_EQ(run(">>START\n*INPF in.dat\n*SORT 12 0 1 1\n" + cards).status, 0) << last.out;
    out = output();
    EXPECT_TRUE(std::any_of(out.begin(), out.end(),
                            [](const TraceData& t) { return word(t.header, 12) % 2 != 0; }));
    // Traces of a record by decreasing offset; records by shot station.
    ASSERT_EQ(run(">>START\n*INPF in.dat\n*SORT 87 19 1 -1\n" + cards).status, 0) << last.out;
    out = output();
    ASSERT_EQ(out.size(), 24u);
    EXPECT_EQ(word(out[0].header, 1), 3);
    EXPECT_EQ(word(out[0].header, 3), 87);
    EXPECT_EQ(word(out[0].header, 4), 19);
    EXPECT_EQ(word(out[0].header, 5), -1);
    for (size_t k = 1; k < out.size(); ++k) {
        int a = word(out[k - 1].header, 87), b = word(out[k].header, 87);
        EXPECT_LE(a, b);
        if (a == b) {
            // Equal offsets are allowed: receivers 2 stations before and after the shot are both
            // 20 away.
            EXPECT_GE(word(out[k - 1].header, 19), word(out[k].header, 19));
        }
        // Word 88 is checked on the previous trace, which ends its record exactly when the shot
        // station changes.
        EXPECT_EQ(word(out[k - 1].header, 88), a == b ? 0 : 1);
    }
}

TEST_F(SortRun, RepeatShotsGiveOnePassAndOneOutputEach) {
    input(testsupport::raw_records({101, 102, 103}, 4, 6, 1000, tagged));
    ASSERT_EQ(run(">>START\n*INPF in.dat\n*SORT\nPTRN 10 4\nPN 1 0 -4 4 1\nSHOT\n"
                  "SN 101 1000 1 0 0 2\nSN 102 1001 1 0 0 1\nSN 103 1002 1 0 0 2\n"
                  "*OUTF a.dat b.dat\n>>END\n")
                  .status,
              0)
        << last.out;
    EXPECT_TRUE(printed("\nRepeatShot# 1:"));
    EXPECT_TRUE(printed("\nRepeatShot# 2:"));
    auto a = output("a.dat"), b = output("b.dat");
    // Repeat shot number 2, the first one on the cards, is written to a.dat: SSNs 101 and 103 with
    // 2 x 4 traces.
    ASSERT_EQ(a.size(), 8u);
    ASSERT_EQ(b.size(), 4u);
    for (const auto& t : a) {
        EXPECT_EQ(word(t.header, 10), 2);
        EXPECT_NE(word(t.header, 92), 102);
    }
    for (const auto& t : b) {
        EXPECT_EQ(word(t.header, 10), 1);
        EXPECT_EQ(word(t.header, 92), 102);
    }
    // SSN range and receiver range are those of the whole survey.
    EXPECT_EQ(word(b[0].header, 84), 101);
    EXPECT_EQ(word(b[0].header, 85), 103);
    // The lowest receiver is 1000 - 4 = 996 and the highest 1002 - 1 = 1001; both come from shots
    // that are not in b.dat.
    EXPECT_EQ(word(b[0].header, 82), 996);
    EXPECT_EQ(word(b[0].header, 83), 1001);
    EXPECT_EQ(seis::history_name(a[0].header), "a.H00");
    EXPECT_EQ(seis::history_name(b[0].header), "b.H00");
}

TEST_F(SortRun, ASecondSortOfRepeatShotsReadsEachShotsOwnFile) {
    // The second *SORT's phase reads a.dat for repeat shot 1 and b.dat for
    // repeat shot 2: each table is matched against its own file.
    input(testsupport::raw_records({101, 102, 103}, 4, 6, 1000, tagged));
    // The same cards serve both phases, so the second sort must leave the order found in a.dat and
    // b.dat unchanged.
    const std::string sort =
        "*SORT\nPTRN 10 4\nPN 1 0 -4 4 1\nSHOT\n"
        "SN 101 1000 1 0 0 2\nSN 102 1001 1 0 0 1\nSN 103 1002 1 0 0 2\n";
    ASSERT_EQ(run(">>START\n*INPF in.dat\n" + sort + "*OUTF a.dat b.dat\n" + sort +
                  "*OUTF c.dat d.dat\n>>END\n")
                  .status,
              0)
        << last.out;
    const auto a = output("a.dat"), b = output("b.dat"), c = output("c.dat"), d = output("d.dat");
    ASSERT_EQ(a.size(), 8u);
    ASSERT_EQ(b.size(), 4u);
    ASSERT_EQ(c.size(), a.size());
    ASSERT_EQ(d.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) EXPECT_EQ(c[k].samples, a[k].samples) << k;
    for (size_t k = 0; k < b.size(); ++k) EXPECT_EQ(d[k].samples, b[k].samples) << k;
}

TEST_F(SortRun, OnlyTheRecordRangeOfTheInputIsSorted) {
    input(testsupport::raw_records({101, 102, 103, 104}, 4, 6, 1000, tagged));
    // The cards name SSNs 101 to 104 but *INPF admits records 102 to 103, so 2 x 4 traces come
    // out, two of the named shots finding no data.
    ASSERT_EQ(run(">>START\n*INPF in.dat 102 103\n*SORT 92 8\nPTRN 10 4\nPN 1 0 -4 4 1\nSHOT\n"
                  "SNSN <101 104 1> <1000 1003 1>\n*OUTF out.dat\n>>END\n")
                  .status,
              0)
        << last.out;
    auto out = output();
    ASSERT_EQ(out.size(), 8u);
    for (size_t k = 0; k < out.size(); ++k) {
        EXPECT_EQ(word(out[k].header, 92), k < 4 ? 102 : 103);
        EXPECT_EQ(word(out[k].header, 8), static_cast<int>(k % 4) + 1);
        EXPECT_EQ(out[k].samples[0], tagged(k < 4 ? 102 : 103, static_cast<int>(k % 4) + 1, 0));
        EXPECT_EQ(word(out[k].header, 88), k % 4 == 3 ? 1 : 0);
    }
}

TEST_F(SortRun, DiagramAndRecordTable) {
    input(testsupport::raw_records({101, 104}, 4, 6, 1000, tagged));
    // SSN 101 omits channel 2 and SSN 104 channels 1 to 3, so four of eight traces remain. In the
    // diagram omitted channels show as O against X; SSNs 102 and 103 fall in the range without a
    // card and get dashes.
    const std::string deck =
        ">>START\n*INPF in.dat\n*SORT\nPTRN 10 4\nPN 1 0 -4 4 1\nSHOT\n"
        "SN 101 1000 1 0 0 1 2 2\nSN 104 1003 1 0 0 1 1 3\n";
    const std::string diagram =
        "  SHOT-RECEIVER DIAGRAM (SHOT # 1):\n    SSN   SHOT\n"
        "    101   1000  XOXX\n    102    ---   \n    103    ---   \n    104   1003  OOOX\n";
    // RCRD is the CDP, shot plus receiver: 1000 + 996 = 1996 for 101- 1, and 1003 + 1002 = 2005
    // for 104- 4. CDP 1997 is absent because channel 2 is omitted.
    const std::string table =
        "  SORTED RECORD-TABLE (SHOT # 1) :\n"
        "    RCRD FOLD    SN-TR    SN-TR    SN-TR    SN-TR    SN-TR   SN-TR"
        "\n    1996   1    101- 1\n    1998   1    101- 3\n    1999   1    101- 4"
        "\n    2005   1    104- 4\n";
    // The first TABL field switches the diagram and the second the table, both on when left blank.
    // In these cases a 2 in the first field gives no diagram, just as 0 does; without the card
    // neither is printed.
    struct Case {
        const char* tabl;
        bool diagram, table;
    } cases[] = {{"", false, false},
                 {"TABL\n", true, true},
                 {"TABL 1 0\n", true, false},
                 {"TABL 0\n", false, true},
                 {"TABL 2 1\n", false, true}};
    for (const auto& c : cases) {
        ASSERT_EQ(run(deck + c.tabl + "*OUTF out.dat\n>>END\n").status, 0) << last.out;
        std::string l = list();
        EXPECT_EQ(l.find(diagram) != std::string::npos, c.diagram) << c.tabl << l;
        EXPECT_EQ(l.find(table) != std::string::npos, c.table) << c.tabl << l;
        EXPECT_EQ(l.find("SHOT-RECEIVER") != std::string::npos, c.diagram) << c.tabl;
    }
    EXPECT_EQ(output().size(), 4u);
}

TEST_F(SortRun, RecordTableWrapsAfterSixTraces) {
    input(testsupport::raw_records({7}, 8, 6, 1000, tagged));
    // Step 0 puts all eight channels at station 5, so they fall into one CDP, 100 + 105 = 205,
    // long enough to wrap.
    ASSERT_EQ(
        run(">>START\n*INPF in.dat\n*SORT\nPTRN 10 8\nPN 1 0 5 8 0\nSHOT\nSN 7 100\nTABL 0 1\n"
            "*OUTF out.dat\n>>END\n")
            .status,
        0)
        << last.out;
    EXPECT_NE(list().find("\n     205   8      7- 1     7- 2     7- 3     7- 4     7- 5     7- 6"
                          "\n                  7- 7     7- 8\n"),
              std::string::npos)
        << list();
}

TEST_F(SortRun, ListingOfThePattern) {
    input(testsupport::raw_records({1}, 48, 6, 1000, tagged));
    ASSERT_EQ(run(">>START\n*INPF in.dat\n*SORT\nPTRN 82.5 48 7\nPN 1 0 -47 48 1\nSHOT\nSN 1 100\n"
                  "*OUTF out.dat\n>>END\n")
                  .status,
              0)
        << last.out;
    // Unit code 7 is accepted and listed as Undefined instead of ending the run.
    EXPECT_NE(
        list().find("  PTRN:\n    Station spacing          = 82.5000\n"
                    "    Total recording channels = 48\n    Measurement Unit         = Undefined\n"
                    "  PN: Total shot-receiver patterns = 1\n"),
        std::string::npos)
        << list();
    // This run fails on the channel count, yet the listing still has to hold the pattern with its
    // defaults.
    ASSERT_EQ(run(">>START\n*INPF in.dat\n*SORT\nPTRN 55.0\nPN 1 0 -23 24 1\nSHOT\nSN 1 100\n"
                  "*OUTF out.dat\n>>END\n")
                  .status,
              1);
    // PTRN 55.0 alone: 24 channels in feet, which this 48-channel input is not.
    EXPECT_NE(
        list().find("    Station spacing          = 55.0000\n"
                    "    Total recording channels = 24\n    Measurement Unit         = Feet\n"),
        std::string::npos);
    EXPECT_TRUE(printed("Total_channels in PTRN-card (24) not the same as input data (48)"));
}

TEST_F(SortRun, DebugTraceOfTheSortObjects) {
    input(testsupport::raw_records({1, 2}, 4, 6, 1000, tagged));
    ASSERT_EQ(
        run(">>START\n*INPF in.dat\n*SORT\nPTRN 10 4\nPN 1 0 -4 4 1\nSHOT\nSNSN <1 2 1> <10 11 1>\n"
            "*OUTF out.dat\n>>END\n",
            true)
            .status,
        0);
    std::string d = testsupport::read_file(dir.file("xxdebug"));
    // Each text is searched for on its own, so only the order inside a text is tested.
    // SortTable(8) counts 2 records x 4 channels, the two dots the two records, and the last text
    // shows destruction in the reverse order of construction.
    for (const char* text :
         {"\nProcess SortBase Ptrn Shot SortTable(8) Sort ",
          "\n*Sort  Please wait for scanning data",
          "InpfScan ..SortTable(8) ",  // one dot per record scanned
          "~InpfScan ~SortTable ", "TraceSort ", "\n*Sort ~TraceSort ~SortTable ",
          "~Sort ~Shot ~Ptrn ~SortBase ~Process"})
        EXPECT_NE(d.find(text), std::string::npos) << text << "\n" << d;
}

// Every trace dead: the sort drops them all and no trace reaches the
// output.  The run is refused, and an earlier output stays byte for byte.
TEST_F(SortRun, NoTraceLeftForTheOutputIsRefused) {
    auto in = testsupport::raw_records({1, 2}, 4, 6, 1000, tagged);
    for (auto& t : in) word(t.header, seis::kTraceId) = seis::kDeadTrace;
    input(in);
    const std::string old = "an earlier output";
    // The old file is put in place first, so the final comparison shows that the refused run did
    // not even truncate it.
    testsupport::write_file(dir.file("out.dat"), old);
    ASSERT_EQ(
        run(">>START\n*INPF in.dat\n*SORT\nPTRN 10 4\nPN 1 0 -4 4 1\nSHOT\nSNSN <1 2 1> <10 11 1>\n"
            "*OUTF out.dat\n>>END\n")
            .status,
        1)
        << last.out;
    EXPECT_TRUE(
        printed("\nError:   No trace has been written to output file out.dat: every trace "
                "of the input was left out\n"))
        << last.out;
    EXPECT_EQ(testsupport::read_file(dir.file("out.dat")), old);
}

}  // namespace
