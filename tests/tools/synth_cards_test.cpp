// The cards synth writes, read back the way the geometry reads them: the
// stations, CDPs and offsets they describe must be those of the truth table,
// and the truth table must match the trace headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "common/convert.h"
#include "tests/support/synth_files.h"

namespace seis::testing {
namespace {

// Pads each bracket with blanks before splitting, so "<101 110 1>" and "< 101 110 1 >" give the
// same five words. parse_cards counts on this, as it looks for the brackets of an SNSN card at
// fixed word positions.
std::vector<std::string> words_of(std::string line) {
    // Range brackets stand as words of their own, written with or without blanks.
    std::string spaced;
    for (char c : line) {
        if (c == '<' || c == '>') {
            spaced += ' ';
            spaced += c;
            spaced += ' ';
        } else {
            spaced += c;
        }
    }
    std::istringstream in(spaced);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    return w;
}

// One shot as its card describes it. The defaults stand for trailing fields the card leaves out.
// The order of the first two members matters, because parse_cards fills them by position.
struct Shot {
    int ssn, station, pattern = 1, rn = 1;
    std::string ioff = "0", poff = "0";
};

struct Deck {
    std::string spacing;
    int channels = 0, unit = 0;
    int shot_ptrn = 0;
    // Indexed by channel - 1. These stations hold for a shot standing at shot_ptrn and have to be
    // moved along with the real shot.
    std::vector<int> rece;  // per channel
    std::vector<Shot> shots;
};

// Expects the cards in the fixed order PTRN, PN, SHOT, then one or more SN or SNSN cards. The
// checks are EXPECT because ASSERT can't be used in a function that returns a value. A deck that
// is too short comes back with zero channels and no shots, which the caller's own ASSERTs then
// catch.
Deck parse_cards(const std::string& text) {
    Deck deck;
    std::istringstream in(text);
    std::vector<std::vector<std::string>> cards;
    for (std::string line; std::getline(in, line);) {
        EXPECT_LE(line.size(), 254u);
        auto w = words_of(line);
        EXPECT_LE(w.size(), 60u);
        // Only a '!' in the first column marks a comment. Testing for words first keeps line[0]
        // from being read on an empty line.
        if (!w.empty() && line[0] != '!') cards.push_back(w);
    }
    EXPECT_GE(cards.size(), 4u);
    if (cards.size() < 4) return deck;
    const auto& ptrn = cards[0];
    EXPECT_EQ(ptrn[0], "PTRN");
    EXPECT_EQ(ptrn.size(), 4u);
    deck.spacing = ptrn[1];
    deck.channels = std::atoi(ptrn[2].c_str());
    deck.unit = std::atoi(ptrn[3].c_str());
    const auto& pn = cards[1];
    EXPECT_EQ(pn[0], "PN");
    EXPECT_EQ(pn[1], "1");
    EXPECT_EQ((pn.size() - 3) % 3, 0u);
    deck.shot_ptrn = std::atoi(pn[2].c_str());
    // Each triple is first station, count and increment: "101 3 1" gives 101, 102, 103 for the
    // next three channels.
    for (size_t j = 3; j + 2 < pn.size(); j += 3) {
        int s = std::atoi(pn[j].c_str()), n = std::atoi(pn[j + 1].c_str()),
            d = std::atoi(pn[j + 2].c_str());
        for (int i = 0; i < n; ++i, s += d) deck.rece.push_back(s);
    }
    EXPECT_EQ(static_cast<int>(deck.rece.size()), deck.channels);
    EXPECT_EQ(cards[2], std::vector<std::string>{"SHOT"});
    for (size_t c = 3; c < cards.size(); ++c) {
        const auto& w = cards[c];
        // Pattern, in-line offset, perpendicular offset and rn follow from here in that order,
        // each of them optional. They start at word 3 on an SN card and at word 11 on an SNSN
        // card, after the two bracketed ranges.
        size_t k = 0;  // field of the pattern number
        std::vector<Shot> list;
        if (w[0] == "SN") {
            list.push_back({std::atoi(w[1].c_str()), std::atoi(w[2].c_str())});
            k = 3;
        } else {
            EXPECT_EQ(w[0], "SNSN");
            EXPECT_TRUE(w.size() > 10 && w[1] == "<" && w[5] == ">" && w[6] == "<" && w[10] == ">");
            int a = std::atoi(w[2].c_str()), b = std::atoi(w[3].c_str()),
                inc = std::atoi(w[4].c_str());
            int s = std::atoi(w[7].c_str()), s_last = std::atoi(w[8].c_str()),
                s_inc = std::atoi(w[9].c_str());
            EXPECT_LT(a, b);
            EXPECT_GT(inc, 0);
            // The station range must have as many steps as the SSN range: SSNs 1 to 4 by 1 with
            // stations from 50 by 2 must end at 50 + 3 / 1 * 2 = 56.
            EXPECT_EQ(s_last, s + (b - a) / inc * s_inc);
            for (int ssn = a; ssn <= b; ssn += inc, s += s_inc) list.push_back({ssn, s});
            k = 11;
        }
        // The trailing fields of an SNSN card hold for each shot of its range.
        for (auto& sh : list) {
            if (w.size() > k) sh.pattern = std::atoi(w[k].c_str());
            if (w.size() > k + 1) sh.ioff = w[k + 1];
            if (w.size() > k + 2) sh.poff = w[k + 2];
            if (w.size() > k + 3) sh.rn = std::atoi(w[k + 3].c_str());
            EXPECT_EQ(sh.pattern, 1);
            // SSNs must rise strictly, also from one card to the next, so that looking up a shot
            // by its SSN can find only one.
            if (!deck.shots.empty()) {
                EXPECT_GT(sh.ssn, deck.shots.back().ssn);
            }
            deck.shots.push_back(sh);
        }
    }
    return deck;
}

struct CardCase {
    const char* name;
    std::vector<std::string> args;
    int multiplier;  // by hand from the decimal fields
    int shots, channels;
    // Must agree with any --first-ssn in args, because the test derives the SSN of its dead trace
    // from this value.
    int first_ssn = 1;
};

TEST(SynthCards, DescribeTheTruthAndTheHeaders) {
    const std::vector<CardCase> cases = {
        {"end-on, SNSN",
         {"--spacing", "25", "--first-shot-station", "50", "--shot-step", "2"},
         1,
         4,
         6},
        // 12.5 needs 2, 0.25 needs 4: common multiplier 4.
        {"end-back, SN cards, decimal distances",
         {"--spread", "end-back", "--gap", "2", "--shot-cards", "sn", "--spacing", "12.5",
          "--inline-offset", "0.25", "--first-ssn", "101"},
         4,
         3,
         5,
         101},
        // 33.3 needs 10; repeat shots 1, 1, 2, 2, 3 (the last one on an SN card).
        {"split, repeat shots, perpendicular offset",
         {"--spread", "split", "--spacing", "33.3", "--cross-offset", "30", "--shots-per-rn", "2",
          "--unit", "feet"},
         10,
         5,
         7},
        {"shots stepping down", {"--shot-step", "-1", "--first-shot-station", "300"}, 1, 3, 4},
    };
    std::string d = fresh_dir("cards");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto args = c.args;
        // The dead trace is channel 1 of the second shot, so each case needs at least two shots.
        // With first SSN 101 the option reads "102:1".
        args.insert(args.end(), {"--out", d + "c.dat", "--cards", d + "c.cards", "--truth",
                                 d + "c.truth", "--shots", std::to_string(c.shots), "--channels",
                                 std::to_string(c.channels), "--samples", "20",
                                 "--events=", "--dead", std::to_string(c.first_ssn + 1) + ":1"});
        auto r = synth(args);
        ASSERT_EQ(r.status, 0) << r.output;
        Deck deck = parse_cards(slurp(d + "c.cards"));
        auto truth = read_truth(d + "c.truth");
        auto traces = read_traces(d + "c.dat");
        // These sizes are settled before the loop, which uses one index for both the truth rows
        // and the traces and looks up receivers by channel.
        ASSERT_EQ(deck.channels, c.channels);
        ASSERT_EQ(static_cast<int>(deck.shots.size()), c.shots);
        ASSERT_EQ(truth.size(), static_cast<size_t>(c.shots * c.channels));
        ASSERT_EQ(traces.size(), truth.size());
        bool feet = std::find(c.args.begin(), c.args.end(), "feet") != c.args.end();
        EXPECT_EQ(deck.unit, feet ? 0 : 1);

        double spacing = std::strtod(deck.spacing.c_str(), nullptr);
        int dead_seen = 0;
        for (size_t k = 0; k < truth.size(); ++k) {
            const TruthRow& t = truth[k];
            const Header& h = traces[k].h;
            // The truth table against the headers of the same trace.
            EXPECT_EQ(t.ssn, word(h, kSourceSequence));
            EXPECT_EQ(t.ffid, word(h, kFieldFile));
            EXPECT_EQ(t.channel, word(h, kChannel));
            EXPECT_EQ(t.dead, word(h, kTraceId) == kDeadTrace ? 1 : 0);
            dead_seen += t.dead;

            // The geometry the cards describe for this SSN and channel.
            const Shot* shot = nullptr;
            for (const auto& s : deck.shots)
                if (s.ssn == t.ssn) shot = &s;
            ASSERT_NE(shot, nullptr) << "SSN " << t.ssn << " on no card";
            // The pattern is shifted by the distance between the real shot and the pattern's shot.
            // With the pattern shot at 100 and a receiver at 101, a shot at 52 has that receiver
            // at 53.
            int rece =
                shot->station + deck.rece[static_cast<size_t>(t.channel - 1)] - deck.shot_ptrn;
            EXPECT_EQ(t.shot, shot->station);
            EXPECT_EQ(t.receiver, rece);
            // A CDP number is the sum of both stations, not their mean, so it stays whole: 52 and
            // 53 give 105.
            EXPECT_EQ(t.cdp, rece + shot->station);
            EXPECT_EQ(t.rn, shot->rn);
            EXPECT_EQ(t.w35, c.multiplier);
            double ioff = std::strtod(shot->ioff.c_str(), nullptr);
            double poff = std::strtod(shot->poff.c_str(), nullptr);
            // Signed, shot minus receiver, so the in-line offset can lengthen or shorten the
            // distance. With spacing 12.5 and offset 0.25, a receiver two stations above the shot
            // gives -25 + 0.25 = -24.75; times the multiplier 4 that is -99, and 99 once the sign
            // is dropped.
            double dx = (shot->station - rece) * spacing + ioff;
            EXPECT_NEAR(t.offset, std::sqrt(dx * dx + poff * poff), 1e-4);
            // Stored as a whole number of 1 / multiplier, truncated.
            float fx = static_cast<float>(shot->station - rece) *
                           (static_cast<float>(spacing) * static_cast<float>(c.multiplier)) +
                       static_cast<float>(ioff) * static_cast<float>(c.multiplier);
            fx = std::fabs(fx);
            float fp = static_cast<float>(poff) * static_cast<float>(c.multiplier);
            // The root is taken only when there is a perpendicular offset. Squaring and rooting in
            // float could otherwise land just below a whole number, and truncation would then lose
            // one. At one station in the split case: sqrt(333^2 + 300^2) = 448.2, stored as 448.
            if (fp != 0) fx = std::sqrt(fx * fx + fp * fp);
            EXPECT_EQ(t.w19, trunc32(fx));
        }
        EXPECT_EQ(dead_seen, 1);
    }
}

TEST(SynthCards, ElevationAndVelocityCards) {
    std::string d = fresh_dir("se");
    // One shot at station 100, receivers 101 to 104: stations 100 to 104,
    // elevations 10 at station 100 rising by 1 per station.
    auto r = synth({"--out", d + "s.dat", "--se-cards", d + "buried.se", "--velf-cards",
                    d + "v.velf", "--shots", "1", "--channels", "4", "--samples", "1500",
                    "--elevation", "100:10,110:20", "--source-depth", "1.5", "--velocity",
                    "0:1500,1000:2500,2900:4000"});
    ASSERT_EQ(r.status, 0) << r.output;
    // With a source depth the card carries two values, elevation minus depth and then elevation:
    // at station 103, 13 - 1.5 = 11.50 and 13.00.
    EXPECT_EQ(slurp(d + "buried.se"),
              "SE 100 8.50 10.00\nSE 101 9.50 11.00\nSE 102 10.50 12.00\n"
              "SE 103 11.50 13.00\nSE 104 12.50 14.00\n");
    // CDPs 100 + 101 up to 100 + 104: the card stands at 201.
    EXPECT_EQ(slurp(d + "v.velf"), "VELF 201 0 1500 1000 2500 2900 4000\n");

    // A single elevation holds for all stations, and its leading minus must not be taken for an
    // option. With gap 0 each receiver stands at its shot, yet each station gets just one card,
    // with no second value as no depth is given.
    r = synth({"--out", d + "s.dat", "--se-cards", d + "flat.se", "--shots", "2", "--channels", "1",
               "--gap", "0", "--elevation", "-0.5"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(slurp(d + "flat.se"), "SE 100 -0.50\nSE 101 -0.50\n");
}

}  // namespace
}  // namespace seis::testing
