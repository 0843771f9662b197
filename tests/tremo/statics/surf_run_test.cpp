// *SURF through the real program: the station table in the listing, the
// header words of each trace, *STAT 1 applying them, and the card errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/tremo_run.h"

namespace {

using seis::word;
using V = std::vector<int>;

// Sample i holds i + 1, so the 80 samples of a trace run from 1 to 80 with no zero among them;
// record and channel are ignored, and all traces have the same samples.
int16_t ramp(int, int, int i) {
    return static_cast<int16_t>(i + 1);
}

// The tests call input() first to write in.dat, then run_cards(), and only then look at the
// listing and the output traces of that run.
class SurfRun : public testsupport::TremoRun {
  protected:
    // The cards between input and output.
    testsupport::RunResult run_cards(const std::string& cards) {
        // The base method has the same name, so the call must be qualified; a plain call would
        // enter this method again without end.
        return TremoRun::run_cards(cards + "*OUTF out.dat\n");
    }
    // Six traces with these receiver and shot stations; words 23 and 50 preset to 77.
    void input(const V& rece, const V& shot) {
        // Records 1 and 2 with three channels each give the six traces. Trace i takes entry i of
        // both lists, so neither may be shorter than six.
        auto t = testsupport::raw_records({1, 2}, 3, 80, 1000, ramp);
        for (size_t i = 0; i < t.size(); ++i) {
            word(t[i].header, seis::kReceiverStation) = static_cast<int16_t>(rece[i]);
            word(t[i].header, seis::kShotStation) = static_cast<int16_t>(shot[i]);
            // No source elevation or static expected in these tests is 77, so a word that still
            // holds 77 after the run was left alone.
            word(t[i].header, seis::kSourceElevation) = 77;
            word(t[i].header, seis::kSourceDatumStatic) = 77;
        }
        testsupport::write_traces(dir.file("in.dat"), t);
    }
};

// Static of elevation x to datum 50 through surface 100, bottoms 90 and 50,
// interval velocities 1000 and 1714, in ms.
int two_layer_static(double x) {
    // The 1714 follows from the average velocity 1500 down to 50: 50/1500 s in all less 10/1000 s
    // in the top layer leaves 0.02333 s for 40 units, cut to 1714. For x = 100 the static is
    // -40/1714 - 10/1000 = -0.0333 s, so -33 ms; for x = 60 only the lower layer counts, -10/1714
    // s, so -6 ms. Both branches agree at x = 90.
    const double t = x >= 90.0 ? (50.0 - 90.0) / 1714.0 + (90.0 - x) / 1000.0 : (50.0 - x) / 1714.0;
    return static_cast<int>(std::lround(t * 1000.0));
}

std::string table_line(int station, double datum, double se, int ss, double re, int rs) {
    char b[200];
    // Widths and blanks must match the listing exactly, because the result is searched for as
    // plain text. The closing newline lets several lines be joined into one block.
    std::snprintf(b, sizeof b, "    %7d |%7.2lf| %7.2lf  %7d    | %7.2lf  %7d\n", station, datum,
                  se, ss, re, rs);
    return b;
}

TEST_F(SurfRun, SingleModelStationTableAndHeaderWords) {
    // Receiver 16 lies past the last station and shot 9 before the first. The two ends differ: 16
    // takes the values of station 14, while 9 gets none.
    input({10, 11, 12, 13, 14, 16}, {10, 10, 11, 14, 14, 9});
    ASSERT_EQ(
        run_cards(
            "*SURF 50.0\nALVF 100.0 1000 90.0 1500 50.0\n! stations\nSE 10 100.0\nSE 14 60.0 90.0\n"
            "*STAT 1\n")
            .status,
        0)
        << last.out;
    // One search spans the echoed cards and the report, so the two must follow each other with
    // nothing in between.
    const std::string l = list();
    EXPECT_NE(
        l.find(
            "*SURF 50.0\nALVF 100.0 1000 90.0 1500 50.0\n! stations\nSE 10 100.0\nSE 14 60.0 90.0\n"
            "  Datum Static-Correction Calculation:\n    Datum =   50.00\n    Layer-Velocity "
            "Model:\n"
            "       Interval velocity    Elevation    Average velocity\n"
            "                                         (from surface)\n"
            "      -------------------     100.00\n\n"
            "           1000\n\n      -------------------      90.00             1000\n\n"
            "           1714\n\n      -------------------      50.00             1500\n\n"
            "    Static Correction Table:\n"),
        std::string::npos)
        << l;
    // Stations 11 to 14 step linearly from station 10 to the card of 14.
    const std::vector<double> se = {100, 90, 80, 70, 60}, re = {100, 97.5, 95, 92.5, 90};
    std::string table;
    // SE 10 has one elevation that serves source and receiver; SE 14 has 60 for the source and 90
    // for the receiver. Over four stations that is 10 and 2.5 per station, so station 11 has 90
    // and 97.5, with statics of -23 and -31 ms.
    for (int k = 0; k < 5; ++k)
        table += table_line(
            10 + k, 50.0, se[static_cast<size_t>(k)], two_layer_static(se[static_cast<size_t>(k)]),
            re[static_cast<size_t>(k)], two_layer_static(re[static_cast<size_t>(k)]));
    EXPECT_NE(l.find(table), std::string::npos) << l << table;
    // A literal value anchors the helper, since the same formula supplies the expected statics of
    // both the table and the headers.
    EXPECT_EQ(two_layer_static(100.0), -33);

    const auto out = output();
    ASSERT_EQ(out.size(), 6u);
    // These are the stations whose values each trace should carry, after the rule for the ends; -1
    // marks the shot that has none.
    const V rece = {10, 11, 12, 13, 14, 14}, shot = {10, 10, 11, 14, 14, -1};
    for (size_t i = 0; i < out.size(); ++i) {
        const auto& h = out[i].header;
        const size_t r = static_cast<size_t>(rece[i] - 10);
        // The header word is a whole number, so 97.5 becomes 97, yet the static is still worked
        // out from the full 97.5.
        EXPECT_EQ(word(h, seis::kReceiverElevation), static_cast<int>(re[r])) << i;
        EXPECT_EQ(word(h, seis::kReceiverDatumStatic), two_layer_static(re[r])) << i;
        EXPECT_EQ(word(h, seis::kDatumElevation), 50) << i;
        // The preset static counts in the sum even where *SURF wrote nothing: the last trace gets
        // 77 - 23 = 54, the first -33 - 33 = -66.
        int source = 77;
        if (shot[i] >= 0) {
            const size_t c = static_cast<size_t>(shot[i] - 10);
            EXPECT_EQ(word(h, seis::kSourceElevation), static_cast<int>(se[c])) << i;
            source = two_layer_static(se[c]);
        } else {
            EXPECT_EQ(word(h, seis::kSourceElevation), 77)
                << i;  // before the first station: untouched
        }
        EXPECT_EQ(word(h, seis::kSourceDatumStatic), source) << i;
        // *STAT 1 at 1 sample per ms.
        EXPECT_EQ(word(h, seis::kAppliedStatic), source + two_layer_static(re[r])) << i;
    }
}

TEST_F(SurfRun, InterpolatedDatumAndStationModels) {
    // The elevation is 100 everywhere, so differences between stations come from the datum and the
    // velocity alone. Station 20 lies past the last datum station, 11, and keeps its 60.
    input({1, 6, 11, 20, 3, 6}, {1, 1, 1, 1, 11, 20});
    ASSERT_EQ(run_cards("*SURF 1 50.0 11 60.0\nALVF 1 100.0 1000 90.0\nALVF 21 100.0 2000 90.0\n"
                        "SE 1 100.0\nSE 21 100.0\n")
                  .status,
              0)
        << last.out;
    const std::string l = list();
    EXPECT_NE(l.find("  Datum Static-Correction Calculation:\n Assigned Station | Datum\n"
                     "                 1|    50.00\n                11|    60.00\n"
                     "    Layer-Velocity Model:\n Station #| Interval Vel./Elev.(Average Vel.)\n"
                     "     1      |  1000 / 90.00 (1000)\n    21      |  2000 / 90.00 (2000)\n"),
              std::string::npos)
        << l;
    // Station 6: datum 55, velocity 1000 + trunc(50 * 5) = 1250: -(100 - 90)/1250 - I(90 - 55) with
    // no gradient: -35/1250 s in all -45/1250 s = -36 ms.
    EXPECT_NE(l.find(table_line(6, 55.0, 100.0, -36, 100.0, -36)), std::string::npos) << l;
    // The last trace has datum 55 at receiver 6 and 60 at shot 20; the mean 57.5 is stored as 57.
    const auto out = output();
    const V datum = {50, 52, 55, 55, 56, 57};  // trunc of the mean of the two stations' datums
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(word(out[i].header, seis::kDatumElevation), datum[i]) << i;
}

TEST_F(SurfRun, CardErrors) {
    // The traces are valid and use station 1 throughout, so that the cards are the only reason for
    // a run to fail.
    input({1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1});
    // The field line is the card expected to be echoed with the message, which need not be the
    // last card of the deck.
    struct Case {
        const char *cards, *line, *message;
    };
    // The echoed card shows where a fault is noticed: a missing SE at the next * card, here *OUTF,
    // but a missing ALVF on *SURF itself. An average of 30000 down to 80 means 20/30000 s in all,
    // less than the 10/1000 s already spent in the top layer, so the second interval velocity
    // comes out negative. That fault has one text for an ALVF without station and another for one
    // with a station.
    const std::vector<Case> cases = {
        {"*SURF\n", "*SURF", "*SURF: Need more parameters !\n"},
        {"*SURF 1 50 2\n", "*SURF 1 50 2",
         "*SURF: Need more parameters for Datum Interpolation!\n"},
        {"*SURF 1 50 2 60 3\n", "*SURF 1 50 2 60 3", "*SURF: Missing Field# 6 !\n"},
        {"*SURF 2 50 2 60 3 70\n", "*SURF 2 50 2 60 3 70",
         "*SURF| Datum Station MUST increase !\n"},
        {"*SURF 50\nSE 1 100\n", "*SURF 50", "No average velocity for *Surf"},
        {"*SURF 50\nALVF 100 1000 90\nALVF 100 1000 90\nSE 1 100\n", "ALVF 100 1000 90",
         "ALVF: STA# (Field# 1) must increase"},
        {"*SURF 50\nALVF 100 1000\nSE 1 100\n", "ALVF 100 1000", "ALVF: Need more parameter"},
        {"*SURF 50\nALVF 100 1000 90 1500 95\nSE 1 100\n", "ALVF 100 1000 90 1500 95",
         "ALVF: Elevation must be decreasing"},
        {"*SURF 50\nALVF 100 1000 90 30000 80\nSE 1 100\n", "ALVF 100 1000 90 30000 80",
         "Calculated interval velocity is negative"},
        {"*SURF 50\nALVF 1 100 1000 90\nALVF 2 100 1000 90 1200\nSE 1 100\n",
         "ALVF 2 100 1000 90 1200", "ALVF: Missing Field# 6 !\n"},
        {"*SURF 50\nALVF 1 100 1000 90\nALVF 2 100 1000 110\nSE 1 100\n", "ALVF 2 100 1000 110",
         "ALVF (1): Field # 4 Elevation > Surface elevation"},
        {"*SURF 50\nALVF 1 100 1000 90\nALVF 2 100 1000 90 1200 95\nSE 1 100\n",
         "ALVF 2 100 1000 90 1200 95", "ALVF (1): Field # 6: Elevation must decrease"},
        {"*SURF 50\nALVF 1 100 -1000 90\nALVF 2 100 1000 90\nSE 1 100\n", "ALVF 1 100 -1000 90",
         "ALVF (0): Field # 3: Negative velocity"},
        {"*SURF 50\nALVF 1 100 1000 90 30000 80\nALVF 2 100 1000 90\nSE 1 100\n",
         "ALVF 1 100 1000 90 30000 80", "ALVF card # 1: field # 5 .. Negative Interval Velocity\n"},
        {"*SURF 50\nALVF 100 1000 90\n", "*OUTF out.dat", "Missing SE-card for *SURF-operation"},
        {"*SURF 50\nALVF 100 1000 90\nSE 1 100\nVELF 1 2\n", "VELF 1 2",
         "Invalid data card for *Surf-operation"},
        {"*SURF 50\nALVF 100 1000 90\nSE 1\n", "SE 1", "SE: Need more parameter"},
        {"*SURF 50\nALVF 100 1000 90\nSE 1 2 3 4\n", "SE 1 2 3 4", "SE: Too many parameters"},
        {"*SURF 50\nALVF 100 1000 90\nSE 10 100\nSE 10 100\n", "SE 10 100",
         "Station # must be successively increasing"},
    };
    for (const auto& c : cases) expect_card_error(c.cards, c.line, c.message);
}

}  // namespace
