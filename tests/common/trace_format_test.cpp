/*
 * Checks how traces are laid out in bytes and how files of them are read, ranged and measured. The
 * tests mostly build headers with header_with, have file_of write them to a temporary file, and
 * hand that stream to the function under test. Header words are numbered from 1 in the constants
 * and messages but from 0 in the array, so word# n lies at byte 2(n - 1). A reader starts where
 * the stream stands, so the order of reads and seeks within a test matters.
 */
#include "common/trace_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/convert.h"

namespace seis {
namespace {

// Writes traces with the given record words into a temporary file.
std::FILE* file_of(const std::vector<Header>& headers, int samples) {
    // The caller closes the stream, and closing it also deletes the file.
    std::FILE* f = std::tmpfile();
    std::vector<int16_t> data(static_cast<size_t>(samples));
    // Each header is a copy, so setting its sample count leaves the caller's vector as it was.
    for (auto h : headers) {
        word(h, kSampleCount) = static_cast<int16_t>(samples);
        for (int i = 0; i < samples; ++i) data[static_cast<size_t>(i)] = static_cast<int16_t>(i);
        // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which a function
        // returning a FILE* cannot do.
        EXPECT_TRUE(write_trace(f, h, data));
    }
    // Readers must start at byte 0, and a stream needs repositioning between writing and reading.
    std::rewind(f);
    return f;
}

// record_word is a word number counted from 1; header_with(1, 0, kCdp, 55) puts 55 in word# 12,
// array index 11. The sample count stays 0 until file_of sets it.
Header header_with(int code, int word3, int record_word, int16_t record) {
    Header h{};
    word(h, kRecordIndexCode) = static_cast<int16_t>(code);
    word(h, kRecordKeyWord) = static_cast<int16_t>(word3);
    word(h, record_word) = record;
    return h;
}

TEST(LittleEndian, BytesAreLeastSignificantFirst) {
    unsigned char b[2];
    put_le16(b, 0x1234);
    EXPECT_EQ(b[0], 0x34);
    EXPECT_EQ(b[1], 0x12);
    // -2 is 0xFFFE as 16 bits, so FE comes first; reading it back must restore the sign and not
    // give 65534.
    put_le16(b, -2);
    EXPECT_EQ(b[0], 0xFE);
    EXPECT_EQ(b[1], 0xFF);
    EXPECT_EQ(get_le16(b), -2);
}

TEST(LittleEndian, FileBytesOfOneTrace) {
    Header h{};
    word(h, kSampleCount) = 2;
    word(h, kSourceSequence) = 0x0102;
    std::FILE* f = std::tmpfile();
    // The two extremes are 0x8000 and 0x7FFF, whose unequal bytes would show a swap: 00 80, then
    // FF 7F.
    std::vector<int16_t> data = {-32768, 32767};
    ASSERT_TRUE(write_trace(f, h, data));
    ASSERT_EQ(tell64(f), trace_bytes(2));
    std::rewind(f);
    unsigned char bytes[244];
    ASSERT_EQ(std::fread(bytes, 1, 244, f), 244u);
    EXPECT_EQ(bytes[114], 2);     // word# 58 at byte 114
    EXPECT_EQ(bytes[182], 0x02);  // word# 92 at byte 182
    EXPECT_EQ(bytes[183], 0x01);
    EXPECT_EQ(bytes[240], 0x00);
    EXPECT_EQ(bytes[241], 0x80);
    EXPECT_EQ(bytes[242], 0xFF);
    EXPECT_EQ(bytes[243], 0x7F);
    std::fclose(f);
}

TEST(RecordWords, CodesSelectRecordAndTraceWords) {
    struct Case {
        int code, word3, record_word, trace_word;
    } cases[] = {
        {0, 0, 92, 8},  {1, 0, 12, 14},  {2, 0, 12, 14},
        {4, 0, 12, 14}, {3, 12, 12, 14}, {3, 92, 92, 14},
    };
    // The table holds word numbers and the result holds array indexes, hence the - 1. Code 3 takes
    // its record word from word3, so 12 and 92 give different words.
    for (const auto& c : cases) {
        auto w = record_words(c.code, c.word3);
        ASSERT_TRUE(w.has_value()) << c.code;
        EXPECT_EQ(w->record_index, c.record_word - 1);
        EXPECT_EQ(w->trace_index, c.trace_word - 1);
    }
    EXPECT_FALSE(record_words(5, 0));
    EXPECT_FALSE(record_words(-1, 0));
    // With code 3, word3 must name one of the header's 120 words, so 0 and 121 are both refused.
    EXPECT_FALSE(record_words(3, 0));
    EXPECT_FALSE(record_words(3, 121));
}

TEST(DataTypeName, ListingNames) {
    EXPECT_EQ(data_type_name(0, 0), "Raw Field Data");
    EXPECT_EQ(data_type_name(1, 0), "CDP-gather Data");
    EXPECT_EQ(data_type_name(2, 0), "CDP-stack Data");
    EXPECT_EQ(data_type_name(4, 0), "CDP-velocity scan Data");
    EXPECT_EQ(data_type_name(3, 6), "Common Field-file Data");
    EXPECT_EQ(data_type_name(3, 8), "Common Channel Data");
    EXPECT_EQ(data_type_name(3, 12), "CDP Data");
    EXPECT_EQ(data_type_name(3, 19), "Common Offset Data");
    EXPECT_EQ(data_type_name(3, 86), "Common Receiver Data");
    EXPECT_EQ(data_type_name(3, 87), "Common Shot Data");
    EXPECT_EQ(data_type_name(3, 92), "Common SSN Data");
    // Under code 3 the second argument picks the name; 50 has no name of its own and gets the
    // general one.
    EXPECT_EQ(data_type_name(3, 50), "Seismic data of certain type");
}

TEST(RecordRange, FirstAndLastRecord) {
    std::vector<Header> hs;
    // Code 0 keys on word# 92, the source sequence. The repeated 101 and the gap before 180 show
    // that the last record is read, not worked out from the number of traces.
    for (int16_t r : {int16_t{101}, int16_t{101}, int16_t{102}, int16_t{180}})
        hs.push_back(header_with(0, 0, kSourceSequence, r));
    std::FILE* f = file_of(hs, 7);
    RecordRange r = find_record_range(f);
    ASSERT_EQ(r.status, RecordRange::kOk);
    EXPECT_EQ(r.first_record, 101);
    EXPECT_EQ(r.last_record, 180);
    std::fclose(f);
}

TEST(RecordRange, OneTraceHasEqualFirstAndLast) {
    std::FILE* f = file_of({header_with(1, 0, kCdp, 55)}, 3);
    RecordRange r = find_record_range(f);
    ASSERT_EQ(r.status, RecordRange::kOk);
    EXPECT_EQ(r.first_record, 55);
    EXPECT_EQ(r.last_record, 55);
    std::fclose(f);
}

TEST(RecordRange, EmptyAndInvalidFiles) {
    std::FILE* empty = std::tmpfile();
    EXPECT_EQ(find_record_range(empty).status, RecordRange::kEmpty);
    std::fclose(empty);
    // Code 5 is one that record_words refuses, so a file with a trace in it still has no range.
    std::FILE* bad = file_of({header_with(5, 0, kCdp, 1)}, 3);
    EXPECT_EQ(find_record_range(bad).status, RecordRange::kInvalidCode);
    std::fclose(bad);
}

TEST(ReadTrace, CompleteShortAndTooLong) {
    std::FILE* f = file_of({header_with(1, 0, kCdp, 1), header_with(1, 0, kCdp, 2)}, 4);
    Header h;
    std::vector<int16_t> data(4);
    EXPECT_EQ(read_trace(f, h, data), TraceRead::kOk);
    EXPECT_EQ(data[3], 3);
    // One sample too few for the second trace: the read must report this rather than write past
    // the buffer.
    std::vector<int16_t> small(3);
    EXPECT_EQ(read_trace(f, h, small), TraceRead::kTooLong);
    std::fclose(f);

    // A file cut inside the second trace.
    std::FILE* g = file_of({header_with(1, 0, kCdp, 1), header_with(1, 0, kCdp, 2)}, 4);
    // 2 * 248 - 1 = 495 bytes, so only the last byte of the second trace's last sample is missing.
    std::vector<unsigned char> bytes(static_cast<size_t>(2 * trace_bytes(4) - 1));
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), g), bytes.size());
    std::fclose(g);
    std::FILE* cut = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), cut);
    std::rewind(cut);
    EXPECT_EQ(read_trace(cut, h, data), TraceRead::kOk);
    EXPECT_EQ(read_trace(cut, h, data), TraceRead::kShort);
    std::fclose(cut);
}

