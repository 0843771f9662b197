// *RESE and *EDWA through the tremo program: card checks and listing, and a
// hand-made CDP data set whose residual shifts are known.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/tremo_run.h"

namespace {

using testsupport::TraceData;
using Samples = std::vector<int16_t>;
using seis::word;

// 250 samples at 2 ms: a 500 ms record.
constexpr int kSamples = 250;
// Eight gathers in two groups: 101 to 106 lie where kGates gives the gates a length, while 107 and
// 108 lie where it gives none. Both groups are needed, since the tests expect measured shifts in
// the first and untouched samples in the second.
constexpr int kFirstCdp = 101;
constexpr int kLastCdp = 108;
// The two event centres must agree with the gate times in kGates: 80 samples * 2 ms = 160 ms and
// 170 * 2 ms = 340 ms. An 80 ms gate reaches 20 samples to either side of its centre, enough for
// an event that is up to 4 samples off.
constexpr int kEventA = 80;     // samples: 160 ms
constexpr int kEventB = 170;    // samples: 340 ms
constexpr int16_t kMarker = 7;  // word# 52 of every input trace

// Gaussian events at kEventA + da and kEventB + db with amplitudes a and b.
Samples events(int da, int db, double a = 1000.0, double b = -800.0) {
    Samples s;
    for (int i = 0; i < kSamples; ++i) {
        const double x = (i - kEventA - da) / 3.0, y = (i - kEventB - db) / 3.0;
        // Rounding makes an event exactly zero from 9 samples off its centre: 1000 * exp(-9) =
        // 0.12 gives 0. The two events therefore never overlap, and a trace shifted with zeros
        // filling in equals events() called with other delays. This is what lets the tests compare
        // samples for equality instead of using a tolerance.
        s.push_back(static_cast<int16_t>(std::lround(a * std::exp(-x * x) + b * std::exp(-y * y))));
    }
    return s;
}

// The traces of every CDP, in order.  Regular traces (offsets 100 to 500)
// carry both events delayed by one shift of a symmetric set, so that every
// stack, and every pilot, holds the events centred where they belong.  Probe
// traces (offset 1000) stay out of the stack (maximum offset 600) and are
// only measured.
enum class Kind { REGULAR, BOTH_GATES, ONE_GATE, REVERSED, DEAD };
struct Slot {
    Kind kind;
    int k;  // regular: index into the shift set
};
// The position in this table is the trace's place in its gather: trace number = index + 1, which
// out_slot() turns back into an index. The probes stand between the regular traces, so a result
// attached to the wrong trace shows up as a wrong shift.
const Slot kSlots[] = {{Kind::REGULAR, 0}, {Kind::REGULAR, 1},  {Kind::BOTH_GATES, 0},
                       {Kind::REGULAR, 2}, {Kind::ONE_GATE, 0}, {Kind::REGULAR, 3},
                       {Kind::DEAD, 0},    {Kind::REVERSED, 0}, {Kind::REGULAR, 4}};
// The shifts add up to 0, which keeps the stack centred. The largest, 4 samples or 8 ms, stays
// inside the 10 ms static limit on the cards; a larger one could not be recovered in full.
const int kShiftSet[] = {-4, -1, 0, 1, 4};

// Rotates the set with the CDP, so a gather holds all five shifts once but in another order than
// its neighbour. For CDP 101 the start index is 101 % 5 = 1, and k = 0 to 4 give -1, 0, 1, 4, -4.
// The modulus must equal the size of kShiftSet.
int regular_shift(int cdp, int k) {
    return kShiftSet[(k + cdp) % 5];
}

// Builds the input samples of one slot. The tests call it again to get the expected samples of a
// trace that must come out unchanged, so it has to depend on nothing but its arguments.
Samples slot_samples(int cdp, const Slot& s) {
    switch (s.kind) {
        case Kind::REGULAR: {
            const int d = regular_shift(cdp, s.k);
            return events(d, d);
        }
        case Kind::BOTH_GATES:
            return events(3, 4);  // gates say -3 and -4
        case Kind::ONE_GATE:
            return events(2, 0, 1000.0, 0.0);  // nothing in gate B
        // With both events turned over, the correlation with the pilot is negative where the
        // events line up, so neither gate reaches the threshold of 0.5.
        case Kind::REVERSED:
            return events(0, 0, -1000.0, 800.0);
        // The events are good but 2 samples late. If the program measured this trace in spite of
        // its dead flag, it would get a shift of -2 and an extra entry in the listing, and the
        // test would fail.
        case Kind::DEAD:
            return events(2, 2);
    }
    return {};
}

// Makes 8 gathers of 9 traces, 72 in all, in CDP and then trace order. The tests call it again for
// the expected count and the original samples, so it must return the same data every time.
std::vector<TraceData> cdp_gathers() {
    std::vector<TraceData> out;
    const int n = static_cast<int>(std::size(kSlots));
    for (int c = kFirstCdp; c <= kLastCdp; ++c)
        for (int t = 0; t < n; ++t) {
            const Slot& s = kSlots[t];
            TraceData d;
            word(d.header, seis::kRecordIndexCode) = seis::kCdpGatherData;
            word(d.header, seis::kCdp) = static_cast<int16_t>(c);
            word(d.header, seis::kTraceNumber) = static_cast<int16_t>(t + 1);
            word(d.header, seis::kTraceId) =
                static_cast<int16_t>(s.kind == Kind::DEAD ? seis::kDeadTrace : seis::kLiveTrace);
            // Regular traces get offsets 100, 200, 300, 400 and 500 from k = 0 to 4. The probes,
            // the dead trace included, get 1000. The cards set the maximum offset to 600, and a
            // higher limit there would let the probes into the stack and spoil its symmetry.
            word(d.header, seis::kOffset) =
                static_cast<int16_t>(s.kind == Kind::REGULAR ? 100 * (s.k + 1) : 1000);
            word(d.header, seis::kHorizontalMultiplier) = 1;
            // A value other than 0, and one that is not an expected shift, tells a word that was
            // written as 0 from a word that was left alone. *RESE must replace it on every trace,
            // *EDWA must keep it.
            word(d.header, seis::kAppliedStatic) = kMarker;
            word(d.header, seis::kEndOfRecord) = t == n - 1 ? 1 : 0;
            word(d.header, seis::kSampleCount) = kSamples;
            word(d.header, seis::kSampleInterval) = 2000;
            d.samples = slot_samples(c, s);
            out.push_back(d);
        }
    return out;
}

// Gates at 160 ms and 340 ms, 80 ms long, from CDP 101 to 106; from CDP 107
// on both gates have no length, so their pilots are skipped.
const std::string kGates = "GATE 101 160 80 340 80\nGATE 106 160 80 340 80\nGATE 107 160 0 340 0\n";
// Must stay one below the first GATE card of zero length in kGates. The loops over measured CDPs
// and the expected counts of failed or removed traces are derived from it.
constexpr int kLastMeasured = 106;

// Gives every test the same input data set. The two helpers identify an output trace by its header
// words and not by its position, so they still work when *EDWA has dropped traces before it.
class ReseRun : public testsupport::TremoRun {
  protected:
    void SetUp() override { input(cdp_gathers()); }
    int out_cdp(const TraceData& t) const { return word(t.header, seis::kCdp); }
    int out_slot(const TraceData& t) const { return word(t.header, seis::kTraceNumber) - 1; }
};

// Compares each output trace with what its slot calls for: a shift opposite to the delay put in,
// stored in word# 52, and events back at their places. The same shifts are then looked up in the
// listing, which is built here from the slot table.
TEST_F(ReseRun, RecoversTheShiftsPutIn) {
    ASSERT_EQ(run_cards("*RESE 10 3 2 0.5 0 600\n" + kGates + "*OUTF out.dat\n").status, 0)
        << last.out;
    const auto out = output();
    ASSERT_EQ(out.size(), cdp_gathers().size());  // dead traces stay
    for (const auto& t : out) {
        const int c = out_cdp(t);
        const Slot& s = kSlots[out_slot(t)];
        SCOPED_TRACE("cdp " + std::to_string(c) + " trace " + std::to_string(out_slot(t) + 1));
        // Starts from the case of no correction: word# 52 becomes 0 and the samples stay as they
        // were. This holds for CDP 107 and 108 whatever the slot, and for the reversed and dead
        // traces of the measured CDPs.
        int expected_shift = 0;
        Samples expected = slot_samples(c, s);
        if (c <= kLastMeasured) {
            switch (s.kind) {
                case Kind::REGULAR:
                    expected_shift = -regular_shift(c, s.k);
                    expected = events(0, 0);
                    break;
                // The gates ask for -3 and -4, and their mean of -3.5 is cut toward zero. Moving
                // events(3, 4) by -3 leaves the first event in place and the second still 1 sample
                // late, hence events(0, 1).
                case Kind::BOTH_GATES:  // trunc(-3.5)
                    expected_shift = -3;
                    expected = events(0, 1);
                    break;
                // Gate B holds no signal and must be left out of the mean. Counting it as a shift
                // of 0 would give (-2 + 0) / 2 = -1 in place of -2.
                case Kind::ONE_GATE:
                    expected_shift = -2;
                    expected = events(0, 0, 1000.0, 0.0);
                    break;
                default:
                    break;
            }
        }
        EXPECT_EQ(word(t.header, seis::kAppliedStatic), expected_shift);
        EXPECT_EQ(t.samples, expected);
    }

    // One listing line per pilot CDP: the shift of every live trace, "F" for a failure.
    const std::string l = list();
    EXPECT_NE(l.find("\nRecord# : Residual Static Corrections (in samples)\n101 :"),
              std::string::npos);
    for (int c = kFirstCdp; c <= kLastMeasured; ++c) {
        // Rebuilds the listing line from the slot table, three characters to a live trace. For CDP
        // 101 it reads "101 :  1  0 -3 -1 -2 -4  F  4": eight entries for nine traces, because the
        // dead one has no entry.
        std::string line = "\n" + std::to_string(c) + " :";
        for (const Slot& s : kSlots) {
            char item[16];
            switch (s.kind) {
                case Kind::REGULAR:
                    std::snprintf(item, sizeof item, "%3d", -regular_shift(c, s.k));
                    break;
                case Kind::BOTH_GATES:
                    std::snprintf(item, sizeof item, " -3");
                    break;
                case Kind::ONE_GATE:
                    std::snprintf(item, sizeof item, " -2");
                    break;
                case Kind::REVERSED:
                    std::snprintf(item, sizeof item, "  F");
                    break;
                case Kind::DEAD:
                    // An empty item makes the dead trace add nothing, not even blanks, so the next
                    // entry moves up into its place.
                    item[0] = '\0';
                    break;
            }
            line += item;
        }
        // The line break at either end ties the match to a whole line; without the last one, extra
        // entries after the expected ones would go unnoticed.
        EXPECT_NE(l.find(line + "\n"), std::string::npos) << line;
    }
    // CDPs without a pilot still get their line, but with no entries on it.
    EXPECT_NE(l.find("\n107 :\n108 :\n"), std::string::npos);
    const int bad = kLastMeasured - kFirstCdp + 1;  // the reversed probe of each measured CDP
    EXPECT_TRUE(printed(
        "\nNumber of bad cross-correlations for RESE-operation = " + std::to_string(bad) + "\n"));
    // The output's summary covers the records written.
    EXPECT_NE(l.find("  First record      = 101\n  Last  record      = 108\n"), std::string::npos)
        << l;
}

// *EDWA measures as *RESE does, with the same parameters, but drops traces instead of shifting
// them. The probe with signal in a single gate stays, so one good gate is enough to keep a trace.
TEST_F(ReseRun, WaveletEditKillsTracesNoGateCorrelates) {
    ASSERT_EQ(run_cards("*EDWA 10 3 2 0.5 0 600\n" + kGates + "*OUTF out.dat\n").status, 0)
        << last.out;
    const auto in = cdp_gathers();
    const auto out = output();
    // Everything but the dead traces and, where measured, the reversed probe,
    // unchanged and in order.
    std::vector<const TraceData*> kept;
    for (const auto& t : in) {
        const Kind k = kSlots[out_slot(t)].kind;
        // The reversed probe is dropped only where there is a pilot to measure it against. In CDP
        // 107 and 108 it passes through, while dead traces go everywhere.
        if (k == Kind::DEAD || (k == Kind::REVERSED && out_cdp(t) <= kLastMeasured)) continue;
        kept.push_back(&t);
    }
    // Has to be fatal: the loop below indexes both lists with the same i.
    ASSERT_EQ(out.size(), kept.size());
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out_cdp(out[i]), out_cdp(*kept[i]));
        EXPECT_EQ(out_slot(out[i]), out_slot(*kept[i]));
        EXPECT_EQ(word(out[i].header, seis::kAppliedStatic), kMarker);
        EXPECT_EQ(out[i].samples, kept[i]->samples);
    }
    const std::string l = list();
    EXPECT_NE(l.find("\nRecord# : Wavelet Edit (X - Editted Out)\n101 :"), std::string::npos);
    // Eight marks for the eight live traces. The X is seventh although the reversed probe is trace
    // 8, because the dead trace 7 has no mark.
    EXPECT_NE(l.find("\n103 :  O  O  O  O  O  O  X  O\n"), std::string::npos) << l;
    const int killed = kLastMeasured - kFirstCdp + 1;
    EXPECT_TRUE(printed(
        "\nNumber of editted-out traces for EDWA-operation = " + std::to_string(killed) + "\n"));
}

