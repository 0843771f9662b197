// Cards written from positions, put under *SORT (and *SURF), give tremo's
// sorted traces the geometry the survey was made with: synth's own surveys
// (checked against its truth table and against tremo run on synth's cards),
// and a fixed spread with moving shots checked against the stations, CDP
// numbers, offsets and datum statics worked out in the test.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "seisconv/cards.h"
#include "tests/support/run.h"
#include "tests/support/traces.h"

namespace {

using namespace testsupport;
using seis::word;
using seisconv::TraceGeometry;

struct Truth {
    int ssn, ffid, rn, shot, channel, receiver, cdp;
    double offset;
    int w19, w35, source_static, receiver_static, dead;
};

std::vector<Truth> read_truth(const std::string& text) {
    std::vector<Truth> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream l(line);
        Truth t{};
        l >> t.ssn >> t.ffid >> t.rn >> t.shot >> t.channel >> t.receiver >> t.cdp >> t.offset >>
            t.w19 >> t.w35 >> t.source_static >> t.receiver_static >> t.dead;
        EXPECT_FALSE(l.fail()) << line;
        rows.push_back(t);
    }
    return rows;
}

// The geometry cards for positions, split into the *SORT part and the SE part.
std::pair<std::string, std::string> cards_for(const std::vector<TraceGeometry>& traces) {
    std::string out, err;
    EXPECT_TRUE(seisconv::geometry_cards(traces, {}, out, err)) << err;
    size_t se = out.find("! SE cards");
    if (se == std::string::npos) return {out, ""};
    return {out.substr(0, se), out.substr(se)};
}

RunResult tremo(const TempDir& dir, const std::string& cards) {
    write_file(dir.file("run.dck"), ">>START\n*INPF raw.dat\n" + cards + ">>END\n");
    return run_program(TREMO_BIN, {"run.dck", "run.lst"}, dir.path().string());
}

struct SynthSurvey {
    const char* name;
    std::vector<std::string> options;
    const char* spacing;  // the --spacing given to synth
    friend void PrintTo(const SynthSurvey& s, std::ostream* os) { *os << s.name; }
};

class SynthSort : public ::testing::TestWithParam<SynthSurvey> {};