TEST(ReadHeader, HeaderOnlyThenTheNextWordsAndAShortHeader) {
    // Two traces of 4 samples 0..3: after the first header the stream stands
    // at its samples, so a header read there takes the samples and the next
    // header's first 116 words; the 8 words left are no header.
    std::FILE* f = file_of({header_with(1, 0, kCdp, 11), header_with(1, 0, kCdp, 22)}, 4);
    Header h{};
    ASSERT_TRUE(read_header(f, h));
    EXPECT_EQ(word(h, kCdp), 11);
    EXPECT_EQ(word(h, kSampleCount), 4);
    EXPECT_EQ(tell64(f), kHeaderBytes);
    ASSERT_TRUE(read_header(f, h));
    EXPECT_EQ(h[3], 3);               // the fourth sample of trace 1
    EXPECT_EQ(h[4], 1);               // word# 1 of trace 2
    // idx(kCdp) is 11, so this is h[15]: four samples, then eleven words before the CDP.
    EXPECT_EQ(h[4 + idx(kCdp)], 22);  // its CDP
    EXPECT_FALSE(read_header(f, h));
    std::fclose(f);
}

TEST(HistoryName, FortyCharactersFillBytes186To225) {
    Header h{};
    // Marks the words just after the name, 1114 to 1120, so that a write running past word# 113
    // shows.
    for (int n = 114; n <= 120; ++n) word(h, n) = static_cast<int16_t>(1000 + n);
    std::string name(40, 'A');
    ASSERT_TRUE(set_history_name(h, name));
    EXPECT_EQ(word(h, kHistoryLength), 40);
    EXPECT_EQ(word(h, 94), 0x4141);
    EXPECT_EQ(word(h, 113), 0x4141);
    for (int n = 114; n <= 120; ++n) EXPECT_EQ(word(h, n), 1000 + n);
    EXPECT_EQ(history_name(h), name);
    EXPECT_FALSE(set_history_name(h, std::string(41, 'B')));
}

