// *T_FILT through the real program: listings, card errors, design sizes,
// the notch at low sampling rates, and what it does to live, dead and empty
// traces.
#include <cmath>

#include "tests/support/filter_run.h"

namespace filter_test {
namespace {

using seis::word;

// 20 Hz and 150 Hz at 2 ms.
int16_t two_tones(int, int n) {
    // The sum cannot exceed 6000 in size, so it fits 16 bits. The step of 0.002 s is fixed: in a
    // file declared at 4 ms the same samples stand for 10 and 75 Hz.
    return static_cast<int16_t>(std::lround(3000 * std::sin(2 * M_PI * 20 * n * 0.002) +
                                            3000 * std::sin(2 * M_PI * 150 * n * 0.002)));
}

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class TFiltRun : public FilterRun {};

TEST_F(TFiltRun, Listings) {
    input(1, 256, 2000, two_tones);
    const struct {
        const char* card;
        const char* listing;
    } cases[] = {
        {"*T_FILT 10 40",
         "  Band Pass:   Low = 10 Hz, High = 40 Hz\n  Notch In\n  Filter Length = 31 points\n"},
        {"*T_FILT 10 40 2 0 64",
         "  Band Reject: Low = 10 Hz, High = 40 Hz\n  Notch Out\n  Filter Length = 64 points\n"},
        {"*T_FILT 10 40 1 0 31 60 80 90 100",
         "  Band Pass:   Low = 10 Hz, High = 40 Hz\n  Notch Out\n  Filter Length = 31 points\n"
         "  With 2 Additional Filters:\n"
         "              Low = 60 Hz, High = 80 Hz\n"
         "              Low = 90 Hz, High = 100 Hz\n"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run_cards(std::string(c.card) + "\n*OUTF out.dat\n").status, 0) << last.out;
        // Card, listing and next card are searched for as one string, so an extra line between
        // them fails the test too. The first case also pins the defaults: band pass, notch in, 31
        // points.
        EXPECT_NE(list().find(std::string(c.card) + "\n" + c.listing + "*OUTF out.dat\n"),
                  std::string::npos)
            << list();
    }
}

TEST_F(TFiltRun, CardErrors) {
    // 2 ms (500 samples per second), 256 samples: design of 128 points.
    input(1, 256, 2000, two_tones);
    // The messages count in two ways. "Need at least 3" includes the card name, so one edge alone
    // is too few, while "Field #1" is the first value after the name.
    const struct {
        const char* card;
        const char* message;
    } cases[] = {
        {"*T_FILT 10", "*T_Filt: Need at least 3 parameter-fields"},
        {"*T_FILT 10 40 1 1 31 60", "*T_Filt: Need at least 8 parameter-fields"},
        {"*T_FILT 1 2 1 1 31 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22",
         "*T_Filt: Need at most 24 parameter-fields"},
        {"*T_FILT -1 40", "*T_Filt: Field #1 is invalid"},
        {"*T_FILT 250 250", "*T_Filt: Field #1 is invalid"},
        {"*T_FILT 10 251", "*T_Filt: Field #2 is invalid"},
        {"*T_FILT 40 10", "*T_Filt: Field #2 is invalid"},
        {"*T_FILT 10 40 3", "*T_Filt: Field #3 is invalid"},
        {"*T_FILT 10 40 1 2", "Field# 4 must be either 0 or 1"},
        {"*T_FILT 10 40 1 1 9", "*T_Filt: Field #5 MIN=10"},
        {"*T_FILT 10 40 1 1 129", "*T_Filt: Field #5 MAX=128"},
        {"*T_FILT 10 40 1 1 31 300 310", "*T_Filt: Field #6 is invalid"},
        {"*T_FILT 10 40 1 1 31 60 80 90 260", "*T_Filt: Field #9 is invalid"},
    };
    for (const auto& c : cases) expect_card_error(std::string(c.card) + "\n", c.card, c.message);
    // The card itself is good here; the line after it is refused, so the error must quote that
    // line.
    expect_card_error("*T_FILT 10 40\nGATE 1 2\n", "GATE 1 2",
                      "Invalid card found @card:read_next_defcard");
    // The accepted side of the limits: lengths of exactly 10 and 128, edges of 0 and 250 Hz, and
    // nine additional bands, which with the name make 24 fields. A high edge may equal half the
    // sampling rate; a low edge may not.
    for (const char* ok : {"*T_FILT 10 40 1 1 10", "*T_FILT 10 40 1 1 128", "*T_FILT 0 250 2 1 30",
                           "*T_FILT 1 2 1 1 31 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20"})
        EXPECT_EQ(run_cards(std::string(ok) + "\n*OUTF out.dat\n").status, 0) << ok << last.out;
    // 258 samples take a design of 256 points.
    input(1, 258, 2000, two_tones);
    EXPECT_EQ(run_cards("*T_FILT 10 40 1 1 256\n*OUTF out.dat\n").status, 0) << last.out;
    // The maximum length follows the design size, so one point above 256 is refused, where the
    // shorter trace already stopped at 128.
    expect_card_error("*T_FILT 10 40 1 1 257\n", "*T_FILT 10 40 1 1 257",
                      "*T_Filt: Field #5 MAX=256");
}

TEST_F(TFiltRun, EdgesAtOneMillisecond) {
    // Half the sampling rate is now 500 Hz, so the edge limits must have moved up from 250.
    input(1, 256, 1000, two_tones);
    EXPECT_EQ(run_cards("*T_FILT 10 500 1 0\n*OUTF out.dat\n").status, 0) << last.out;
    expect_card_error("*T_FILT 10 501 1 0\n", "*T_FILT 10 501 1 0", "*T_Filt: Field #2 is invalid");
    expect_card_error("*T_FILT 500 500 1 0\n", "*T_FILT 500 500 1 0",
                      "*T_Filt: Field #1 is invalid");
}

TEST_F(TFiltRun, NotchNeedsTwoHundredFiftySamplesPerSecond) {
    // At 250 samples per second the notch's upper band ends at 125 Hz, exactly half the rate,
    // which is still allowed.
    input(1, 256, 4000, two_tones);
    EXPECT_EQ(run_cards("*T_FILT 10 40\n*OUTF out.dat\n").status, 0) << last.out;
    input(1, 256, 8000, two_tones);
    // With the notch out, 8 ms is accepted: 40 Hz lies below the 62.5 Hz limit, so only the notch
    // causes the failure that follows.
    EXPECT_EQ(run_cards("*T_FILT 10 40 1 0\n*OUTF out.dat\n").status, 0) << last.out;
    run_cards("*T_FILT 10 40\n*OUTF out.dat\n");
    EXPECT_EQ(last.status, 1);
    // 70 Hz of 125 samples per second is bin 71 of 128.
    EXPECT_TRUE(printed("band_frequency: high (71) > OPT_SIZE(128)")) << last.out;
    // The successful runs above used the same output name, so the file must be absent now, not
    // merely left unwritten.
    EXPECT_FALSE(testsupport::file_exists(dir.file("out.dat")));
}

// Amplitude of the f Hz component of samples 64 to 447 (2 ms).
double amplitude(const V& v, double f) {
    // Correlating with both sine and cosine makes the result independent of phase. Skipping 64
    // samples at each end keeps clear of the trace ends, as a 63-point operator reaches only 31
    // samples to each side.
    double s = 0, c = 0;
    for (int n = 64; n < 448; ++n) {
        s += v[static_cast<size_t>(n)] * std::sin(2 * M_PI * f * n * 0.002);
        c += v[static_cast<size_t>(n)] * std::cos(2 * M_PI * f * n * 0.002);
    }
    // A unit sine sums to about 384 / 2 = 192 against itself, so this factor brings it back to 1.
    return std::hypot(s, c) * 2 / 384;
}

TEST_F(TFiltRun, LiveDeadAndEmptyTraces) {
    auto in =
        input(3, 512, 2000, [](int c, int n) { return c == 3 ? int16_t{0} : two_tones(c, n); });
    // This trace keeps its live samples, so it can come through unchanged only because of its
    // trace id.
    word(in[1].header, seis::kTraceId) = 2;
    for (auto& t : in) {
        // 7 and 8 match no band edge on the cards below, so an untouched word can be told from a
        // written one.
        word(t.header, seis::kLowCut) = 7;
        word(t.header, seis::kHighCut) = 8;
    }
    // The headers were changed after the input was made, so the file has to be written again
    // before the run.
    testsupport::write_traces(dir.file("in.dat"), in);

    ASSERT_EQ(run_cards("*T_FILT 10 40 1 0 63\n*OUTF out.dat\n").status, 0) << last.out;
    auto out = output();
    ASSERT_EQ(out.size(), 3u);
    const int p = peak(in[0].samples);
    // The output is rescaled to the input's peak. The remaining 20 Hz tone therefore grows from
    // 3000 to nearly p, which is why its amplitude is compared with p below.
    EXPECT_EQ(peak(out[0].samples), p);
    // The 150 Hz tone is gone, the 20 Hz one kept.
    EXPECT_GT(amplitude(out[0].samples, 20), 0.8 * p);
    EXPECT_LT(amplitude(out[0].samples, 150), 0.02 * p);
    EXPECT_EQ(out[1].samples, in[1].samples);
    EXPECT_EQ(out[2].samples, in[2].samples);
    // The all-zero third trace gets the band in its header although its samples stay as they were;
    // the trace marked dead keeps 7 and 8.
    const int16_t words[3][2] = {{10, 40}, {7, 8}, {10, 40}};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(word(out[k].header, seis::kLowCut), words[k][0]) << k;
        EXPECT_EQ(word(out[k].header, seis::kHighCut), words[k][1]) << k;
    }
    const auto first = out;
    ASSERT_EQ(run_cards("*T_FILT 10 40 1 0 63\n*OUTF out.dat\n").status, 0) << last.out;
    // The same samples (the history-file name in word# 92 moves on).
    const auto again = output();
    ASSERT_EQ(again.size(), first.size());
    for (size_t k = 0; k < first.size(); ++k)
        EXPECT_TRUE(again[k].samples == first[k].samples) << k;

