// The program run as a child process on small CDP-gather files, its answers
// piped in; the output file's headers and samples are checked against an
// independent moveout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "common/amplitude.h"
#include "tests/support/kelda_support.h"

namespace {

using kelda_test::reference_moveout;
using kelda_test::Trace;
using seis::word;

class KeldaRun : public ::testing::Test {
  protected:
    kelda_test::ScratchDir dir;

    void input(const std::vector<Trace>& traces) {
        in_ = traces;
        kelda_test::write_traces(dir / "in.dat", traces);
    }
    std::vector<Trace> output() { return kelda_test::read_traces(dir / "out.dat"); }
    kelda_test::Result run(const std::string& answers) {
        auto r = kelda_test::run_kelda(dir, answers);
        EXPECT_EQ(r.status, 0) << r.screen;
        return r;
    }

    std::vector<Trace> in_;
};

double sample_interval(const Trace& t) {
    return word(t.h, seis::kSampleInterval) * 1e-6;
}

double offset(const Trace& t) {
    return double(word(t.h, seis::kOffset)) / word(t.h, seis::kHorizontalMultiplier);
}

// Output samples of the moveout of one input trace: truncated toward zero.
void expect_moveout(const Trace& out, const Trace& in, double velocity, double ratio) {
    const int n = static_cast<int>(out.s.size());
    auto ref = reference_moveout(in.s, n, offset(in), sample_interval(in), velocity, ratio);
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(out.s[static_cast<size_t>(i)], std::trunc(ref[static_cast<size_t>(i)]), 1)
            << "sample " << i << " of the trace with offset " << offset(in);
}

// A stacked trace: the mean of the moveout of the given input traces.
void expect_stack(const Trace& out, const std::vector<Trace>& traces, double velocity,
                  double ratio) {
    const int n = static_cast<int>(out.s.size());
    std::vector<double> sum(static_cast<size_t>(n), 0.0);
    for (const Trace& in : traces) {
        auto ref = reference_moveout(in.s, n, offset(in), sample_interval(in), velocity, ratio);
        for (int i = 0; i < n; ++i) sum[static_cast<size_t>(i)] += ref[static_cast<size_t>(i)];
    }
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(out.s[static_cast<size_t>(i)],
                    std::trunc(sum[static_cast<size_t>(i)] / double(traces.size())), 1)
            << "sample " << i;
}

void expect_separator(const Trace& t, int velocity, int nsamp) {
    EXPECT_EQ(word(t.h, seis::kCdp), velocity);
    EXPECT_EQ(word(t.h, seis::kTraceId), seis::kSeparatorTrace);
    EXPECT_EQ(word(t.h, seis::kEndOfRecord), 1);
    EXPECT_EQ(word(t.h, seis::kSampleCount), nsamp);
    EXPECT_EQ(t.s, std::vector<int16_t>(static_cast<size_t>(nsamp), 0));
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Two velocities over one group of 3 CDPs of 24 traces, no stack:
// 24 x 3 + 1 traces per velocity, 146 in all.
TEST_F(KeldaRun, PanelsWithoutStack) {
    auto traces = kelda_test::gathers({1, 2, 3}, 24, 200, 2000);
    for (Trace& t : traces) {  // sorted CDP data: word# 1 must become 1
        word(t.h, seis::kRecordIndexCode) = seis::kSortedData;
        word(t.h, seis::kRecordKeyWord) = seis::kCdp;
        word(t.h, seis::kHistoryLength) = 77;
    }
    input(traces);
    auto r = run("in.dat\nout.dat\n\n\n\n\n\n\n2000\n3000\n\n");
    auto out = output();
    ASSERT_EQ(out.size(), 146u);
    const int velocities[] = {2000, 3000};
    for (int p = 0; p < 2; ++p) {
        for (int k = 0; k < 72; ++k) {
            const Trace& o = out[static_cast<size_t>(73 * p + k)];
            const Trace& in = in_[static_cast<size_t>(k)];
            seis::Header want = in.h;
            word(want, seis::kRecordIndexCode) = seis::kCdpGatherData;
            EXPECT_EQ(o.h, want) << "trace " << k;
            expect_moveout(o, in, velocities[p], 0.5);
        }
        const Trace& sep = out[static_cast<size_t>(73 * p + 72)];
        expect_separator(sep, velocities[p], 200);
        // The rest of the separator's header is the last trace read: the file's last.
        EXPECT_EQ(word(sep.h, seis::kTraceNumber), 24);
        EXPECT_EQ(word(sep.h, seis::kOffset), word(in_.back().h, seis::kOffset));
    }
    const std::string cdps = repeat("   1", 24) + repeat("   2", 24) + repeat("   3", 24);
    EXPECT_NE(r.screen.find("\nVELOCITY: CDPs\n   2000:" + cdps + "\n   3000:" + cdps + "\n"),
              std::string::npos)
        << r.screen;
}

// The same with stack: 3 + 1 traces per velocity.
TEST_F(KeldaRun, PanelsWithStack) {
    input(kelda_test::gathers({1, 2, 3}, 24, 200, 2000));
    auto r = run("in.dat\nout.dat\n\n\n\n\n\n1\n2000\n3000\n\n");
    auto out = output();
    ASSERT_EQ(out.size(), 8u);
    const int velocities[] = {2000, 3000};
    for (int p = 0; p < 2; ++p) {
        for (int c = 0; c < 3; ++c) {
            const Trace& o = out[static_cast<size_t>(4 * p + c)];
            EXPECT_EQ(word(o.h, seis::kRecordIndexCode), seis::kCdpStackData);
            EXPECT_EQ(word(o.h, seis::kCdp), c + 1);
            EXPECT_EQ(word(o.h, seis::kEndOfRecord), 1);
            EXPECT_EQ(word(o.h, seis::kTraceId), seis::kLiveTrace);
            EXPECT_EQ(word(o.h, seis::kSampleCount), 200);
            // Header last read: the first trace of the next CDP, or the file's last.
            EXPECT_EQ(word(o.h, seis::kTraceNumber), c < 2 ? 1 : 24);
            std::vector<Trace> gather(in_.begin() + 24 * c, in_.begin() + 24 * (c + 1));
            expect_stack(o, gather, velocities[p], 0.5);
        }
        expect_separator(out[static_cast<size_t>(4 * p + 3)], velocities[p], 200);
    }
    EXPECT_NE(r.screen.find("\n   2000:   1   2   3\n   3000:   1   2   3\n"), std::string::npos)
        << r.screen;
}

// Stacked panels of traces with kept factors: of one factor, the counts as
// without one and that factor; of factors a hundredfold apart, the mean of
// the amplitudes, requantised with a factor of its own.
TEST_F(KeldaRun, StackedPanelsAddAmplitudes) {
    auto traces = kelda_test::gathers({1, 2}, 12, 200, 2000);
    for (Trace& t : traces) seis::set_kept_factor(t.h, 0.5f);
    input(traces);
    run("in.dat\nout.dat\n\n\n\n\n\n1\n2000\n\n");
    auto out = output();
    ASSERT_EQ(out.size(), 3u);
    for (int c = 0; c < 2; ++c) {
        std::vector<Trace> gather(in_.begin() + 12 * c, in_.begin() + 12 * (c + 1));
        expect_stack(out[static_cast<size_t>(c)], gather, 2000, 0.5);
        EXPECT_EQ(seis::kept_factor(out[static_cast<size_t>(c)].h), 0.5f);
    }
    EXPECT_FALSE(seis::has_kept_factor(out[2].h));  // the separator has no amplitudes

    for (size_t k = 0; k < traces.size(); ++k)
        seis::set_kept_factor(traces[k].h, k % 3 == 1 ? 1.0f : 0.01f);
    input(traces);
    run("in.dat\nout.dat\n\n\n\n\n\n1\n2000\n\n");
    out = output();
    ASSERT_EQ(out.size(), 3u);
    for (int c = 0; c < 2; ++c) {
        const Trace& o = out[static_cast<size_t>(c)];
        const size_t n = o.s.size();
        std::vector<double> mean(n, 0.0);
        double peak = 0;
        for (size_t k = 12 * static_cast<size_t>(c); k < 12 * static_cast<size_t>(c + 1); ++k) {
            const Trace& in = in_[k];
            const auto ref = reference_moveout(in.s, static_cast<int>(n), offset(in),
                                               sample_interval(in), 2000, 0.5);
            for (size_t i = 0; i < n; ++i) mean[i] += seis::kept_factor(in.h) * ref[i] / 12.0;
        }
        for (double v : mean) peak = std::max(peak, std::fabs(v));
        const double f = seis::kept_factor(o.h);
        EXPECT_NEAR(f, peak / seis::kRequantisePeak, peak / seis::kRequantisePeak * 1e-3);
        for (size_t i = 0; i < n; ++i)
            ASSERT_NEAR(o.s[i] * f, mean[i], 0.5 * f + 1e-4 * peak)
                << "CDP " << c + 1 << " sample " << i;
    }
}

// A stretch ratio of 0 acts as 0.01, 1.5 as 0.99.
TEST_F(KeldaRun, StretchRatioLimits) {
    input(kelda_test::gathers({4}, 6, 300, 2000));
    struct {
        const char* answer;
        double ratio;
    } cases[] = {{"0", 0.01}, {"0.01", 0.01}, {"1.5", 0.99}, {"0.99", 0.99}, {"0.3", 0.3}};
    std::vector<std::vector<Trace>> outs;
    for (const auto& c : cases) {
        run(std::string("in.dat\nout.dat\n\n\n\n\n") + c.answer + "\n\n1500\n\n");
        auto out = output();
        ASSERT_EQ(out.size(), 7u) << c.answer;
        for (int k = 0; k < 6; ++k)
            expect_moveout(out[static_cast<size_t>(k)], in_[static_cast<size_t>(k)], 1500, c.ratio);
        outs.push_back(out);
    }
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(outs[0][static_cast<size_t>(k)].s, outs[1][static_cast<size_t>(k)].s);
        EXPECT_EQ(outs[2][static_cast<size_t>(k)].s, outs[3][static_cast<size_t>(k)].s);
    }
    EXPECT_NE(outs[1][5].s, outs[3][5].s);  // the mute does depend on the ratio
}

// 2000 ms at 2000 us: 1000 output samples from a 500-sample input; offset 0
// copies the input, and samples past the input's length are 0.
TEST_F(KeldaRun, LongerRecordAndZeroOffset) {
    auto traces = kelda_test::gathers({1}, 2, 500, 2000);
    word(traces[0].h, seis::kOffset) = 0;
    input(traces);
    auto r = run("in.dat\nout.dat\n\n\n\n2000\n\n\n2400\n\n");
    EXPECT_NE(r.screen.find("\nRecord length (ms)?        -> current = 1000: "), std::string::npos);
    auto out = output();
    ASSERT_EQ(out.size(), 3u);
    for (const Trace& o : out) ASSERT_EQ(word(o.h, seis::kSampleCount), 1000);
    std::vector<int16_t> copy = in_[0].s;
    copy.resize(1000, 0);
    EXPECT_EQ(out[0].s, copy);
    expect_moveout(out[1], in_[1], 2400, 0.5);
    for (int i = 500; i < 1000; ++i) ASSERT_EQ(out[1].s[static_cast<size_t>(i)], 0) << i;
    expect_separator(out[2], 2400, 1000);
}

// CDP 12 is missing inside the group 10..13; a dead trace of CDP 11 is
// skipped; the scan stops before CDP 14.
TEST_F(KeldaRun, MissingCdpAndDeadTrace) {
    auto traces = kelda_test::gathers({10, 11, 13, 14}, 3, 120, 4000);
    word(traces[4].h, seis::kTraceId) = seis::kDeadTrace;
    input(traces);
    for (int stack : {0, 1}) {
        SCOPED_TRACE(stack);
        run("in.dat\nout.dat\n\n13\n\n\n\n" + std::to_string(stack) + "\n2222\n\n");
        auto out = output();
        std::vector<int> cdps;
        for (const Trace& o : out) cdps.push_back(word(o.h, seis::kCdp));
        if (stack == 0) {
            EXPECT_EQ(cdps, (std::vector<int>{10, 10, 10, 11, 11, 13, 13, 13, 2222}));
            std::vector<int> numbers;
            for (const Trace& o : out) numbers.push_back(word(o.h, seis::kTraceNumber));
            EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 1, 3, 1, 2, 3, 1}));
        } else {
            ASSERT_EQ(cdps, (std::vector<int>{10, 11, 13, 2222}));
            expect_stack(out[1], {in_[3], in_[5]}, 2222, 0.5);
        }
        // The separator's header is the first trace of CDP 14, the last read.
        EXPECT_EQ(word(out.back().h, seis::kOffset), 37);
        expect_separator(out.back(), 2222, 120);
    }
}

