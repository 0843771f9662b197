// *F_FILT through the real program: listings, card errors, transform
// lengths, and what it does to live, dead and empty traces.
#include <cmath>
#include <cstdio>

#include "tests/support/filter_run.h"
#include "tests/support/reference_transform.h"

namespace filter_test {
namespace {

using seis::word;

// Both sines make a whole number of cycles in 512 samples, 31 and 150, so in a 512-point transform
// each falls on a single frequency and does not leak into others. At 2 ms these are 30.27 and
// 146.48 Hz. The sum stays within 15,000, and the channel is ignored, so the traces are alike.
int16_t sines(int, int n) {
    return static_cast<int16_t>(std::lround(6000 * std::sin(2 * M_PI * 31 * n / 512) +
                                            9000 * std::sin(2 * M_PI * 150 * n / 512)));
}

class FFiltRun : public FilterRun {};

TEST_F(FFiltRun, Listings) {
    input(1, 512, 2000, sines);
    // At 2 ms the Nyquist frequency is 250 Hz, so the last card sits right at the limit. Lower and
    // mixed case are accepted, and the listing repeats the card as typed while the lines below it
    // do not depend on the case.
    const struct {
        const char* card;
        const char* listing;
    } cases[] = {
        {"*F_FILT BP 10 20 60 80",
         "  Band Pass:  f1 =    10 Hz, f2 =    20 Hz, f3 =    60 Hz, f4 =    80 Hz\n"},
        {"*f_filt br 100 120 200 220",
         "  Band Reject:f1 =   100 Hz, f2 =   120 Hz, f3 =   200 Hz, f4 =   220 Hz\n"},
        {"*F_FILT LC 0 8", "  Low Cut:f1 =     0 Hz, f2 =     8 Hz\n"},
        {"*F_FILT Hc 60 250", "  High Cut:f1 =    60 Hz, f2 =   250 Hz\n"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run_cards(std::string(c.card) + "\n*OUTF out.dat\n").status, 0) << last.out;
        EXPECT_NE(list().find(std::string(c.card) + "\n" + c.listing + "*OUTF out.dat\n"),
                  std::string::npos)
            << list();
    }
}

TEST_F(FFiltRun, CardErrors) {
    // 1 ms, 512 samples: 1.953125 Hz apart (2 Hz resolvable), Nyquist 500 Hz.
    input(1, 512, 1000, sines);
    // The field counts in the messages include the card's name: "*F_FILT BP 10 20" has four
    // fields, a full band pass six. Five fields, as in "LC 10 20 30", fit no form and get the
    // general message; four or six with the wrong form get the message that names it. A wrong
    // order is reported as such, although a negative difference is also below the resolvable
    // limit. That limit is 1000 / 512 = 1.953125 Hz, printed as 2, so steps of 1 Hz fail.
    const struct {
        const char* card;
        const char* message;
    } cases[] = {
        {"*F_FILT", "*F_FILT: Need at least 4 parameter-fields"},
        {"*F_FILT XX 10 20",
         "Invalid Card Word for *F_FILT in field # 1 (must be BP or BR or LC or HC)"},
        {"*F_FILT BP 10", "*F_FILT: Need at least 4 parameter-fields"},
        {"*F_FILT BP 1 2 3 4 5 6", "*F_FILT: Need at most 6 parameter-fields"},
        {"*F_FILT LC 10 20 30", "*F_FILT: Need at least 6 parameter-fields"},
        {"*F_FILT BP 10 20", "*F_FILT (BAND PASS): Need at least 6 parameter-fields"},
        {"*F_FILT BR 10 20", "*F_FILT (BAND REJECT): Need at least 6 parameter-fields"},
        {"*F_FILT LC 10 20 30 40", "*F_FILT (LOW CUT): Need at least 4 parameter-fields"},
        {"*F_FILT HC 10 20 30 40", "*F_FILT (HIGH CUT): Need at least 4 parameter-fields"},
        {"*F_FILT BP 10 20 -60 80", "NEGATIVE Frequency Specification in *F_FILT\n"},
        {"*F_FILT HC -10 20", "NEGATIVE Frequency Specification in *F_FILT\n"},
        {"*F_FILT BP 20 10 60 80", "f2 < f1 in *F_FILT"},
        {"*F_FILT BR 10 20 15 80", "f3 < f2 in *F_FILT"},
        {"*F_FILT BP 10 20 60 50", "f4 < f3 in *F_FILT"},
        {"*F_FILT BP 10 11 60 80", "f2 - f1 < Resolvable Frequency Limit (=     2 Hz) in *F_FILT"},
        {"*F_FILT BP 10 20 21 80", "f3 - f2 < Resolvable Frequency Limit (=     2 Hz) in *F_FILT"},
        {"*F_FILT BR 10 20 60 61", "f4 - f3 < Resolvable Frequency Limit (=     2 Hz) in *F_FILT"},
        {"*F_FILT BP 10 20 60 501", "f4 > Nyquist Frequency (=  500 Hz) in *F_FILT"},
        {"*F_FILT LC 20 10", "f2 < f1 in *F_FILT"},
        {"*F_FILT HC 10 11", "f2 - f1 < Resolvable Frequency Limit (=     2 Hz) in *F_FILT"},
        {"*F_FILT LC 400 501", "f2 > Nyquist Frequency (=  500 Hz) in *F_FILT"},
    };
    for (const auto& c : cases) expect_card_error(std::string(c.card) + "\n", c.card, c.message);
    // No data cards belong to *F_FILT.
    expect_card_error("*F_FILT LC 10 20\nGATE 1 2\n", "GATE 1 2",
                      "Invalid card found @card:read_next_defcard");
    // The limits themselves are accepted.
    EXPECT_EQ(run_cards("*F_FILT BP 10 12 14 500\n*OUTF out.dat\n").status, 0) << last.out;
    // A step of 2 Hz passes because it is still above 1.953125.
    EXPECT_EQ(run_cards("*F_FILT HC 10 12\n*OUTF out.dat\n").status, 0) << last.out;
}

TEST_F(FFiltRun, TransformLengthFollowsTheSampleCount) {
    // 513 samples of 1 ms take 1024 points: 0.98 Hz apart, so 1 Hz is resolvable.
    input(1, 513, 1000, sines);
    // The same 1 Hz steps would be refused at 512 samples, where the spacing is 1.95 Hz: one
    // sample more doubles the transform and halves the spacing.
    EXPECT_EQ(run_cards("*F_FILT BP 10 11 12 500\n*OUTF out.dat\n").status, 0) << last.out;
    // 4096 is the longest transform and is already a power of two, so it needs no padding. One
    // sample more would call for 8192 points.
    input(1, 4096, 1000, sines);
    EXPECT_EQ(run_cards("*F_FILT BP 10 11 12 500\n*OUTF out.dat\n").status, 0) << last.out;
    input(1, 4097, 1000, sines);
    run_cards("*F_FILT BP 10 20 60 80\n*OUTF out.dat\n");
    EXPECT_EQ(last.status, 1);
    EXPECT_TRUE(printed("\nError:   Too Big Number of Samples for Complex Array (Max. = 4096)"))
        << last.out;
    // The successful runs above wrote a file of this name, so the check also shows that no older
    // result is left behind after the failing run.
    EXPECT_FALSE(testsupport::file_exists(dir.file("out.dat")));
}

TEST_F(FFiltRun, LiveDeadAndEmptyTraces) {
    // 2 ms: 0.9765625 Hz apart.  Trace 2 is dead, trace 3 all zeros.
    auto in = input(3, 512, 2000, [](int c, int n) { return c == 3 ? int16_t{0} : sines(c, n); });
    word(in[1].header, seis::kTraceId) = 2;
    // Marker values that differ from the card's frequencies: afterwards they tell which headers
    // the filter wrote to and which it left alone.
    for (auto& t : in) {
        word(t.header, seis::kLowCut) = 7;
        word(t.header, seis::kHighCut) = 8;
    }
    // The headers were changed after input() had written the file, so it has to be written again.
    testsupport::write_traces(dir.file("in.dat"), in);

    ASSERT_EQ(run_cards("*F_FILT BP 10 20 60 80\n*OUTF out.dat\n").status, 0) << last.out;
    auto out = output();
    ASSERT_EQ(out.size(), 3u);
    // Only the 30.27 Hz sine is left, at the input's peak amplitude.
    const int p = peak(in[0].samples);
    // The sine that passes went in with amplitude 6000 but comes out at p, the peak of the sum of
    // both sines: the filtered trace is rescaled to the input's peak. The 146.48 Hz sine lies
    // above f4 = 80 and is gone.
    for (int n = 0; n < 512; ++n)
        ASSERT_NEAR(out[0].samples[static_cast<size_t>(n)], p * std::sin(2 * M_PI * 31 * n / 512),
                    3.0)
            << n;
    EXPECT_EQ(peak(out[0].samples), p);
    EXPECT_EQ(out[1].samples, in[1].samples);
    EXPECT_EQ(out[2].samples, in[2].samples);
    // A band pass records f2 and f3, the edges of its flat part, and not f1 and f4. The dead trace
    // keeps its 7 and 8. The trace of zeros counts as live: its samples cannot change, but its
    // header is still updated.
    const int16_t words[3][2] = {{20, 60}, {7, 8}, {20, 60}};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(word(out[k].header, seis::kLowCut), words[k][0]) << k;
        EXPECT_EQ(word(out[k].header, seis::kHighCut), words[k][1]) << k;
    }
    const auto first = out;