// Runs both operations in one deck, so *RESE gets what *EDWA lets through. The shifts must equal
// those of *RESE alone, which shows that dropping traces first disturbs neither the pilots nor the
// order of the gathers.
TEST_F(ReseRun, EditThenResidualStatics) {
    testsupport::write_file(dir.file("run.dck"), ">>START\n*INPF in.dat\n*EDWA 10 3 2 0.5 0 600\n" +
                                                     kGates + "*RESE 10 3 2 0.5 0 600\n" + kGates +
                                                     "*OUTF out.dat\n>>END\n");
    last = testsupport::run_program(TREMO_BIN, {"run.dck", "run.lst", "xxrun.dbg"},
                                    dir.path().string());
    ASSERT_EQ(last.status, 0) << last.out;
    const auto out = output();
    int regular = 0;
    for (const auto& t : out) {
        const Slot& s = kSlots[out_slot(t)];
        EXPECT_NE(s.kind, Kind::DEAD);
        if (out_cdp(t) <= kLastMeasured) {
            EXPECT_NE(s.kind, Kind::REVERSED);
        }
        if (s.kind != Kind::REGULAR) continue;
        ++regular;
        if (out_cdp(t) <= kLastMeasured) {
            EXPECT_EQ(word(t.header, seis::kAppliedStatic), -regular_shift(out_cdp(t), s.k));
            EXPECT_EQ(t.samples, events(0, 0));
        }
    }
    // 5 regular traces in each of 8 gathers, 40 in all. The count guards the loop above, which
    // would also pass if regular traces were missing.
    EXPECT_EQ(regular, 5 * (kLastCdp - kFirstCdp + 1));
    EXPECT_TRUE(printed("\nNumber of editted-out traces for EDWA-operation = 6\n"));
    // *EDWA has already removed the six reversed probes that *RESE would count as failures. The
    // two left in CDP 107 and 108 have no pilot and are not counted.
    EXPECT_TRUE(printed("\nNumber of bad cross-correlations for RESE-operation = 0\n"));
    EXPECT_FALSE(printed("bad cross-correlations for EDWA"));
    // Each object names its own kind in the debug file; they are destroyed in
    // reverse order.
    const std::string debug = testsupport::read_file(dir.file("xxrun.dbg"));
    // The search for "Rese " starts at the first "Edwa ", so it finds a Rese entry that follows
    // it.
    const size_t edwa = debug.find("Edwa "), rese = debug.find("Rese ", edwa);
    const size_t rese_gone = debug.find("~Rese "), edwa_gone = debug.find("~Edwa ");
    EXPECT_LT(edwa, rese);
    // npos is the largest size_t, so a missing "Rese " would pass the comparison before this one.
    // The check on edwa_gone below is there for the same reason.
    EXPECT_NE(rese, std::string::npos);
    EXPECT_LT(rese_gone, edwa_gone);
    EXPECT_NE(edwa_gone, std::string::npos);
    EXPECT_NE(debug.find("\n*Edwa "), std::string::npos);
    EXPECT_NE(debug.find("\n*Rese "), std::string::npos);
}

