// Round trip with the survey generator: synth writes a raw field file, the
// cards of its geometry and a table of what it built for every trace; the
// CDP gathers that *SORT makes of them must carry exactly that geometry.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/traces.h"

namespace {

using namespace testsupport;
using seis::word;

// One line of the truth table. The members stand in the order of its columns, which read_truth
// relies on when it extracts them.
struct Truth {
    int ssn, ffid, rn, shot, channel, receiver, cdp;
    double offset;
    int w19, w35, source_static, receiver_static, dead;
};

// Keys each trace by SSN and channel, the pair that the test later rebuilds from header words 92
// and 8. Empty lines are skipped before the first character is looked at, and lines starting with
// # are left out.
std::map<std::pair<int, int>, Truth> read_truth(const std::string& text) {
    std::map<std::pair<int, int>, Truth> m;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream l(line);
        Truth t{};
        l >> t.ssn >> t.ffid >> t.rn >> t.shot >> t.channel >> t.receiver >> t.cdp >> t.offset >>
            t.w19 >> t.w35 >> t.source_static >> t.receiver_static >> t.dead;
        m[{t.ssn, t.channel}] = t;
    }
    return m;
}

// One generated survey and the damage done to its input before sorting. The set omitted must name
// by hand the same channels as omit_pairs, because the test does not parse the pairs: "3 4 4 4",
// read as first and last channels, gives 3 to 4 and 4 to 4, thus {3, 4}.
struct Survey {
    const char* name;
    std::vector<std::string> options;  // synth options beyond the files
    std::set<int> missing;             // SSNs removed from the input
    // Zero leaves the cards as the generator wrote them.
    int omit_ssn = 0;                  // SN card that gets the omitted-channel pairs
    std::string omit_pairs;            // appended to that card
    std::set<int> omitted;             // channels the pairs name
    // GoogleTest finds this friend by argument-dependent lookup and prints the survey's name for
    // the parameter.
    friend void PrintTo(const Survey& s, std::ostream* os) { *os << s.name; }
};

class SynthRoundTrip : public ::testing::TestWithParam<Survey> {};

