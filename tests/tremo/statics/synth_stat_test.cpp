// A synthetic survey with source and receiver statics: *STAT 6 with the
// opposite statics on SSEQ and RECE lines gives back the survey without
// statics, and a bulk shift acts alike on every repeat shot.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/traces.h"

namespace {

using seis::word;

// The methods share one temporary directory and depend on order: synth() writes the traces and
// sort.cards, tremo() runs a deck on them, and output() reads what the deck wrote.
class SynthStat : public ::testing::Test {
  protected:
    // The options in extra come after the fixed ones. The interval of 2000 makes a sample 2 ms
    // long, which the expected shifts in the tests below rely on.
    testsupport::RunResult synth(const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"--cards",    "sort.cards", "--shots",   "6",
                                         "--channels", "8",          "--samples", "300",
                                         "--interval", "2000"};
        args.insert(args.end(), extra.begin(), extra.end());
        return testsupport::run_program(SYNTH_BIN, args, dir.path().string());
    }
    testsupport::RunResult tremo(const std::string& deck) {
        testsupport::write_file(dir.file("run.dck"), deck);
        return testsupport::run_program(TREMO_BIN, {"run.dck", "run.lst"}, dir.path().string());
    }
    std::vector<testsupport::TraceData> output(const std::string& name) const {
        return testsupport::read_traces(dir.file(name));
    }
    // Reads the cards that synth() left behind, so a synth() run must come first.
    std::string sort() const {
        return "*SORT 12 19\n" + testsupport::read_file(dir.file("sort.cards"));
    }
    testsupport::TempDir dir;
};

TEST_F(SynthStat, OppositeUserStaticsUndoTheSurveyStatics) {
    // These lists must equal the numbers given to the second synth() run below; the cards and the
    // expected header words are built from them.
    const std::vector<int> shot = {3, 5, 2, 7, 1, 4}, rece = {2, 0, 4};
    ASSERT_EQ(synth({"--out", "flat.dat"}).status, 0);
    ASSERT_EQ(synth({"--out", "stat.dat", "--source-statics", "3,5,2,7,1,4", "--receiver-statics",
                     "2,0,4"})
                  .status,
              0);
    auto r = tremo(">>START\n*INPF flat.dat\n" + sort() + "*OUTF flat.out\n>>END\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto flat = output("flat.out");
    ASSERT_FALSE(flat.empty());
    // The limits start at the opposite ends of the 16-bit range, so the first trace sets both.
    int lo = 32767, hi = -32768;
    for (const auto& t : flat) {
        lo = std::min<int>(lo, word(t.header, seis::kReceiverStation));
        hi = std::max<int>(hi, word(t.header, seis::kReceiverStation));
    }
    std::string cards = "*STAT 6\nSSEQ";
    // Shot sequence numbers count from 1, so the line reads 1 -3 2 -5 3 -2 and so on, each static
    // with its sign turned.
    for (size_t k = 0; k < shot.size(); ++k)
        cards += " " + std::to_string(k + 1) + " " + std::to_string(-shot[k]);
    cards += "\nRECE";
    // The three receiver statics repeat along the line, starting at the lowest station: lo has 2,
    // lo + 1 has 0, lo + 2 has 4 and lo + 3 has 2 again. The lowest station must therefore come
    // from the data before the cards can be written.
    for (int s = lo; s <= hi; ++s)
        cards +=
            " " + std::to_string(s) + " " + std::to_string(-rece[static_cast<size_t>(s - lo) % 3]);
    cards += "\n";
    r = tremo(">>START\n*INPF stat.dat\n" + sort() + cards + "*OUTF fixed.out\n>>END\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto fixed = output("fixed.out");
    ASSERT_EQ(fixed.size(), flat.size());
    // The survey has reflections to compare.
    EXPECT_NE(std::count(flat[0].samples.begin(), flat[0].samples.end(), int16_t{0}),
              static_cast<long>(flat[0].samples.size()));
    for (size_t i = 0; i < flat.size(); ++i) {
        const auto& h = fixed[i].header;
        const int ssn = word(h, seis::kSourceSequence), st = word(h, seis::kReceiverStation);
        // The fourth shot at station lo + 2 has 7 + 4 = 11 samples to undo, the largest sum
        // possible here. That is where the 11 in the sample loop comes from: of 300 samples, 0 to
        // 288 are compared.
        const int c =
            -(shot[static_cast<size_t>(ssn - 1)] + rece[static_cast<size_t>(st - lo) % 3]);
        EXPECT_EQ(word(h, seis::kAppliedStatic), c) << i;
        // Samples moved out at the end come back as zeros: compare before them.
        for (size_t k = 0; k + 11 < flat[i].samples.size(); ++k)
            ASSERT_EQ(fixed[i].samples[k], flat[i].samples[k]) << i << " " << k;
    }
}

TEST_F(SynthStat, BulkShiftOnEveryRepeatShot) {
    ASSERT_EQ(synth({"--out", "raw.dat", "--shots-per-rn", "3"}).status, 0);
    // Both runs use the same input and sort cards and differ only in *STAT, so trace i of an a
    // file pairs with trace i of the b file of the same number.
    auto r = tremo(">>START\n*INPF raw.dat\n" + sort() + "*OUTF a1.dat a2.dat\n>>END\n");
    ASSERT_EQ(r.status, 0) << r.out;
    r = tremo(">>START\n*INPF raw.dat\n" + sort() + "*STAT 3 10\n*OUTF b1.dat b2.dat\n>>END\n");
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* n : {"1", "2"}) {
        const auto a = output(std::string("a") + n + ".dat"),
                   b = output(std::string("b") + n + ".dat");
        ASSERT_FALSE(a.empty());
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(word(b[i].header, seis::kAppliedStatic), 5) << n << " " << i;
            // The shift of 10 ms is 5 samples of 2 ms: the first five samples become zero and
            // sample 5 of the shifted trace is sample 0 of the other.
            for (size_t k = 0; k < a[i].samples.size(); ++k)
                ASSERT_EQ(b[i].samples[k], k < 5 ? 0 : a[i].samples[k - 5])
                    << n << " " << i << " " << k;
        }
    }
}

