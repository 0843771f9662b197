// *RESP through the real program: listing, headers and run parameters after
// it, card errors.
#include <string>
#include <vector>

#include "tests/support/edit_run.h"

namespace edit_test {
namespace {

using seis::word;
using V = std::vector<int16_t>;

// A sawtooth of period 50 whose slope grows with the channel: neighbouring samples differ, so
// picking the wrong sample or the wrong trace shows up.
int16_t wave(int, int c, int i) {
    return static_cast<int16_t>((i % 50) * 10 * c - 200);
}

class RespRun : public TremoRun {};

TEST_F(RespRun, KeepsEveryOtherSampleAndDoublesTheInterval) {
    auto in = testsupport::raw_records({1, 2}, 2, 1000, 1000, wave);
    // One trace is dead on input, to check that resampling is applied to dead traces too, unlike
    // the mutes and the polarity reversal. A file of mixed sample counts would result otherwise.
    word(in[1].header, seis::kTraceId) = seis::kDeadTrace;
    input(in);
    ASSERT_EQ(run_cards("*RESP 2\n*OUTF out.dat\n").status, 0) << last.out;
    EXPECT_NE(list().find("*RESP 2\nResampling (ratio =       2)\n*OUTF out.dat\n"),
              std::string::npos)
        << list();
    EXPECT_NE(list().find("  Number of samples = 500\n"), std::string::npos) << list();
    auto out = output();
    ASSERT_EQ(out.size(), 4u);
    for (size_t t = 0; t < 4; ++t) {
        EXPECT_EQ(word(out[t].header, seis::kSampleCount), 500) << t;
        EXPECT_EQ(word(out[t].header, seis::kSampleInterval), 2000) << t;
        V expected;
        // Picking keeps samples 0, 2, 4 and so on of the input, 500 out of 1000.
        for (size_t i = 0; i < 1000; i += 2) expected.push_back(in[t].samples[i]);
        EXPECT_EQ(out[t].samples, expected) << t;
    }
    // The dead trace stays dead, at the rate of the others.
    EXPECT_EQ(word(out[1].header, seis::kTraceId), seis::kDeadTrace);
}

TEST_F(RespRun, AveragesAndLaterOperationsSeeTheNewRate) {
    auto in = testsupport::raw_records(
        {1}, 1, 1001, 1000, [](int, int, int i) { return static_cast<int16_t>(i % 2 ? 4 : 3); });
    // 1001 / 3 = 333.67 is rounded up to 334 samples, so the last one stands for an incomplete
    // group.
    input(in);
    // *EDRV negates the run's samples, now 334.
    ASSERT_EQ(run_cards("*RESP 3 1\n*EDRV\n*OUTF out.dat\n").status, 0) << last.out;
    EXPECT_NE(list().find("*RESP 3 1\nResampling (ratio =       3) with Averaging\n"),
              std::string::npos);
    auto out = output();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(word(out[0].header, seis::kSampleCount), 334);
    EXPECT_EQ(word(out[0].header, seis::kSampleInterval), 3000);
    ASSERT_EQ(out[0].samples.size(), 334u);
    // The first 333 outputs come from full groups, samples 0 to 998. The means 3.33 and 3.67 round
    // to 3 and 4, and *EDRV turns them negative.
    for (size_t i = 0; i < 333; ++i) {
        // Groups 3 4 3 (10 / 3) and 4 3 4 (11 / 3) alternate.
        EXPECT_EQ(out[0].samples[i], i % 2 ? -4 : -3) << i;
    }
    EXPECT_EQ(out[0].samples[333], -2);  // samples 999 and 1000: (4 + 3) / 3
}

TEST_F(RespRun, RatioOneLeavesTheTraceAlone) {
    auto in = testsupport::raw_records({1}, 2, 100, 2000, wave);
    input(in);
    // Averaging is switched on as well: a group of one sample is its own mean, so nothing may
    // change.
    ASSERT_EQ(run_cards("*RESP 1 1\n*OUTF out.dat\n").status, 0) << last.out;
    auto out = output();
    ASSERT_EQ(out.size(), 2u);
    for (size_t t = 0; t < 2; ++t) {
        EXPECT_EQ(out[t].samples, in[t].samples);
        EXPECT_EQ(word(out[t].header, seis::kSampleCount), 100);
        EXPECT_EQ(word(out[t].header, seis::kSampleInterval), 2000);
    }
}

TEST_F(RespRun, KeepsTheRecordLengthOfTheRun) {
    auto in = testsupport::raw_records({1}, 1, 100, 2000, wave);  // 200 ms
    input(in);
    // The *INPF card here limits the run to 100 ms of the 200 ms in the file. That is 50 samples
    // at 2 ms, and resampling by 2 must leave 25 of them at 4 ms, not 50.
    ASSERT_EQ(run(">>START\n*INPF in.dat 1 1 100\n*RESP 2\n*OUTF out.dat\n>>END\n").status, 0)
        << last.out;
    auto out = output();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(word(out[0].header, seis::kSampleCount), 25);
    EXPECT_EQ(word(out[0].header, seis::kSampleInterval), 4000);
    V expected;
    // Sample 48 is the last one picked; nothing from the second half of the input may appear.
    for (size_t i = 0; i < 50; i += 2) expected.push_back(in[0].samples[i]);
    EXPECT_EQ(out[0].samples, expected);
}

TEST_F(RespRun, CardErrors) {
    input(testsupport::raw_records({1}, 1, 100, 2000, wave));
    struct Case {
        const char* card;
        const char* message;
    } cases[] = {
        {"*RESP 2 1 0", "*Resp: Need at most 3 parameter-fields"},
        {"*RESP", " *RESP needs more parameter..at least 2\n"},
        {"*RESP 0", "*RESP: Field #1 is invalid"},
        {"*RESP -2", "*RESP: Field #1 is invalid"},
        {"*RESP 201", "*RESP: Field #1 is invalid"},
        {"*RESP 2 3", "Field# 2 must be either 0 or 1"},
        {"*RESP 20", "*RESP: Sample interval 2000 microsec x 20 exceeds 32767 microsec"},
    };
    // The last case depends on the input's interval: 2000 * 20 = 40000 microseconds is above the
    // limit of 32767, although a ratio of 20 would do at a shorter interval.
    for (const auto& c : cases) expect_card_error(c.card, c.message);
}

}  // namespace
}  // namespace edit_test