TEST(HistoryName, OddLengthAndAbsentNames) {
    Header h{};
    word(h, 96) = 0x7777;
    ASSERT_TRUE(set_history_name(h, "RES.H0"));
    EXPECT_EQ(history_name(h), "RES.H0");
    // A shorter name over a longer one: the stored length must keep the earlier characters out of
    // the result. The odd third character goes in the low byte of word# 95.
    ASSERT_TRUE(set_history_name(h, "ABC"));
    EXPECT_EQ(word(h, 95) & 0xFF, 'C');
    EXPECT_EQ(history_name(h), "ABC");
    // A length outside 1 to 40 means there is no name, which differs from an empty string.
    for (const int16_t n : {int16_t{0}, int16_t{-1}, int16_t{41}}) {
        word(h, kHistoryLength) = n;
        EXPECT_FALSE(history_name(h).has_value());
    }
}

TEST(Convert, TruncationRoundingAndLow16) {
    EXPECT_EQ(trunc32(2.9), 2);
    EXPECT_EQ(trunc32(-2.9), -2);
    EXPECT_EQ(round32(2.5), 3);
    EXPECT_EQ(round32(-2.5), -3);
    EXPECT_EQ(round32(-2.4), -2);
    // low16 wraps, 70000 - 65536 = 4464, where clamp16 stops at the limits. Halves round away from
    // zero.
    EXPECT_EQ(low16(70000), 4464);
    EXPECT_EQ(low16(-1), -1);
    EXPECT_EQ(low16(32768), -32768);
    EXPECT_EQ(clamp16(40000), 32767);
    EXPECT_EQ(clamp16(-40000), -32768);
}

