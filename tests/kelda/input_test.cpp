/*
 * Tests how kelda reads its input file and its typed answers. The CDP table tests write synthetic
 * traces to a temporary file, then fill one InputData in two steps: read_first_header must succeed
 * before cdp_table scans the file. The answer tests cover splitting lines and converting text to
 * numbers, where unusable text yields an empty optional.
 */
#include "kelda/input.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "kelda/dialog.h"
#include "tests/support/kelda_support.h"

namespace {

using kelda_test::Trace;

std::FILE* file_of(const std::vector<Trace>& traces) {
    std::FILE* f = std::tmpfile();
    for (const Trace& t : traces) EXPECT_TRUE(seis::write_trace(f, t.h, t.s));
    // Without the rewind, reading would start at the end of the data just written.
    std::rewind(f);
    return f;
}

TEST(CdpTable, AbsentCdpTakesTheNextPresentOne) {
    auto traces = kelda_test::gathers({5, 7, 8}, 2, 10, 2000);
    // Trace 5 is the second of CDP 8; though dead, it still counts among the 6 traces.
    seis::word(traces[5].h, seis::kTraceId) = seis::kDeadTrace;
    std::FILE* f = file_of(traces);
    kelda::InputData d;
    ASSERT_EQ(kelda::read_first_header(f, d), kelda::FirstHeader::kOk);
    ASSERT_EQ(kelda::cdp_table(f, "g", d), "");
    EXPECT_EQ(d.msam, 10);
    EXPECT_EQ(d.traces, 6);
    EXPECT_EQ(d.cdpfs_data, 5);
    EXPECT_EQ(d.cdpls_data, 8);
    // One entry per CDP from 5 to 8, counted in traces: absent CDP 6 shares offset 2 with CDP 7.
    EXPECT_EQ(d.trace_offset, (std::vector<int64_t>{0, 2, 2, 4}));
    EXPECT_EQ(d.record_length_ms(), 20);
    std::fclose(f);
}

TEST(CdpTable, RecordLengthTruncates) {
    auto traces = kelda_test::gathers({1}, 1, 333, 3003);  // 999.999 ms
    std::FILE* f = file_of(traces);
    kelda::InputData d;
    ASSERT_EQ(kelda::read_first_header(f, d), kelda::FirstHeader::kOk);
    EXPECT_EQ(d.record_length_ms(), 999);
    std::fclose(f);
}

TEST(Answers, LinesWithoutTheirEndsAndBlanks) {
    std::FILE* f = std::tmpfile();
    std::fputs("  in.dat \r\n\n 12\nlast", f);
    std::rewind(f);
    EXPECT_EQ(kelda::read_answer(f), "in.dat");
    EXPECT_EQ(kelda::read_answer(f), "");
    EXPECT_EQ(kelda::read_answer(f), "12");
    EXPECT_EQ(kelda::read_answer(f), "last");
    EXPECT_EQ(kelda::read_answer(f), "");  // end of input: an empty answer
    std::fclose(f);
}

TEST(Answers, Numbers) {
    EXPECT_EQ(kelda::parse_int16("-32768"), -32768);
    EXPECT_EQ(kelda::parse_int16("32767"), 32767);
    // 32768 is one past the int16_t maximum, and trailing characters reject the whole answer.
    for (const char* bad : {"", "32768", "1.5", "12abc", "abc", "1 2"})
        EXPECT_FALSE(kelda::parse_int16(bad).has_value()) << bad;
    EXPECT_FLOAT_EQ(*kelda::parse_real("2500.7"), 2500.7f);
    EXPECT_FLOAT_EQ(*kelda::parse_real("-1"), -1.0f);
    EXPECT_FLOAT_EQ(*kelda::parse_real(".5"), 0.5f);
    for (const char* bad : {"", "x", "nan", "inf", "1e99", "2,5"})
        EXPECT_FALSE(kelda::parse_real(bad).has_value()) << bad;
}

}  // namespace
