// *SCAL through the real program: listing, card errors and a scaled trace.
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/edit_run.h"

namespace edit_test {
namespace {

using V = std::vector<int16_t>;

int16_t alternating(int, int, int i) {
    return static_cast<int16_t>((i % 2 ? -1 : 1) * 1000);
}

class ScalRun : public TremoRun {};

TEST_F(ScalRun, ListsWindowMadeOddOptionAndMean) {
    input(testsupport::raw_records({1}, 1, 1000, 2000, alternating));  // 2 s at 2 ms
    struct Case {
        const char* card;
        const char* listing;
        int late;  // level of the samples from the processing start on
    } cases[] = {
        {"*SCAL 500 1\n",
         "*SCAL 500 1\n  AGC Scaling : Window length, expanded to (odd samples) 502 ms"
         "                Average-value-mean option\n"
         "                Reference mean = 50\n*OUTF out.dat\n",
         1000},
        {"*SCAL\n",  // samp / 4 = 250 samples, made odd
         "*SCAL\n  AGC Scaling : Window length, expanded to (odd samples) 502 ms"
         "                Average-value-mean option\n"
         "                Reference mean = 50\n*OUTF out.dat\n",
         1000},
        // Not expanded: the blank before the length stays alone.  The first
        // 100 samples keep their level, 10 times the reference mean the rest
        // is scaled to.
        {"*SCAL 502 2 100 200\n",
         "*SCAL 502 2 100 200\n  AGC Scaling : Window length,  502 ms"
         "                Root-mean-square option\n"
         "                Reference mean = 100\n"
         "                Processing Start Time 200 ms\n*OUTF out.dat\n",
         100},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run_cards(std::string(c.card) + "*OUTF out.dat\n").status, 0) << last.out;
        EXPECT_NE(list().find(c.listing), std::string::npos) << list();
        // A trace of one level keeps it, up to the truncation of the rescaling.
        auto out = output();
        ASSERT_EQ(out.size(), 1u);
        const int start = c.late == 1000 ? 0 : 100;
        for (int i = 0; i < 1000; ++i) {
            const int level = i < start ? 1000 : c.late;
            const int got = out[0].samples[static_cast<size_t>(i)] * (i % 2 ? -1 : 1);
            ASSERT_LE(got, level) << c.card << i;
            ASSERT_GE(got, level - 1) << c.card << i;
        }
    }
}

TEST_F(ScalRun, EqualisesAQuietPart) {
    // +-4000 for the first 200 samples, +-40 after; window 11 samples.
    input(testsupport::raw_records({1}, 2, 400, 2000, [](int, int c, int i) {
        const int level = i < 200 ? 4000 : 40;
        return static_cast<int16_t>((i % 2 ? -1 : 1) * level * c);
    }));
    ASSERT_EQ(run_cards("*SCAL 22 1\n*OUTF out.dat\n").status, 0) << last.out;
    auto out = output();
    ASSERT_EQ(out.size(), 2u);
    for (size_t t = 0; t < 2; ++t) {
        const auto& s = out[t].samples;
        EXPECT_EQ(s[300], s[100]) << t;
        EXPECT_EQ(s[301], -s[100]) << t;
        EXPECT_GT(s[100], 1000 * static_cast<int>(t + 1)) << t;
        int peak = 0;
        for (int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_GE(peak, 4000 * static_cast<int>(t + 1) - 1) << t;
        EXPECT_LE(peak, 4000 * static_cast<int>(t + 1)) << t;
    }
}

TEST_F(ScalRun, CardErrors) {
    input(testsupport::raw_records({1}, 1, 100, 2000, alternating));  // 200 ms
    struct Case {
        const char* card;
        const char* message;
    } cases[] = {
        {"*SCAL 20 1 50 0 9", "Too many parameters"},
        {"*SCAL 20 3", "*SCAL: option = 1 or 2 only"},
        {"*SCAL 20 0", "*SCAL: option = 1 or 2 only"},
        {"*SCAL 8", "Too small window (< 5 samples)"},
        {"*SCAL 202", "Too big window (> 100 samples)"},
        {"*SCAL 20 1 0", "*SCAL: Field #3 is invalid"},
        {"*SCAL 20 1 -50", "*SCAL: Field #3 is invalid"},
        {"*SCAL 20 1 50 -2", "*SCAL: Field #4 is invalid"},
        {"*SCAL 20 1 50 200", "*SCAL: Field #4 is invalid"},
    };
    for (const auto& c : cases) expect_card_error(c.card, c.message);
    // The largest window and the last start time are taken.
    EXPECT_EQ(run_cards("*SCAL 200 1 50 198\n*OUTF out.dat\n").status, 0) << last.out;
}

}  // namespace
}  // namespace edit_test