TEST_P(SynthSort, CardsFromPositionsSortAsTheGeneratorsCards) {
    const SynthSurvey& s = GetParam();
    TempDir dir;
    std::vector<std::string> args = {"--out",    "raw.dat",   "--cards",   "synth.cards",
                                     "--truth",  "truth.txt", "--samples", "40",
                                     "--events", "",          "--spacing", s.spacing};
    args.insert(args.end(), s.options.begin(), s.options.end());
    RunResult g = run_program(SYNTH_BIN, args, dir.path().string());
    ASSERT_EQ(g.status, 0) << g.out;
    std::vector<Truth> truth = read_truth(read_file(dir.file("truth.txt")));
    ASSERT_FALSE(truth.empty());

    // The survey as an import sees it: positions along the line.
    const double d = std::stod(s.spacing);
    std::vector<TraceGeometry> traces;
    for (const Truth& t : truth)
        traces.push_back({t.ssn, t.channel, t.shot * d, t.receiver * d, {}, {}, {}});
    auto [sort_cards, se] = cards_for(traces);
    ASSERT_FALSE(sort_cards.empty());
    EXPECT_EQ(se, "");

    // Each run in a folder of its own with the same names, so that the
    // history names in the headers agree.
    TempDir other;
    std::filesystem::copy_file(dir.file("raw.dat"), other.file("raw.dat"));
    RunResult theirs =
        tremo(other, "*SORT\n" + read_file(dir.file("synth.cards")) + "*OUTF out.dat\n");
    ASSERT_EQ(theirs.status, 0) << theirs.out;
    RunResult mine = tremo(dir, "*SORT\n" + sort_cards + "*OUTF out.dat\n");
    ASSERT_EQ(mine.status, 0) << sort_cards << mine.out;

    std::map<std::pair<int, int>, Truth> by_trace;
    std::set<std::pair<int, int>> live;
    for (const Truth& t : truth) {
        by_trace[{t.ssn, t.channel}] = t;
        if (!t.dead) live.insert({t.ssn, t.channel});
    }
    auto out = read_traces(dir.file("out.dat"));
    std::set<std::pair<int, int>> got;
    for (const auto& t : out) {
        const auto& h = t.header;
        std::pair<int, int> key{word(h, seis::kSourceSequence), word(h, seis::kChannel)};
        ASSERT_TRUE(by_trace.count(key));
        got.insert(key);
        const Truth& want = by_trace.at(key);
        SCOPED_TRACE("SSN " + std::to_string(key.first) + " channel " + std::to_string(key.second));
        EXPECT_EQ(word(h, seis::kCdp), want.cdp);
        EXPECT_EQ(word(h, seis::kOffset), want.w19);
        EXPECT_EQ(word(h, seis::kHorizontalMultiplier), want.w35);
        EXPECT_EQ(word(h, seis::kReceiverStation), want.receiver);
        EXPECT_EQ(word(h, seis::kShotStation), want.shot);
    }
    EXPECT_EQ(got, live);

    // Sorted with synth's cards, the same traces come out in the same order
    // with the same headers and samples.
    auto ref = read_traces(other.file("out.dat"));
    ASSERT_EQ(out.size(), ref.size());
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].header, ref[i].header) << "trace " << i;
        EXPECT_EQ(out[i].samples, ref[i].samples) << "trace " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Surveys, SynthSort,
    ::testing::Values(SynthSurvey{"end_spread_rolling",
                                  {"--shots", "12", "--channels", "24", "--dead", "3:5"},
                                  "25"},
                      SynthSurvey{"split_spread_shot_step_2",
                                  {"--shots", "10", "--channels", "12", "--spread", "split",
                                   "--gap", "2", "--shot-step", "2", "--shot-cards", "sn"},
                                  "12.5"},
                      SynthSurvey{"end_back_spread_moving_down",
                                  {"--shots", "8", "--channels", "16", "--spread", "end-back",
                                   "--first-shot-station", "300", "--shot-step", "-1"},
                                  "10"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Twelve receivers fixed at stations 1 to 12 (10 apart), shots at stations
// 0, 4, 7 and 13; surface elevation z(st) = 100 + st^2 / 4 and sources 2
// below it.  Under *SURF with one layer of 1000 per second and datum 40, the
// datum static of an elevation e is 40 - e ms.  Channel 5 of SSN 2 is not in
// the input (its card omits it).
TEST(FixedSpreadSort, CardsGiveStationsCdpOffsetAndDatumStatics) {
    TempDir dir;
    const std::map<int, int> shot_station = {{1, 0}, {2, 4}, {3, 7}, {4, 13}};
    auto z = [](int st) { return 100.0 + st * st / 4.0; };
    std::vector<TraceGeometry> traces;
    std::vector<int> ssns;
    for (const auto& [ssn, s] : shot_station) {
        ssns.push_back(ssn);
        for (int c = 1; c <= 12; ++c)
            if (ssn != 2 || c != 5) traces.push_back({ssn, c, 10.0 * s, 10.0 * c, z(s), z(c), 2.0});
    }
    auto raw = raw_records(ssns, 12, 20, 2000, [](int r, int c, int i) {
        return static_cast<int16_t>(r * 100 + c + i);
    });
    raw.erase(raw.begin() + 12 + 4);
    write_traces(dir.file("raw.dat"), raw);
    auto [sort_cards, se] = cards_for(traces);
    ASSERT_FALSE(se.empty());
    // One pattern per shot position, in SSN order; SSN 2 omits channel 5.
    EXPECT_NE(sort_cards.find("\nSN 2 4 2 0 0 1 5 5\n"), std::string::npos) << sort_cards;
    RunResult r = tremo(
        dir, "*SORT\n" + sort_cards + "*SURF 40.0\nALVF 200.0 1000 0.0\n" + se + "*OUTF out.dat\n");
    ASSERT_EQ(r.status, 0) << sort_cards << se << r.out;

    auto out = read_traces(dir.file("out.dat"));
    std::set<std::pair<int, int>> got;
    int previous_cdp = -32768;
    for (const auto& t : out) {
        const auto& h = t.header;
        const int ssn = word(h, seis::kSourceSequence), c = word(h, seis::kChannel);
        ASSERT_TRUE(shot_station.count(ssn));
        EXPECT_FALSE(ssn == 2 && c == 5);
        got.insert({ssn, c});
        const int s = shot_station.at(ssn);
        SCOPED_TRACE("SSN " + std::to_string(ssn) + " channel " + std::to_string(c));
        EXPECT_EQ(word(h, seis::kReceiverStation), c);
        EXPECT_EQ(word(h, seis::kShotStation), s);
        EXPECT_EQ(word(h, seis::kCdp), s + c);
        EXPECT_EQ(word(h, seis::kOffset), std::abs(s - c) * 10);
        EXPECT_EQ(word(h, seis::kHorizontalMultiplier), 1);
        EXPECT_GE(word(h, seis::kCdp), previous_cdp);
        previous_cdp = word(h, seis::kCdp);
        EXPECT_EQ(word(h, seis::kReceiverElevation), static_cast<int>(z(c)));
        EXPECT_EQ(word(h, seis::kSourceElevation), static_cast<int>(z(s) - 2));
        EXPECT_EQ(word(h, seis::kReceiverDatumStatic), std::lround(40 - z(c)));
        EXPECT_EQ(word(h, seis::kSourceDatumStatic), std::lround(40 - (z(s) - 2)));
        // The samples are the input trace's.
        EXPECT_EQ(t.samples[3], ssn * 100 + c + 3);
    }
    EXPECT_EQ(got.size(), 47u);
}

}  // namespace