    // A band reject over 100-200 Hz keeps 20 Hz, removes 150 Hz, and leaves
    // words 75 and 76 alone.
    ASSERT_EQ(run_cards("*T_FILT 100 200 2 0 63\n*OUTF out.dat\n").status, 0) << last.out;
    out = output();
    EXPECT_EQ(word(out[0].header, seis::kLowCut), 7);
    EXPECT_EQ(word(out[0].header, seis::kHighCut), 8);
    EXPECT_EQ(peak(out[0].samples), p);
    EXPECT_LT(amplitude(out[0].samples, 150), 0.02 * p);
}

TEST_F(TFiltRun, ObjectTracesAndCoefficients) {
    input(1, 256, 2000, two_tones);
    // An even length of 30 is designed with 31 points.
    ASSERT_EQ(run_cards("*T_FILT 10 40 1 1 30\n*OUTF out.dat\n", true).status, 0) << last.out;
    const std::string d = debug();
    for (const char* text : {"T_Filt ", "\n*T_Filt ", "~T_Filt "})
        EXPECT_NE(d.find(text), std::string::npos) << text << "\n" << d;
    EXPECT_NE(last.out.find("\n*T_Filt "), std::string::npos) << last.out;
    const size_t at = d.find("\nFilter Coefficients:\n");
    // 22 is the length of the heading with both its newlines, and 310 is 31 values of 10
    // characters.
    ASSERT_NE(at, std::string::npos) << d;
    // 31 values printed as " %9.3f", each 10 characters wide.
    const std::string values = d.substr(at + 22, 310);
    // Each value has one decimal point, so counting the points counts the values.
    EXPECT_EQ(testsupport::count_of(values, "."), 31) << values;
    EXPECT_EQ(d.substr(at + 22 + 310, 1).find_first_of("0123456789"), std::string::npos) << d;
}

}  // namespace
}  // namespace filter_test
