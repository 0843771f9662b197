// *AUED through the real program: listing, the two lists copied into the
// list file, killing of bad traces, card errors.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/edit_run.h"

namespace edit_test {
namespace {

using seis::word;

// Channel 2: one level everywhere (bad); 3: zero (bad); 4: a quiet window
// and a strong rest (ratio above 999.99); others: quiet window, rest 1000.
int16_t survey(int, int c, int i) {
    // The sign alternates from sample to sample. The ratio depends on squares, so it is the same
    // as for a steady level.
    const int sign = i % 2 ? -1 : 1;
    if (c == 2) return static_cast<int16_t>(100 * sign);
    if (c == 3) return 0;
    if (i < 50) return static_cast<int16_t>(sign);
    return static_cast<int16_t>((c == 4 ? 10000 : 1000) * sign);
}

// The ratio of a channel of survey(), computed apart in double precision.
double ratio(int c) {
    // Sums of squares: n takes samples 0 to 49, which are the 100 ms noise window at 2 ms, and s
    // takes the other 150. Record 0 will do because survey() ignores the record.
    double n = 0, s = 0;
    for (int i = 0; i < 200; ++i) {
        const double x = survey(0, c, i);
        (i < 50 ? n : s) += x * x;
    }
    // Channel 3 is zero throughout, so without this return its ratio would be 0 / 0.
    if (n == 0) return 0;
    // The signal root is divided by the full trace length of 200, not by the 150 samples summed.
    // Channel 1 has sqrt(150 * 1000 * 1000) / 200 = 61.24 over sqrt(50) / 50 = 0.1414, which is
    // 433.01; channel 2 gets 0.43 and channel 4 about 4330.
    return (std::sqrt(s) / 200) / (std::sqrt(n) / 50);
}

std::string formatted(double r) {
    char b[32];
    // Ratios above 999.99 switch to an exponent without decimals, which keeps the column narrow:
    // 433.01 prints as " 433.01" and 4330 as "  4E+03".
    std::snprintf(b, sizeof b, r > 999.99 ? " %6.0E" : " %5.2lf", r);
    return b;
}

class AuedRun : public TremoRun {};

TEST_F(AuedRun, ListsRatiosAndBadTraces) {
    input(testsupport::raw_records({1, 2}, 14, 200, 2000, survey));
    ASSERT_EQ(run_cards("*AUED 100\n*OUTF out.dat\n").status, 0) << last.out;
    std::string ratios;
    for (int c = 1; c <= 14; ++c) {
        ratios += formatted(ratio(c));
        // A row of the listing holds 12 ratios; channels 13 and 14 go on a second row indented by
        // five blanks.
        if (c == 12) ratios += "\n     ";
    }
    // A literal check of the exponent form, so that the expected listing does not rest on
    // formatted() alone.
    EXPECT_EQ(formatted(ratio(4)), "  4E+03");
    const std::string expected =
        "*AUED 100\n"
        "  Automatic trace editing based on noise window 0 -> 100 ms\n"
        "  Signal-to-noise ratio threshold =  1.00\n"
        "  Options: Listing of signal-to-noise ratio\n"
        "           Listing of bad traces (with S/N ratio less than  1.00)\n"
        "           Do not omit bad traces on output file\n"
        "*OUTF out.dat\n";
    EXPECT_NE(list().find(expected), std::string::npos) << list();
    // Both records list the same ratios. Channels 2 (0.43) and 3 (0) fall below 1.00 in each of
    // them, which makes 4 bad traces.
    const std::string lists =
        "\n\nList of Signal-to-noise ratio:\n1  : " + ratios + "\n2  : " + ratios +
        "\n\nList of Bad traces from Automated Editing:\n1  :  2  3 \n2  :  2  3 " +
        "\n  Total number of bad traces = 4\n";
    EXPECT_NE(list().find(lists), std::string::npos) << list();
    // Without the kill option the traces stay live.
    for (const auto& t : output()) EXPECT_EQ(word(t.header, seis::kTraceId), seis::kLiveTrace);
}

TEST_F(AuedRun, KillsBadTracesWhichLaterOperationsSkip) {
    auto in = testsupport::raw_records({1}, 4, 200, 2000, survey);
    word(in[0].header, seis::kTraceId) = seis::kDeadTrace;  // not examined
    input(in);
    // The fields after the window set the threshold to 0.5, turn the ratio listing off, the bad
    // trace listing on and the killing on. The mute of 0 to 400 ms covers all 200 samples of a
    // live trace.
    ASSERT_EQ(run_cards("*AUED 100 0.5 0 1 1\n*EDMT\nMUTE 1 1 0 400\n*OUTF out.dat\n").status, 0)
        << last.out;
    EXPECT_NE(list().find("  Signal-to-noise ratio threshold =  0.50\n"
                          "  Options: Omit listing of signal-to-noise ratio\n"
                          "           Listing of bad traces (with S/N ratio less than  0.50)\n"
                          "           Omit bad traces on output file\n"),
              std::string::npos)
        << list();
    EXPECT_EQ(list().find("List of Signal-to-noise ratio"), std::string::npos);
    // Channel 2 is still bad at 0.43 < 0.50. Channel 1, dead on input, is neither listed nor
    // counted.
    EXPECT_NE(list().find("\n\nList of Bad traces from Automated Editing:\n1  :  2  3 "
                          "\n  Total number of bad traces = 2\n"),
              std::string::npos)
        << list();
    auto out = output();
    ASSERT_EQ(out.size(), 4u);
    // The first dead trace comes from the input, the next two from *AUED.
    const int16_t ids[] = {seis::kDeadTrace, seis::kDeadTrace, seis::kDeadTrace, seis::kLiveTrace};
    for (size_t t = 0; t < 4; ++t) {
        EXPECT_EQ(word(out[t].header, seis::kTraceId), ids[t]) << t;
        // The mute skips the dead traces and zeroes the live one.
        if (t < 3) {
            EXPECT_EQ(out[t].samples, in[t].samples) << t;
        }
    }
    EXPECT_EQ(out[3].samples, std::vector<int16_t>(200, 0));
}

TEST_F(AuedRun, CardErrors) {
    input(testsupport::raw_records({1}, 2, 100, 2000, survey));  // 200 ms
    struct Case {
        const char* card;
        const char* message;
    } cases[] = {
        {"*AUED", "*AUED: Need at least 2 parameter-fields"},
        {"*AUED 100 1 1 1 1 1", "*AUED: Need at most 6 parameter-fields"},
        {"*AUED 100 -1", "*AUED: Field #2 is invalid"},
        {"*AUED 201", "AUED: Noise window (Field# 1) too big"},
        {"*AUED -4", "*AUED: Field #1 is invalid"},
        {"*AUED 100 1 2", "Field# 3 must be either 0 or 1"},
        {"*AUED 100 1 1 1 7", "Field# 5 must be either 0 or 1"},
    };
    for (const auto& c : cases) expect_card_error(c.card, c.message);
}

}  // namespace
}  // namespace edit_test