// Runs the generator, removes shots from its raw file, edits one card, runs the sort and compares
// each output trace with the truth table. The table itself stays complete, so the damage has to be
// taken into account when the expected traces are collected.
TEST_P(SynthRoundTrip, CdpGathersCarryTheGeneratorsGeometry) {
    const Survey& s = GetParam();
    TempDir dir;
    std::vector<std::string> args = {"--out",     "raw.dat",   "--cards", "sort.cards", "--truth",
                                     "truth.txt", "--samples", "50",      "--events",   ""};
    args.insert(args.end(), s.options.begin(), s.options.end());
    RunResult g = run_program(SYNTH_BIN, args, dir.path().string());
    ASSERT_EQ(g.status, 0) << g.out;
    auto truth = read_truth(read_file(dir.file("truth.txt")));
    ASSERT_FALSE(truth.empty());

    // Shots missing from the input.
    auto raw = read_traces(dir.file("raw.dat"));
    std::vector<TraceData> kept;
    // Only the traces are removed; the cards still describe the missing shots, so the sort has to
    // cope with geometry that has no data.
    for (auto& t : raw)
        if (!s.missing.count(word(t.header, 92))) kept.push_back(std::move(t));
    write_traces(dir.file("raw.dat"), kept);

    // Omitted channels on one SN card.
    std::string cards = read_file(dir.file("sort.cards"));
    if (s.omit_ssn) {
        // The blank after the number keeps SN 7 from matching SN 70.
        std::string card = "SN " + std::to_string(s.omit_ssn) + " ";
        size_t at = cards.find(card);
        ASSERT_NE(at, std::string::npos) << cards;
        // The pairs go in just before the line end, so they become the last fields of that card.
        cards.insert(cards.find('\n', at), " " + s.omit_pairs);
    }
    // Collected from the full truth table, so the set is sorted and free of duplicates. One output
    // file is named for each RN in increasing order, and the checks below expect the traces of an
    // RN in the file that bears its number.
    std::set<int> rns;
    for (const auto& [key, t] : truth) rns.insert(t.rn);
    std::string outf = "*OUTF";
    for (int rn : rns) outf += " rn" + std::to_string(rn) + ".dat";
    write_file(dir.file("run.dck"), ">>START\n*INPF raw.dat\n*SORT\n" + cards + outf + "\n>>END\n");
    RunResult r = run_program(TREMO_BIN, {"run.dck", "run.lst"}, dir.path().string());
    ASSERT_EQ(r.status, 0) << r.out;

    // The traces every output must hold: live, present, not omitted, its RN.
    int minr = 32767, maxr = -32768, firstssn = 32767, lastssn = -32768;
    // The limits are taken over all traces of the table, including dead, missing and omitted ones.
    // In the third survey SSN 101 is removed from the input, yet word 84 must still name it as the
    // first.
    for (const auto& [key, t] : truth) {
        minr = std::min(minr, t.receiver);
        maxr = std::max(maxr, t.receiver);
        firstssn = std::min(firstssn, t.ssn);
        lastssn = std::max(lastssn, t.ssn);
    }
    for (int rn : rns) {
        SCOPED_TRACE("RN " + std::to_string(rn));
        std::set<std::pair<int, int>> expected;
        for (const auto& [key, t] : truth)
            if (t.rn == rn && !t.dead && !s.missing.count(t.ssn) &&
                !(t.ssn == s.omit_ssn && s.omitted.count(t.channel)))
                expected.insert(key);
        auto out = read_traces(dir.file("rn" + std::to_string(rn) + ".dat"));
        std::set<std::pair<int, int>> got;
        for (size_t k = 0; k < out.size(); ++k) {
            const auto& h = out[k].header;
            auto key = std::make_pair(int{word(h, 92)}, int{word(h, 8)});
            // A second insertion of the same key fails, so a duplicated trace is reported here;
            // the comparison of the sets at the end could not see it.
            ASSERT_TRUE(got.insert(key).second)
                << "trace twice: " << key.first << "-" << key.second;
            // Must hold before the lookup below, since at throws for an unknown key.
            ASSERT_TRUE(truth.count(key));
            const Truth& t = truth.at(key);
            SCOPED_TRACE("SSN " + std::to_string(t.ssn) + " channel " + std::to_string(t.channel));
            EXPECT_EQ(word(h, 12), t.cdp);
            EXPECT_EQ(word(h, 19), t.w19);
            EXPECT_EQ(word(h, 35), t.w35);
            EXPECT_EQ(word(h, 86), t.receiver);
            EXPECT_EQ(word(h, 87), t.shot);
            EXPECT_EQ(word(h, 10), t.rn);
            EXPECT_EQ(word(h, 6), t.ffid);
            EXPECT_EQ(word(h, 15), 1);
            EXPECT_EQ(word(h, 1), 1);
            EXPECT_EQ(word(h, 82), minr);
            EXPECT_EQ(word(h, 83), maxr);
            EXPECT_EQ(word(h, 84), firstssn);
            EXPECT_EQ(word(h, 85), lastssn);
            // CDP order; within a CDP the order of the shots; records closed by word# 88.
            const bool last = k + 1 == out.size() || word(out[k + 1].header, 12) != word(h, 12);
            // The end of a CDP is judged within this output file, so its last trace must carry 1
            // even where the CDP goes on in the file of another RN.
            EXPECT_EQ(word(h, 88), last ? 1 : 0);
            if (k > 0) {
                const auto& p = out[k - 1].header;
                EXPECT_LE(word(p, 12), word(h, 12));
                if (word(p, 12) == word(h, 12)) {
                    // The comparison is strict, so a CDP may hold at most one trace of a shot in
                    // each output.
                    EXPECT_LT(word(p, 92), word(h, 92));
                    // The trace count in word 14 must rise within a CDP but may leave gaps, and at
                    // a new CDP it need only be 1 or more.
                    EXPECT_GT(word(h, 14), word(p, 14));
                } else {
                    EXPECT_GE(word(h, 14), 1);
                }
            }
        }
        // Finds expected traces that never came out, as well as dead or omitted ones that did.
        EXPECT_EQ(got, expected);
    }
}

// The dead lists go only to the generator, and the test learns of them through the dead column of
// the truth table. The second survey omits no channels, so its omit_ssn is 0. The third numbers
// its shots from 101, which is why its missing and omitted SSNs are 101 and 105. The names become
// part of the test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Surveys, SynthRoundTrip,
    ::testing::Values(
        Survey{"end_spread_sn_cards",
               {"--shots", "12", "--channels", "24", "--shot-cards", "sn", "--shots-per-rn", "6",
                "--spacing", "25", "--dead", "3:5,6:1-2,12:24"},
               {4, 9},
               7,
               "3 4 4 4",
               {3, 4}},
        Survey{"split_spread_offsets",
               {"--shots",         "10",       "--channels",     "24",   "--spread",       "split",
                "--gap",           "2",        "--shot-step",    "2",    "--spacing",      "12.5",
                "--inline-offset", "6.25",     "--cross-offset", "3.75", "--shots-per-rn", "5",
                "--dead",          "2:12,10:1"},
               {7},
               0,
               "",
               {}},
        Survey{"end_back_inline_offset",
               {"--shots", "9", "--channels", "12", "--spread", "end-back", "--spacing", "82.5",
                "--inline-offset", "-30.5", "--shot-cards", "sn", "--shots-per-rn", "5",
                "--first-ssn", "101", "--first-shot-station", "2000"},
               {101},
               105,
               "1 1 12 12",
               {1, 12}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
