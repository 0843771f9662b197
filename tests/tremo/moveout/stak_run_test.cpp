// *STAK through the real program: fold, peak 5000, dead records, options and
// card errors.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/gathers.h"

namespace moveout_test {
namespace {

using seis::word;

int16_t wiggle(int cdp, int offset, int i) {
    return static_cast<int16_t>(2000.0 * std::sin(0.21 * i + 0.001 * offset) + 37.0 * cdp -
                                300.0 * (i % 5));
}

// Three records: 12 live traces; 4 dead traces; 5 traces of which 2 are dead.
std::vector<TraceData> three_records() {
    std::vector<int> twelve, four = {0, 100, 200, 300}, five = {50, 150, 250, 350, 450};
    for (int k = 0; k < 12; ++k) twelve.push_back(100 * k);
    auto in = gathers({10}, twelve, 120, 2000, wiggle);
    auto dead = gathers({11}, four, 120, 2000, wiggle);
    for (auto& t : dead) word(t.header, seis::kTraceId) = seis::kDeadTrace;
    auto mixed = gathers({12}, five, 120, 2000, wiggle);
    word(mixed[1].header, seis::kTraceId) = seis::kDeadTrace;
    word(mixed[4].header, seis::kTraceId) = seis::kDeadTrace;
    in.insert(in.end(), dead.begin(), dead.end());
    in.insert(in.end(), mixed.begin(), mixed.end());
    return in;
}

// The stack of the live traces of in[first, last), scaled so that its
// largest sum becomes 5000.
std::vector<double> expected_stack(const std::vector<TraceData>& in, size_t first, size_t last) {
    std::vector<double> sum(in[first].samples.size(), 0.0);
    for (size_t k = first; k < last; ++k)
        if (word(in[k].header, seis::kTraceId) == seis::kLiveTrace)
            for (size_t i = 0; i < sum.size(); ++i) sum[i] += in[k].samples[i];
    double peak = 1.0;
    for (double s : sum) peak = std::max(peak, std::fabs(s));
    for (double& s : sum) s = s * 5000.0 / peak;
    return sum;
}

int peak_of(const std::vector<int16_t>& s) {
    int p = 0;
    for (int16_t v : s) p = std::max(p, std::abs(static_cast<int>(v)));
    return p;
}

class StakRun : public TremoRun {};

TEST_F(StakRun, OneTracePerRecordWithFoldAndPeak5000) {
    const auto in = three_records();
    input(in);
    for (const char* option : {"", " 2"}) {
        ASSERT_EQ(run_cards(std::string("*STAK") + option + "\n*OUTF out.dat\n").status, 0)
            << last.out;
        EXPECT_NE(list().find(*option ? "  Use square root of actual folds to average\n"
                                      : "  Use actual folds to average\n"),
                  std::string::npos);
        auto out = output();
        ASSERT_EQ(out.size(), 3u) << option;

        const size_t ends[] = {0, 12, 16, 21};
        const int folds[] = {12, 0, 3};
        for (size_t r = 0; r < 3; ++r) {
            const auto& h = out[r].header;
            const auto& last_in = in[ends[r + 1] - 1].header;
            EXPECT_EQ(word(h, seis::kRecordIndexCode), seis::kCdpStackData);
            EXPECT_EQ(word(h, seis::kFold), folds[r]);
            EXPECT_EQ(word(h, seis::kEndOfRecord), 1);
            EXPECT_EQ(word(h, seis::kCdp), word(last_in, seis::kCdp));
            EXPECT_EQ(word(h, seis::kOffset),
                      word(last_in, seis::kOffset));  // the last trace's words
        }
        for (size_t r : {0u, 2u}) {
            EXPECT_EQ(word(out[r].header, seis::kTraceId), seis::kLiveTrace);
            EXPECT_EQ(peak_of(out[r].samples), 5000) << option << " record " << r;
            auto e = expected_stack(in, ends[r], ends[r + 1]);
            for (size_t i = 0; i < e.size(); ++i)
                EXPECT_NEAR(out[r].samples[i], std::trunc(e[i]), 1.0)
                    << option << " record " << r << " sample " << i;
        }
        // The record of dead traces gives one dead trace of zeros.
        EXPECT_EQ(word(out[1].header, seis::kTraceId), seis::kDeadTrace);
        EXPECT_EQ(out[1].samples, std::vector<int16_t>(120, 0));
    }
}

// Raw field records carry no end-of-record mark: *STAK would hold every
// trace and write nothing, so the run is refused before any file is touched
// and an earlier output stays byte for byte.
TEST_F(StakRun, WithoutEndOfRecordMarksTheRunIsRefused) {
    auto in = gathers({1, 2}, {0, 100, 200}, 40, 2000, wiggle);
    for (auto& t : in) word(t.header, seis::kEndOfRecord) = 0;
    input(in);
    const std::string old(537, 'o');
    testsupport::write_file(dir.file("out.dat"), old);
    ASSERT_EQ(run_cards("*STAK\n*OUTF out.dat\n").status, 1) << last.out;
    EXPECT_TRUE(
        printed("\n        *STAK\n         *STAK: no trace of input file in.dat (records 1 "
                "to 2) ends a record (word# 88 = 1):\n         nothing would be stacked"))
        << last.out;
    EXPECT_EQ(testsupport::read_file(dir.file("out.dat")), old);
    EXPECT_FALSE(printed("Finish Processing.")) << last.out;
    // A mark outside the records processed does not count.
    word(in[2].header, seis::kEndOfRecord) = 1;
    input(in);
    ASSERT_EQ(run(">>START\n*INPF in.dat 2 2\n*STAK\n*OUTF out.dat\n>>END\n").status, 1)
        << last.out;
    EXPECT_EQ(testsupport::read_file(dir.file("out.dat")), old);
}

// Traces after the last mark are not stacked, and said to be left out.
TEST_F(StakRun, TracesAfterTheLastMarkAreNamedInAWarning) {
    auto in = gathers({1, 2}, {0, 100, 200}, 40, 2000, wiggle);
    for (size_t k = 3; k < in.size(); ++k) word(in[k].header, seis::kEndOfRecord) = 0;
    input(in);
    ASSERT_EQ(run_cards("*STAK\n*OUTF out.dat\n").status, 0) << last.out;
    EXPECT_EQ(output().size(), 1u);
    EXPECT_TRUE(
        printed("\nWarning: 3 live traces after the last end-of-record mark (word# 88 = 1) are "
                "not stacked\a\n"))
        << last.out;
}

TEST_F(StakRun, CardErrors) {
    input(gathers({1}, {0}, 40, 2000, wiggle));
    struct Case {
        const char* cards;
        const char* line;
        const char* message;
    } cases[] = {
        {"*STAK 3\n", "*STAK 3", "*STAK: Option must be either 1 or 2"},
        {"*STAK 0\n", "*STAK 0", "*STAK: Option must be either 1 or 2"},
        {"*STAK 1 2\n", "*STAK 1 2", "Too many parameters"},
        {"*STAK\n*STAK 2\n", "*STAK 2", "Allow only one *STAK per pass"},
    };
    for (const auto& c : cases) {
        run_cards(std::string(c.cards) + "*OUTF out.dat\n");
        EXPECT_EQ(last.status, 1) << c.cards;
        EXPECT_TRUE(
            printed(std::string("\n        ") + c.line + "\n         " + c.message + "\a\n"))
            << c.cards << last.out;
    }
}

}  // namespace
}  // namespace moveout_test