// A single GATE card holds for every CDP, so its size of 0 leaves the whole data set without a
// pilot. That is an error with status 1, unlike the other tests, where only the last two CDPs lack
// one.
TEST_F(ReseRun, GatesWithoutLengthEverywhereLeaveNoPilot) {
    run_cards("*RESE 10\nGATE 101 160 0\n*OUTF out.dat\n");
    EXPECT_EQ(last.status, 1);
    EXPECT_TRUE(printed("\nError:   Pilot-trace exhausted")) << last.out;
}

TEST_F(ReseRun, Listing) {
    // Field# 2 even and field# 4 out of range are corrected; without field# 3
    // the first GATE card gives the number of gates.
    ASSERT_EQ(run_cards("*RESE 10 4\nGATE 101 160 80 340 60\nGATE 106 170 40 330 80\n"
                        "*EDWA 8 3 1 1.5 50 600\nPERC 1 2 1\nGATE 101 160 80 5\n*OUTF out.dat\n")
                  .status,
              0)
        << last.out;
    EXPECT_TRUE(printed("\n         Field# 2: Change CDPpilot to 5"));
    EXPECT_TRUE(printed("\n         Field# 4: Change threshold to 0.5"));
    const std::string l = list();
    EXPECT_NE(l.find("  Residual Static Procedure:\n"
                     "    Static limit                  = 10 ms\n"
                     "    X-correlation coeff. threshold = 0.50\n"
                     "    Pilot Trace : #CDPs           = 5\n"
                     "                  Minimum Offset  = 0.000000\n"
                     "                  Maximum Offset  = 32767.000000\n"
                     "                  CDP-Weight is equalized\n"
                     "    Gate Function : Number of Gates = 2\n"
                     "      CDP GateTime GateSize GateTime GateSize\n"
                     "      101      160       80      340       60\n"
                     "      106      170       40      330       80\n"),
              std::string::npos)
        << l;
    // The weights are scaled to add up to the number of pilot CDPs: PERC 1 2 1 has the sum 4, so 1
    // * 3 / 4 = 0.75 and 2 * 3 / 4 = 1.50. The lone 5 at the end of the GATE card makes no pair
    // and does not appear.
    EXPECT_NE(l.find("  Wavelet Edit (EDWA) Procedure:\n"
                     "    Static limit                  = 8 ms\n"
                     "    X-correlation coeff. threshold = 0.50\n"
                     "    Pilot Trace : #CDPs           = 3\n"
                     "                  Minimum Offset  = 50.000000\n"
                     "                  Maximum Offset  = 600.000000\n"
                     "                  CDP-Weight : 0.75 1.50 0.75\n"
                     "    Gate Function : Number of Gates = 1\n"
                     "      CDP GateTime GateSize\n"
                     "      101      160       80\n"),
              std::string::npos)
        << l;
}