// The SE cards come from the same synth() run as the traces, so the elevations *SURF reads belong
// to these stations. The model's surface of 200 lies above all of them, and a single velocity
// holds down to the datum.
TEST_F(SynthStat, DatumStaticsFromTheSurveyElevations) {
    // Surface 100 at station 100 falling to 80 at station 120, sources 2 below.
    ASSERT_EQ(synth({"--out", "raw.dat", "--elevation", "100:100,120:80", "--source-depth", "2",
                     "--se-cards", "se.cards"})
                  .status,
              0);
    // One layer of 1000 per second down to 0, datum 40: the static is 40 - z ms.
    auto r =
        tremo(">>START\n*INPF raw.dat\n" + sort() + "*SURF 40.0\nALVF 200.0 1000 0.0\n" +
              testsupport::read_file(dir.file("se.cards")) + "*STAT 1\n*OUTF out.dat\n>>END\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto out = output("out.dat");
    ASSERT_FALSE(out.empty());
    // The surface falls by 1 per station between 100 and 120 and stays level outside: station 105
    // gives 95, station 130 gives 80.
    auto z = [](int s) { return 100 - std::clamp(s - 100, 0, 20); };
    for (size_t i = 0; i < out.size(); ++i) {
        const auto& h = out[i].header;
        // With a receiver at 105 and a shot at 110, the statics are 40 - 95 = -55 and 40 - 88 =
        // -48 ms. Their sum of -103 ms is 51.5 samples, applied as -51.
        const int rs = word(h, seis::kReceiverStation), ss = word(h, seis::kShotStation);
        EXPECT_EQ(word(h, seis::kReceiverElevation), z(rs)) << i;
        EXPECT_EQ(word(h, seis::kSourceElevation), z(ss) - 2) << i;
        EXPECT_EQ(word(h, seis::kDatumElevation), 40) << i;
        EXPECT_EQ(word(h, seis::kReceiverDatumStatic), 40 - z(rs)) << i;
        EXPECT_EQ(word(h, seis::kSourceDatumStatic), 40 - (z(ss) - 2)) << i;
        // Half a sample per ms, truncated toward zero.
        EXPECT_EQ(word(h, seis::kAppliedStatic), (80 - z(rs) - z(ss) + 2) / 2) << i;
    }
}

}  // namespace