// A group whose CDPs are all absent (12 only, between 11 and 13) gives a
// panel of its separator alone: the next CDP present is past the group.
TEST_F(KeldaRun, GroupOfAbsentCdps) {
    input(kelda_test::gathers({10, 11, 13, 14}, 2, 60, 4000));
    for (int stack : {0, 1}) {
        run("in.dat\nout.dat\n12\n12\n\n\n\n" + std::to_string(stack) + "\n2000\n3000\n\n");
        auto out = output();
        ASSERT_EQ(out.size(), 2u) << "stack " << stack;
        expect_separator(out[0], 2000, 60);
        expect_separator(out[1], 3000, 60);
    }
}

// -1 ends the list like an empty answer; a last CDP equal to the first is
// accepted.
TEST_F(KeldaRun, MinusOneEndsVelocities) {
    input(kelda_test::gathers({1, 2, 3}, 2, 100, 2000));
    auto r = run("in.dat\nout.dat\n2\n2\n\n\n\n\n2500\n-1\n3000\n");
    auto out = output();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(word(out[0].h, seis::kCdp), 2);
    EXPECT_EQ(word(out[1].h, seis::kCdp), 2);
    expect_separator(out[2], 2500, 100);
    EXPECT_NE(r.screen.find("#2 velocity = "), std::string::npos);
    EXPECT_EQ(r.screen.find("#3 velocity"), std::string::npos);
}