// File sizes against word# 58: a trace of S samples is 240 + 2 S bytes.
TEST(TraceFileSize, WholeFilesPassAndEveryFaultStatesSizes) {
    struct Case {
        int64_t bytes;
        int samples;
        std::string expected;  // empty: accepted
    };
    // A file shorter than one trace gets its own message, not "0 whole traces then 1000 bytes".
    const Case cases[] = {
        {48 * 2240, 1000, ""},
        {2240, 1000, ""},
        // 48 traces of 1000 samples read as traces of 500: 107520 = 86 * 1240 + 880.
        {48 * 2240, 500,
         "F is 107520 bytes; its traces are 1240 bytes (500 samples, word# 58 of its first trace): "
         "not a whole number of traces, 86 whole traces then 880 bytes from byte 106640"},
        // Cut 100 bytes into its fourth trace.
        {3 * 2240 + 100, 1000,
         "F is 6820 bytes; its traces are 2240 bytes (1000 samples, word# 58 of its first trace): "
         "not a whole number of traces, 3 whole traces then 100 bytes from byte 6720"},
        {1000, 1000,
         "F is 1000 bytes; its traces are 2240 bytes (1000 samples, word# 58 of its first trace): "
         "the file ends inside its first trace"},
        {100, 1000, "F is 100 bytes, less than one trace header (240 bytes)"},
        {2240, -391, "F is 2240 bytes; word# 58 of its first trace is -391, not a sample count"},
        {2240, 0, "F is 2240 bytes; word# 58 of its first trace is 0, not a sample count"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trace_file_size_error("F", c.bytes, c.samples), c.expected)
            << c.bytes << " " << c.samples;
}

TEST(TraceFileSize, ATraceOfAnotherLengthIsNamedWithItsByte) {
    // The trace index counts from 0 but the message counts from 1, so index 4 is reported as trace
    // 5.
    EXPECT_EQ(trace_length_error("F", 10 * 440, 100, 4, 100), "");
    // The fifth trace starts at 4 * 440 = 1760.
    EXPECT_EQ(
        trace_length_error("F", 10 * 440, 100, 4, 90),
        "F is 4400 bytes; its traces are 440 bytes (100 samples, word# 58 of its first trace): "
        "trace 5 (at byte 1760) says 90 samples");
}

TEST(TraceFileSize, AStreamIsCheckedAndKeepsItsPosition) {
    Header h{};
    std::FILE* f = file_of({h, h, h}, 10);  // 3 traces of 260 bytes
    // Starts away from byte 0, so that a check which merely rewound the stream would be caught.
    ASSERT_EQ(seek64(f, 260, SEEK_SET), 0);
    EXPECT_EQ(check_trace_file(f, "F"), "");
    EXPECT_EQ(tell64(f), 260);
    ASSERT_EQ(seek64(f, 0, SEEK_END), 0);
    ASSERT_EQ(std::fputc('x', f), 'x');
    // Moves the buffered byte into the file, so that a size taken from the file itself counts it:
    // 3 * 260 + 1 = 781.
    std::fflush(f);
    EXPECT_EQ(check_trace_file(f, "F"),
              "F is 781 bytes; its traces are 260 bytes (10 samples, word# 58 of its first trace): "
              "not a whole number of traces, 3 whole traces then 1 byte from byte 780");
    std::fclose(f);
    // Zero bytes would pass as a whole number of traces, yet the file must still be refused.
    std::FILE* empty = std::tmpfile();
    EXPECT_EQ(check_trace_file(empty, "E"), "E is 0 bytes, less than one trace header (240 bytes)");
    std::fclose(empty);
}

}  // namespace
}  // namespace seis