// Ties each faulty card to its message and to the line blamed for it. The gate limits are missed
// by 1 ms: 49 - 40 - 10 = -1, and 451 + 40 + 10 = 501 against a 500 ms record. An offset of 32767
// fails alone because it equals the default maximum. A missing GATE card is noticed at the card
// that follows, so that card is the one echoed.
TEST_F(ReseRun, CardErrors) {
    struct Case {
        const char* cards;
        const char* line;  // the deck line echoed with the message
        const char* message;
    } cases[] = {
        {"*RESE 10 3 1 0.5 0 600 9\nGATE 101 160 80\n", "*RESE 10 3 1 0.5 0 600 9",
         "*RESE: Too many parameter"},
        {"*EDWA\nGATE 101 160 80\n", "*EDWA", "*EDWA: Need more parameters"},
        {"*RESE 10 3 1 0.5 100 100\nGATE 101 160 80\n", "*RESE 10 3 1 0.5 100 100",
         "Minimum offset >= Maximum offset"},
        {"*EDWA 10 3 1 0.5 32767\nGATE 101 160 80\n", "*EDWA 10 3 1 0.5 32767",
         "Minimum offset >= Maximum offset"},
        {"*RESE -1\nGATE 101 160 80\n", "*RESE -1", "Field# 1: Static limit must not be negative"},
        {"*RESE 10 0\nGATE 101 160 80\n", "*RESE 10 0", "Field# 2: CDPpilot must be at least 1"},
        {"*RESE 10 3 0\nGATE 101 160 80\n", "*RESE 10 3 0", "Field# 3: #gates must be at least 1"},
        {"*RESE 10 3 1\nGATE 101 160 80 340 80\n", "GATE 101 160 80 340 80",
         "Wrong # of Gate time-size pairs (pre-defined in *RESE-card = 1)"},
        {"*EDWA 10 3 2\nGATE 101 160 80\n", "GATE 101 160 80",
         "Wrong # of Gate time-size pairs (pre-defined in *EDWA-card = 2)"},
        {"*RESE 10 3 1\nGATE 101 160\n", "GATE 101 160",
         "Wrong # of Gate time-size pairs (pre-defined in *RESE-card = 1)"},
        {"*RESE 10\nGATE 101\n", "GATE 101", "GATE: Need at least one gate time-size pair"},
        {"*RESE 10\nGATE 105 160 80\nGATE 105 200 80\n", "GATE 105 200 80",
         "GATE: CDP must be increasing"},
        {"*RESE 10\nGATE 105 160 80\nGATE 104 200 80\n", "GATE 104 200 80",
         "GATE: CDP must be increasing"},
        {"*RESE 10\nGATE 101 49 80\n", "GATE 101 49 80",
         "GATE: GateCenter - HalfGateSize - StaticLimit < 0"},
        {"*RESE 10\nGATE 101 160 80 451 80\n", "GATE 101 160 80 451 80",
         "GATE: GateCenter + HalfGateSize + StaticLimit > 500 ms"},
        {"*RESE 10\nVELF 101 1500\n", "VELF 101 1500", "Invalid data card for *RESE operation"},
        {"*EDWA 10\nGATE 101 160 80\nVELF 101 1500\n", "VELF 101 1500",
         "Invalid data card for *EDWA operation"},
        {"*EDWA 10\nPERC 1 2 1\n*OUTF x.dat\n", "*OUTF x.dat",
         "Missing GATE-card for *EDWA operation"},
        {"*RESE 10\nPERC 1 2 1\nPERC 1 2 1\n", "PERC 1 2 1",
         "Missing GATE-card for *RESE operation"},
        {"*RESE 10\n! no gate\n*OUTF x.dat\n", "*OUTF x.dat", "*RESE: No time-gate pair"},
        {"*EDWA 10\n", "*OUTF out.dat", "*EDWA: No time-gate pair"},
        {"*RESE 10\nPERC 1 2\nGATE 101 160 80\n", "PERC 1 2",
         "PERC: # of defined percentages (2) not match # of pilot CDPs (3)"},
        {"*RESE 10\nPERC 1 -1 0\nGATE 101 160 80\n", "PERC 1 -1 0",
         "PERC: Normalized weight is zero"},
    };
    for (const auto& c : cases) expect_card_error(c.cards, c.line, c.message);
}

}  // namespace
