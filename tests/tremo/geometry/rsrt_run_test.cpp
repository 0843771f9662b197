// *RSRT through the real program, and a deck whose two sorts make a phase
// split with a temporary file between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/geometry_model.h"

namespace {

using namespace geomtest;
using seis::word;
using testsupport::TraceData;

// CDP gathers: CDP c has the offsets offsets[c - 1], in that order.
std::vector<TraceData> gathers(const std::vector<std::vector<int>>& offsets) {
    std::vector<TraceData> out;
    for (size_t c = 1; c <= offsets.size(); ++c) {
        for (size_t k = 0; k < offsets[c - 1].size(); ++k) {
            // Sample tags are built from the CDP and the zero-based position within it, so two
            // traces with equal offsets still differ in their samples and a test can tell which
            // one was written where. Word 58 holds the sample count and has to stay equal to the
            // five samples pushed below.
            TraceData t;
            word(t.header, 1) = 1;
            word(t.header, 2) = 3;
            word(t.header, 12) = static_cast<int16_t>(c);
            word(t.header, 14) = static_cast<int16_t>(k + 1);
            word(t.header, 15) = 1;
            word(t.header, 19) = static_cast<int16_t>(offsets[c - 1][k]);
            word(t.header, 58) = 5;
            word(t.header, 59) = 1000;
            for (int i = 0; i < 5; ++i)
                t.samples.push_back(tagged(static_cast<int>(c), static_cast<int>(k), i));
            out.push_back(std::move(t));
        }
    }
    return out;
}

// Six CDPs of three traces, so a divider of 2 gives three records of six. CDPs 1 and 2 share the
// offset 100, CDPs 3 and 4 share 10, 20 and 30, and CDPs 5 and 6 share 5, 6 and 7, so each joined
// pair holds ties that show how equal keys are ordered.
const std::vector<std::vector<int>> kOffsets = {{300, 200, 100}, {250, 100, 50}, {10, 20, 30},
                                                {30, 20, 10},    {5, 6, 7},      {7, 6, 5}};

// One input trace as the expected orders see it: index is its position in the input, which both
// finds its samples again and breaks ties between equal keys.
struct In {
    int index, cdp, offset;
};

std::vector<In> input_list(const std::vector<TraceData>& in) {
    std::vector<In> v;
    for (size_t i = 0; i < in.size(); ++i)
        v.push_back({static_cast<int>(i), word(in[i].header, 12), word(in[i].header, 19)});
    return v;
}

// The order of *RSRT 12 19 1 1 2: by new record (two CDPs each), then
// increasing offset; equal offsets in reverse input order.
std::vector<In> by_record_pair_and_offset(const std::vector<TraceData>& in) {
    auto order = input_list(in);
    // Comparing the index last leaves no two elements equal, so std::sort, which is not stable,
    // has just one possible result. The integer division pairs the CDPs: 1 and 2 give 0, 3 and 4
    // give 1.
    std::sort(order.begin(), order.end(), [](const In& a, const In& b) {
        int ra = (a.cdp - 1) / 2, rb = (b.cdp - 1) / 2;
        if (ra != rb) return ra < rb;
        if (a.offset != b.offset) return a.offset < b.offset;
        return a.index > b.index;
    });
    return order;
}

class RsrtRun : public ::testing::Test, public DeckRun {
  protected:
    // Checks order and words of the output against the expected input order.
    void expect_output(const std::vector<TraceData>& in, const std::vector<In>& order, int divider,
                       int trace_word, int trace_direction) {
        auto out = output();
        ASSERT_EQ(out.size(), order.size());
        for (size_t k = 0; k < out.size(); ++k) {
            SCOPED_TRACE("output trace " + std::to_string(k));
            const auto& h = out[k].header;
            // The output's word 12 carries the new record number in place of the input CDP: with
            // divider 2, CDP 4 gives (4 - 1) / 2 + 1 = 2.
            const int record = (order[k].cdp - 1) / divider + 1;
            EXPECT_EQ(out[k].samples, in[static_cast<size_t>(order[k].index)].samples);
            EXPECT_EQ(word(h, 12), record);
            EXPECT_EQ(word(h, 19), order[k].offset);
            EXPECT_EQ(word(h, 1), 1);
            EXPECT_EQ(word(h, 3), 12);
            EXPECT_EQ(word(h, 4), trace_word);
            EXPECT_EQ(word(h, 5), trace_direction);
            // The tests for the first and last trace short-circuit, so order[k - 1] and order[k +
            // 1] are not read outside the list. Word 88 is 1 on the last trace of a record and 0
            // elsewhere.
            const bool first = k == 0 || (order[k - 1].cdp - 1) / divider + 1 != record;
            const bool last_of_record =
                k + 1 == order.size() || (order[k + 1].cdp - 1) / divider + 1 != record;
            EXPECT_EQ(word(h, 14), first ? 1 : word(out[k - 1].header, 14) + 1);
            EXPECT_EQ(word(h, 88), last_of_record ? 1 : 0);
        }
    }
};

TEST_F(RsrtRun, DividerTwoJoinsCdpsOrderedByOffset) {
    auto in = gathers(kOffsets);
    input(in);
    ASSERT_EQ(run(">>START\n*INPF in.dat\n*RSRT 12 19 1 1 2\n*OUTF out.dat\n>>END\n").status, 0)
        << last.out;
    const auto order = by_record_pair_and_offset(in);
    expect_output(in, order, 2, 19, 1);
    // The tie: offset 100 of CDP 2 comes before offset 100 of CDP 1.
    auto out = output();
    // Record 1 holds input indices 0 to 5 with offsets 300, 200, 100, 250, 100, 50, which sort to
    // indices 5, 4, 2, 1, 3, 0. Output traces 1 and 2 are therefore input traces 4 and 2.
    EXPECT_EQ(word(out[1].header, 19), 100);
    EXPECT_EQ(out[1].samples, in[4].samples);
    EXPECT_EQ(out[2].samples, in[2].samples);
}

TEST_F(RsrtRun, LaterPhaseSortsTracesShortenedByTheRecordLength) {
    // *INPF keeps 3 ms (3 samples) of 5: the second phase reads a.dat, whose
    // traces are 3 samples long, and sorts it by its own trace length.
    auto in = gathers(kOffsets);
    input(in);
    ASSERT_EQ(
        run(">>START\n*INPF in.dat 1 6 3\n*OUTF a.dat\n*RSRT 12 19 1 1 2\n*OUTF out.dat\n>>END\n")
            .status,
        0)
        << last.out;
    // The full-length input still gives the expected order, because cutting the traces changes
    // neither the CDP nor the offset.
    const auto order = by_record_pair_and_offset(in);
    auto out = output();
    ASSERT_EQ(out.size(), in.size());
    for (size_t k = 0; k < out.size(); ++k) {
        const auto& from = in[static_cast<size_t>(order[k].index)].samples;
        EXPECT_EQ(out[k].samples, std::vector<int16_t>(from.begin(), from.begin() + 3)) << k;
        EXPECT_EQ(word(out[k].header, 19), order[k].offset) << k;
    }
}

TEST_F(RsrtRun, DecreasingRecordsWithoutTraceWordKeepInputOrder) {
    auto in = gathers(kOffsets);
    input(in);
    // Trace word 0 means no sort key within a record, so the direction alone decides: 1 keeps
    // input order, -1 reverses it. With records decreasing, record 3 comes first, made of input
    // indices 12 to 17, written as 12 up to 17 or as 17 down to 12.
    struct Case {
        const char* card;
        int trace_direction;
    } cases[] = {{"*RSRT 12 0 -1 1 2", 1}, {"*RSRT 12 0 -1 -1 2", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        ASSERT_EQ(run(std::string(">>START\n*INPF in.dat\n") + c.card + "\n*OUTF out.dat\n>>END\n")
                      .status,
                  0)
            << last.out;
        auto order = input_list(in);
        std::sort(order.begin(), order.end(), [&](const In& a, const In& b) {
            int ra = (a.cdp - 1) / 2, rb = (b.cdp - 1) / 2;
            if (ra != rb) return ra > rb;
            return c.trace_direction == 1 ? a.index < b.index : a.index > b.index;
        });
        expect_output(in, order, 2, 0, c.trace_direction);
    }
}

TEST_F(RsrtRun, AnyRecordWordGivesSortedData) {
    auto in = gathers(kOffsets);
    input(in);
    ASSERT_EQ(run(">>START\n*INPF in.dat\n*RSRT 19 12 1 -1\n*OUTF out.dat\n>>END\n").status, 0)
        << last.out;
    auto out = output();
    ASSERT_EQ(out.size(), in.size());
    for (size_t k = 0; k < out.size(); ++k) {
        EXPECT_EQ(word(out[k].header, 1), 3);
        EXPECT_EQ(word(out[k].header, 3), 19);
        if (k > 0) {
            int a = word(out[k - 1].header, 19), b = word(out[k].header, 19);
            EXPECT_LE(a, b);
            if (a == b) {
                EXPECT_GE(word(out[k - 1].header, 12), word(out[k].header, 12));
            }
        }
    }
    // The listing gives the range of the record key, here the offset, so it runs from the smallest
    // value in kOffsets to the largest rather than over CDPs 1 to 6.
    EXPECT_NE(
        list().find("Output file out.dat\n  First record      = 5\n  Last  record      = 300\n"),
        std::string::npos);
}

TEST_F(RsrtRun, CardErrors) {
    input(gathers(kOffsets));
    // The range cases sit just outside each limit: 0 and 121 for the record word, -1 and 121 for
    // the trace word, which may be 0. The last case has a valid *RSRT followed by a PTRN card,
    // which *RSRT does not take as data.
    struct Case {
        const char* card;
        const char* message;
    } cases[] = {
        {"*RSRT 0", "*RSRT: Record word# (Field# 1) must lie from 1 to 120"},
        {"*RSRT 121", "*RSRT: Record word# (Field# 1) must lie from 1 to 120"},
        {"*RSRT 12 -1", "*RSRT: Trace word# (Field# 2) must lie from 0 to 120"},
        {"*RSRT 12 121", "*RSRT: Trace word# (Field# 2) must lie from 0 to 120"},
        {"*RSRT 12 19 0", "*RSRT 12 19 0\n         Field# 3 is invalid\a\n"},
        {"*RSRT 12 19 1 2", "Field# 4 is invalid"},
        {"*RSRT 12 19 1 1 0", "*RSRT: Record divider (Field# 5) must be positive"},
        {"*RSRT 12 19 1 1 1 1", "*RSRT: Too many parameters"},
        {"*RSRT 12\nPTRN 10", "Invalid card found @card:read_next_defcard"},
    };
    for (const auto& c : cases) {
        testsupport::RunResult r =
            run(std::string(">>START\n*INPF in.dat\n") + c.card + "\n*OUTF out.dat\n>>END\n");
        EXPECT_EQ(r.status, 1) << c.card;
        EXPECT_TRUE(printed(c.message)) << c.card << r.out;
    }
}

TEST_F(RsrtRun, RecordKeyOfTheTableEndIsRefused) {
    auto in = gathers({{1}, {2}});
    // The second trace gets the largest 16-bit value as its CDP; the message counts traces from 1,
    // hence trace# 2.
    word(in[1].header, 12) = 32767;
    input(in);
    testsupport::RunResult r = run(">>START\n*INPF in.dat\n*RSRT 12 19\n*OUTF out.dat\n>>END\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(printed("Input file in.dat: record key 32767 of trace# 2 cannot be sorted"))
        << r.out;
    // Decreasing order takes 32767 (stored as -32767) but not -32767.
    ASSERT_EQ(run(">>START\n*INPF in.dat\n*RSRT 12 19 -1\n*OUTF out.dat\n>>END\n").status, 0)
        << last.out;
    auto out = output();
    ASSERT_EQ(out.size(), 2u);
    // The negation concerns the sort key alone: the header written still holds 32767, and it leads
    // since the order is decreasing.
    EXPECT_EQ(word(out[0].header, 12), 32767);
}

// *SORT then *RSRT: the re-sort starts a phase of its own, reading the
// temporary file the sort wrote.
TEST_F(RsrtRun, TwoSortsSplitThePhaseThroughATemporaryFile) {
    input(testsupport::raw_records({1, 2, 3}, 4, 5, 1000, tagged));
    // Both runs below share these cards and differ only in the >>START field. The pattern puts
    // channels 1 to 4 at stations -4 to -1 from the shot.
    const std::string body =
        "*INPF in.dat\n*SORT\nPTRN 10 4\nPN 1 0 -4 4 1\nSHOT\nSNSN <1 3 1> <100 102 1>\n"
        "*RSRT 86 19\n*OUTF out.dat\n>>END\n";
    ASSERT_EQ(run(">>START\n" + body).status, 0) << last.out;
    EXPECT_TRUE(printed("\n\nPHASE# 2:"));
    EXPECT_TRUE(printed("\n*InpfTemp in.T00 "));
    EXPECT_TRUE(printed("\nTemporary file \"in.T00\" is deleted."));
    EXPECT_FALSE(testsupport::file_exists(dir.file("in.T00")));
    auto out = output();
    ASSERT_EQ(out.size(), 12u);
    for (size_t k = 0; k < out.size(); ++k) {
        const auto& h = out[k].header;
        EXPECT_EQ(word(h, 1), 3);
        EXPECT_EQ(word(h, 3), 86);
        // Channel 1 of the shot at 100 has receiver 100 - 4 + 1 - 1 = 96, and the same formula
        // must hold after *RSRT has reordered the traces by receiver.
        EXPECT_EQ(word(h, 86),
                  word(h, 87) - 4 + word(h, 8) - 1);  // geometry of the first sort kept
        if (k > 0) {
            EXPECT_LE(word(out[k - 1].header, 86), word(h, 86));
            if (word(out[k - 1].header, 86) == word(h, 86)) {
                EXPECT_LT(word(out[k - 1].header, 19), word(h, 19));
            }
        }
    }

    // With 1 on >>START the temporary file stays on disk after the run.
    ASSERT_EQ(run(">>START 1\n" + body).status, 0) << last.out;
    EXPECT_FALSE(printed("is deleted"));
    EXPECT_TRUE(testsupport::file_exists(dir.file("in.T00")));
    EXPECT_EQ(output().size(), 12u);
}

}  // namespace