// Two groups of 2 CDPs, 3 apart, two velocities: group by group, velocity by
// velocity.
TEST_F(KeldaRun, GroupsWithIncrement) {
    input(kelda_test::gathers({1, 2, 3, 4, 5, 6}, 1, 80, 2000));
    auto r = run("in.dat\nout.dat\n2\n3\n2\n3\n\n\n\n1800\n2600\n\n");
    std::vector<int> cdps;
    for (const Trace& o : output()) cdps.push_back(word(o.h, seis::kCdp));
    EXPECT_EQ(cdps, (std::vector<int>{2, 3, 1800, 2, 3, 2600, 5, 6, 1800, 5, 6, 2600}));
    EXPECT_NE(r.screen.find("\nVELOCITY: CDPs\n   1800:   2   3\n   2600:   2   3\n"
                            "\nVELOCITY: CDPs\n   1800:   5   6\n   2600:   5   6\n"),
              std::string::npos)
        << r.screen;
}

// The whole screen of a run, with the calendar texts and the seconds masked.
TEST_F(KeldaRun, WholeDialogue) {
    input(kelda_test::gathers({10, 11, 12, 13, 14}, 1, 250, 4000));
    auto r = run("in.dat\nout.dat\n\n11\n2\n2\n\n\n1\n2000\n\n");
    std::string screen = std::regex_replace(
        r.screen,
        std::regex("\n {29}[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n"),
        "\n<date>\n");
    screen = std::regex_replace(screen, std::regex("Execution time = \\d+ sec"),
                                "Execution time = <s> sec");
    const std::string b23(23, ' ');
    const std::string want = b23 + "KELDA-OS/2-MSDOS  V2.5\n" + b23 + "Velocity Scan Program\n" +
                             b23 +
                             "seisproc project, 1992\n"
                             "\n     *************************************************************"
                             "\n     *            >>>>>  VELOCITY SCAN ANALYSIS  <<<<<           *"
                             "\n     *                Integer Data Version 10/20/92              *"
                             "\n     *************************************************************"
                             "\n<date>\n"
                             "\n\nInput CDP-gather data file = "
                             "\n***************************************"
                             "\n* Input Data [      in.dat]|          *"
                             "\n* First CDP|    10                    *"
                             "\n* Last  CDP|    14                    *"
                             "\n* Record Length|  1000 ms             *"
                             "\n***************************************\n"
                             "\nOutput (KELDA) data file    = "
                             "First CDP (of CDP-group#1) ?        -> current = 10: "
                             "Last CDP  (of CDP-group#1) ?        -> current = 14: "
                             "# of (CDP) Groups to be processed ? -> current = 1: "
                             "CDP Group Increment ?       -> current =  20: "
                             "\nRecord length (ms)?        -> current = 1000: "
                             "Allowable sample stretch ratio\n"
                             "(greater value gives deeper mute)\n"
                             "    (min=0.01;max=0.99)     -> current = 0.50: "
                             "\nStack? (0=DONOT STACK; 1=STACK; -> current = 0: "
                             "\nEnter trial velocities (<CR> to end; max=20) :\n"
                             "#1 velocity = #2 velocity = "
                             "\nVELOCITY: CDPs\n   2000:  10  11\n"
                             "\nVELOCITY: CDPs\n   2000:  12  13\n"
                             "\nExecution time = <s> sec\n"
                             "\n<date>\n";
    EXPECT_EQ(screen, want);
}

}  // namespace