    // The same run gives the same samples.
    ASSERT_EQ(run_cards("*F_FILT BP 10 20 60 80\n*OUTF out.dat\n").status, 0) << last.out;
    // The same samples (the history-file name in word# 92 moves on).
    const auto again = output();
    ASSERT_EQ(again.size(), first.size());
    for (size_t k = 0; k < first.size(); ++k)
        EXPECT_TRUE(again[k].samples == first[k].samples) << k;

    // The other forms leave words 75 and 76 alone.
    for (const char* card :
         {"*F_FILT BR 10 20 60 80\n", "*F_FILT LC 60 80\n", "*F_FILT HC 60 80\n"}) {
        // Each form leaves one of the two sines: the band reject and the low cut remove 30.27 Hz,
        // the high cut removes 146.48 Hz. The survivor is scaled back to the peak p, so the
        // samples must differ from the input although the peak does not.
        ASSERT_EQ(run_cards(std::string(card) + "*OUTF out.dat\n").status, 0) << last.out;
        out = output();
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(word(out[0].header, seis::kLowCut), 7) << card;
        EXPECT_EQ(word(out[0].header, seis::kHighCut), 8) << card;
        EXPECT_EQ(peak(out[0].samples), p) << card;
        EXPECT_NE(out[0].samples, in[0].samples) << card;
    }
}

// A survey of noisy traces of 1,500 samples at 2 ms (2,048 points): every
// sample as the straightforward filter gives it.
TEST_F(FFiltRun, SurveyAsTheStraightforwardFilter) {
    // The shift leaves 15 bits, so the noise runs from -16384 to 16383. A spike of 15000 is added
    // where n % 211 equals the channel, at a different place on each trace; the largest sum,
    // 31383, still fits int16_t.
    const auto in = input(48, 1500, 2000, [](int c, int n) {
        const uint32_t h = static_cast<uint32_t>(c * 7919 + n * 104729) * 2654435761u;
        return static_cast<int16_t>(static_cast<int>(h >> 17) - 16384 + (n % 211 == c ? 15000 : 0));
    });
    const float df = spectrum_spacing(2048, 0.5f).df;
    ASSERT_EQ(run_cards("*F_FILT BP 8 12 50 60\n*OUTF out.dat\n").status, 0) << last.out;
    const auto out = output();
    ASSERT_EQ(out.size(), in.size());
    // The samples are compared without any tolerance, so a reordering of the floating-point steps
    // that moves a single truncated value by 1 fails here.
    for (size_t k = 0; k < in.size(); ++k)
        ASSERT_EQ(out[k].samples,
                  reference::filter(in[k].samples, 2048, BAND_PASS, {8, 12, 50, 60}, df))
            << k;
}

TEST_F(FFiltRun, ObjectAndPhaseTraces) {
    input(1, 512, 2000, sines);
    // The second argument asks for the debug output that debug() reads below; the other runs in
    // this file leave it off.
    ASSERT_EQ(run_cards("*F_FILT LC 10 20\n*OUTF out.dat\n", true).status, 0) << last.out;
    const std::string d = debug();
    for (const char* text : {"F_Filt ", "\n*F_FILT ", "~Filt "})
        EXPECT_NE(d.find(text), std::string::npos) << text << "\n" << d;
    // find gives the first occurrence, so this checks that the object is announced before the line
    // for its destruction, whatever is printed later.
    EXPECT_LT(d.find("F_Filt "), d.find("~Filt "));
    EXPECT_NE(last.out.find("\n*F_FILT "), std::string::npos) << last.out;
}

}  // namespace
}  // namespace filter_test
