// What qlook takes from a chosen trace file: header values, data-type names,
// the record map and the selection it serves.
#include <gtest/gtest.h>

#include "qlook/data/header.h"
#include "qlook/data/record_map.h"
#include "tests/support/test_dir.h"
#include "tests/support/traces.h"

using namespace qlook;
using testsupport::TraceData;

namespace {

// Traces of one data type whose record word carries `records`, `samples`
// samples each at `interval` us.
std::vector<TraceData> traces(int type, const std::vector<int>& records, int samples = 4,
                              int interval = 1000, int record_word = seis::kCdp) {
    std::vector<TraceData> out;
    // n counts the traces across the whole file. Each trace's samples all hold its own number, so
    // with {101, 101, 102} the third trace is filled with 2 and can be told from its neighbours.
    int n = 0;
    for (int r : records) {
        TraceData t;
        seis::word(t.header, seis::kRecordIndexCode) = static_cast<int16_t>(type);
        seis::word(t.header, seis::kChannels) = 3;
        // Only type 3 names its record word in the header. For the other types the word stays 0,
        // so a reader has to derive it from the data type.
        seis::word(t.header, seis::kRecordKeyWord) =
            static_cast<int16_t>(type == 3 ? record_word : 0);
        seis::word(t.header, seis::kSampleCount) = static_cast<int16_t>(samples);
        seis::word(t.header, seis::kSampleInterval) = static_cast<int16_t>(interval);
        seis::word(t.header, record_word) = static_cast<int16_t>(r);
        // This is written after the record word because the two can be the same word. For type 0
        // both writes store r, so they agree. For other types the value is 500 + n, which differs
        // from trace to trace and so cannot pass for the record number.
        seis::word(t.header, seis::kSourceSequence) = static_cast<int16_t>(type == 0 ? r : 500 + n);
        t.samples.assign(static_cast<size_t>(samples), static_cast<int16_t>(n++));
        out.push_back(t);
    }
    return out;
}

}  // namespace

// The second 101 comes after the 102s, so it must make an entry of its own: the map holds runs of
// equal neighbours in file order, not one entry per record number. The file is opened under an
// upper-case name although it was written in lower case.
TEST(RecordMap, RunsInFileOrderWithTheirLinks) {
    TestDir dir;
    testsupport::write_traces("cdp.dat", traces(1, {101, 101, 102, 102, 102, 101}));
    RecordMap map;
    FileRanges r;
    ASSERT_TRUE(build_record_map("CDP.DAT", 4, seis::idx(seis::kCdp), map, r));
    ASSERT_EQ(map.entries.size(), 3u);
    struct Want {
        int record, count, first, prev, next, has_prev, has_next;
    };
    // first_trace counts from 0 and adds up the runs before it: 0, then 2, then 2 + 3 = 5. The
    // links form a ring, with the first entry's prev being 2 and the last one's next being 0. Only
    // has_prev and has_next tell where the file really begins and ends.
    const Want want[] = {{101, 2, 0, 2, 1, 0, 1}, {102, 3, 2, 0, 2, 1, 1}, {101, 1, 5, 1, 0, 1, 0}};
    for (size_t k = 0; k < 3; ++k) {
        const RecordMapEntry& e = map.entries[k];
        EXPECT_EQ(e.record, want[k].record) << k;
        EXPECT_EQ(e.count, want[k].count) << k;
        EXPECT_EQ(e.first_trace, want[k].first) << k;
        EXPECT_EQ(e.prev, want[k].prev) << k;
        EXPECT_EQ(e.next, want[k].next) << k;
        EXPECT_EQ(e.has_prev, want[k].has_prev) << k;
        EXPECT_EQ(e.has_next, want[k].has_next) << k;
    }
    // First and last mean file order, not smallest and largest: the last record is 101 although
    // 102 occurs before it.
    EXPECT_EQ(r.file_first_record, 101);
    EXPECT_EQ(r.file_last_record, 101);
    EXPECT_FALSE(map.full);
    // The result is an index into the entries, not a trace number. A record that is absent gives
    // the next one up, so 100 finds 101 at index 0. Above the largest record there is none, hence
    // -1.
    EXPECT_EQ(find_record(map, 102), 1);
    EXPECT_EQ(find_record(map, 100), 0);
    EXPECT_EQ(find_record(map, 103), -1);
}

TEST(RecordMap, OneTraceAndAShortLastTrace) {
    TestDir dir;
    testsupport::write_traces("one.dat", traces(2, {7}));
    RecordMap map;
    FileRanges r;
    ASSERT_TRUE(build_record_map("one.dat", 4, seis::idx(seis::kCdp), map, r));
    ASSERT_EQ(map.entries.size(), 1u);
    EXPECT_EQ(map.entries[0].count, 1);
    EXPECT_EQ(r.file_first_record, 7);
    EXPECT_EQ(r.file_last_record, 7);

    // A third trace cut inside its header: refused with the sizes, the map
    // as it was.  Traces of 4 samples are 248 bytes.
    testsupport::write_traces("cut.dat", traces(1, {1, 2, 3}));
    // Three whole traces make 744 bytes. Cutting to 2 * 248 + 10 = 506 leaves 10 bytes of the
    // third.
    std::string bytes = read_file("cut.dat");
    bytes.resize(2 * 248 + 10);
    write_file("cut.dat", bytes);
    std::string problem;
    EXPECT_FALSE(build_record_map("cut.dat", 4, seis::idx(seis::kCdp), map, r, &problem));
    EXPECT_EQ(
        problem,
        "cut.dat is 506 bytes; its traces are 248 bytes (4 samples, word# 58 of its first trace): "
        "not a whole number of traces, 2 whole traces then 10 bytes from byte 496");
    // map and r still hold what one.dat gave, one entry and last record 7, so a refused file must
    // not leave a partial result in either.
    EXPECT_EQ(map.entries.size(), 1u);
    EXPECT_EQ(r.file_last_record, 7);
    EXPECT_FALSE(build_record_map("missing.dat", 4, seis::idx(seis::kCdp), map, r));
}

// Word# 58 of every trace must say what the first says; the file's size
// alone does not show a trace of another length in the middle.
TEST(TraceLengths, ATraceOfAnotherLengthIsRefusedWhereItIs) {
    TestDir dir;
    auto t = traces(1, {1, 1, 2, 2});
    // Only the header word is changed, so the size stays 4 * 248 = 992 bytes, a whole number of
    // traces. The fault shows only when each header is read.
    seis::word(t[2].header, seis::kSampleCount) = 9;  // its samples still 4
    testsupport::write_traces("odd.dat", t);
    // 4 traces of 248 bytes; the third starts at byte 496.
    const std::string want =
        "odd.dat is 992 bytes; its traces are 248 bytes (4 samples, word# 58 of its first trace): "
        "trace 3 (at byte 496) says 9 samples";
    EXPECT_EQ(trace_file_problem("odd.dat"), want);
    RecordMap map;
    FileRanges r;
    std::string problem;
    EXPECT_FALSE(build_record_map("odd.dat", 4, seis::idx(seis::kCdp), map, r, &problem));
    EXPECT_EQ(problem, want);
    AnalysisParams p;
    seis::Header h{};
    // Cleared so that the text left by build_record_map cannot satisfy the comparison after
    // read_header_values.
    problem.clear();
    EXPECT_EQ(read_header_values("odd.dat", p, r, h, &problem), HeaderStatus::kBadTraces);
    EXPECT_EQ(problem, want);

    testsupport::write_traces("fine.dat", traces(1, {1, 1, 2, 2}));
    EXPECT_EQ(trace_file_problem("fine.dat"), "");
}

TEST(RecordMap, StopsAtItsThousandEntries) {
    TestDir dir;
    std::vector<int> records;
    // Each record differs from the one before, so every trace starts a new run and the 1003 traces
    // ask for more entries than the map takes.
    for (int i = 1; i <= 1003; ++i) records.push_back(i);
    testsupport::write_traces("many.dat", traces(1, records, 1));
    RecordMap map;
    FileRanges r;
    ASSERT_TRUE(build_record_map("many.dat", 1, seis::idx(seis::kCdp), map, r));
    // Reaching the limit still counts as success, and full is what tells the caller that the map
    // is cut short. The last record is then that of the last entry kept, 1000 and not 1003, and
    // the ring closes on index 999.
    EXPECT_TRUE(map.full);
    EXPECT_EQ(map.entries.size(), 1000u);
    EXPECT_EQ(r.file_last_record, 1000);
    EXPECT_EQ(map.entries.front().prev, 999);
}

TEST(HeaderValues, RatesWindowAndRanges) {
    TestDir dir;
    // 20 samples at 2000 us: 40 ms, 500 samples/s.
    testsupport::write_traces("raw.dat",
                              traces(0, {11, 11, 11, 12, 12, 12}, 20, 2000, seis::kSourceSequence));
    AnalysisParams p;
    // A start of 50 ms lies beyond the 40 ms record, so it cannot be kept: the window becomes the
    // whole record, 0 to 40.
    p.window_start = 50;
    FileRanges r;
    seis::Header h{};
    ASSERT_EQ(read_header_values("RAW.DAT", p, r, h), HeaderStatus::kOk);
    // 1,000,000 / 2000 us gives 500 samples/s, and the high cut is half of that, 250.
    EXPECT_EQ(p.sample_rate, 500);
    EXPECT_EQ(p.high_cut, 250);
    EXPECT_EQ(p.low_cut, 0);
    EXPECT_EQ(p.sample_count, 20);
    EXPECT_EQ(p.window_end, 40);
    EXPECT_EQ(p.window_start, 0);
    EXPECT_EQ(p.display_file, 2);
    EXPECT_EQ(p.data_type, 0);
    EXPECT_EQ(r.record_word, 91);
    EXPECT_EQ(r.traces_per_record, 3);
    EXPECT_EQ(r.file_first_ssn, 11);
    EXPECT_EQ(r.file_last_ssn, 12);
    EXPECT_EQ(p.start_ssn, 11);
    EXPECT_EQ(p.end_ssn, 12);
    EXPECT_EQ(seis::word(h, seis::kSampleCount), 20);

    // Stray bytes after the last whole trace: the file is refused, nothing
    // taken from it.  Traces of 20 samples are 280 bytes; 6 of them, 1680.
    write_file("stray.dat", read_file("raw.dat") + std::string(236, '\x55'));
    // The rate 7 is a marker. Had anything been taken from the refused file, it would have become
    // 500.
    AnalysisParams stray = p;
    stray.sample_rate = 7;
    std::string problem;
    ASSERT_EQ(read_header_values("stray.dat", stray, r, h, &problem), HeaderStatus::kBadTraces);
    EXPECT_EQ(stray.sample_rate, 7);
    EXPECT_EQ(problem,
              "stray.dat is 1916 bytes; its traces are 280 bytes (20 samples, word# 58 of its "
              "first trace): "
              "not a whole number of traces, 6 whole traces then 236 bytes from byte 1680");

    // 2000 ms leaves the window as it was.
    testsupport::write_traces("long.dat", traces(1, {5, 6}, 1000, 2000));
    AnalysisParams q;
    // q is fresh, so 5 and 80 are its default window. They fit inside 1000 samples * 2 ms and
    // stay.
    ASSERT_EQ(read_header_values("long.dat", q, r, h), HeaderStatus::kOk);
    EXPECT_EQ(q.window_start, 5);
    EXPECT_EQ(q.window_end, 80);
    EXPECT_EQ(q.start_record, 5);
    EXPECT_EQ(q.end_record, 6);
}

TEST(HeaderValues, OtherSortKeyAndRefusedFiles) {
    TestDir dir;
    testsupport::write_traces("off.dat", traces(3, {300, 300, 600}, 4, 1000, seis::kOffset));
    AnalysisParams p;
    FileRanges r;
    seis::Header h{};
    ASSERT_EQ(read_header_values("off.dat", p, r, h), HeaderStatus::kOk);
    // For type 3 the record word comes from the header's key word, here the offset's word 18, and
    // the first and last records are then read from that word.
    EXPECT_EQ(r.record_word, 18);
    EXPECT_EQ(r.file_first_record, 300);
    EXPECT_EQ(r.file_last_record, 600);
    EXPECT_STREQ(data_type_name(p.data_type, r.record_word), "  :Common Offset Data");

    // Kept to show that none of the refusals below changes p. They are an unsupported type 4, a
    // sample interval of 0 that gives no rate, a file too short for one trace header, and a
    // missing file.
    const AnalysisParams before = p;
    testsupport::write_traces("scan.dat", traces(4, {1, 2}));
    EXPECT_EQ(read_header_values("scan.dat", p, r, h), HeaderStatus::kInvalidType);
    testsupport::write_traces("zero.dat", traces(1, {1, 2}, 4, 0));
    EXPECT_EQ(read_header_values("zero.dat", p, r, h), HeaderStatus::kInvalidLayout);
    write_file("tiny.dat", std::string(100, '\0'));
    EXPECT_EQ(read_header_values("tiny.dat", p, r, h), HeaderStatus::kInvalidLayout);
    EXPECT_EQ(read_header_values("none.dat", p, r, h), HeaderStatus::kCannotOpen);
    EXPECT_EQ(p.sample_rate, before.sample_rate);
    EXPECT_EQ(p.data_type, before.data_type);
}

TEST(HeaderValues, DataTypeNames) {
    struct Case {
        int type, word;
        const char* name;
    };
    // For type 3 the name depends on the record word, and a word without a name of its own, such
    // as 40, gets a general one. The strings are compared exactly, so the leading and inner spaces
    // count.
    const Case cases[] = {{99, 0, " :Acquisition Data"},    {0, 91, "  :Raw Field Data"},
                          {1, 11, "  :CDP Sorted Data"},    {2, 11, "  :CDP Stack  Data"},
                          {3, 91, "  :Common SSN Data"},    {3, 7, "  :Common Channel Data"},
                          {3, 11, "  :CDP Sorted Data"},    {3, 85, "  :Common Receiver Data"},
                          {3, 86, "  :Common Source Data"}, {3, 40, "  :Some Data Type"}};
    for (const Case& c : cases)
        EXPECT_STREQ(data_type_name(c.type, c.word), c.name) << c.type << " " << c.word;
}

TEST(Acquisition, BigEndianHeaderFields) {
    std::array<uint8_t, kAcquisitionHeaderBytes> h{};
    h[2] = 0x01;
    h[3] = 0x02;  // record 258
    h[26] = 0x03;
    h[27] = 0xE8;  // 1000 samples
    h[30] = 0x01;
    h[31] = 0xF4;  // 500 us
    AnalysisParams p;
    FileRanges r;
    ASSERT_TRUE(set_up_acquisition(h, p, r));
    EXPECT_EQ(p.sample_count, 1000);
    // 1,000,000 / 500 us gives 2000 samples/s, with the high cut again at half.
    EXPECT_EQ(p.sample_rate, 2000);
    EXPECT_EQ(p.high_cut, 1000);
    EXPECT_EQ(p.data_type, 99);
    EXPECT_EQ(r.traces_per_record, 24);
    // The block holds 1000 samples a channel: no count beyond, none below 1.
    for (const auto& [hi, lo] :
         {std::pair{0x03, 0xE9}, std::pair{0x00, 0x00}, std::pair{0xFF, 0xFB}}) {
        // The pairs are 0x03E9 = 1001, one too many, then 0, then 0xFFFB, which is -5 as a signed
        // 16-bit number.
        h[26] = static_cast<uint8_t>(hi);
        h[27] = static_cast<uint8_t>(lo);
        EXPECT_FALSE(set_up_acquisition(h, p, r)) << hi << " " << lo;
    }
    // The good count is put back so that the zero interval alone causes the last refusal.
    h[26] = 0x03;
    h[27] = 0xE8;
    h[30] = 0;
    h[31] = 0;
    EXPECT_FALSE(set_up_acquisition(h, p, r));
}

TEST(Selection, FirstTraceByDataType) {
    RecordMap map;
    // Each entry reads prev, next, count, record, has_prev, has_next, first_trace. The records are
    // 101, 102 and 104 starting at traces 0, 2 and 5, with 103 left out on purpose.
    map.entries = {{2, 1, 2, 101, 0, 1, 0}, {0, 2, 3, 102, 1, 1, 2}, {1, 0, 1, 104, 1, 0, 5}};
    FileRanges r;
    r.file_first_ssn = 10;
    r.traces_per_record = 24;
    AnalysisParams p;
    p.data_type = 0;
    p.start_ssn = 12;
    // Raw data is located by arithmetic, not through the map: two full records of 24 traces come
    // before SSN 12, and the third trace is 2 further on, which gives 50 counted from 0.
    EXPECT_EQ(first_selected_trace(p, r, map, 3), 2 * 24 + 2);
    p.data_type = 1;
    p.start_record = 102;
    // Record 102 starts at trace 2, and its second trace is one further on.
    EXPECT_EQ(first_selected_trace(p, r, map, 2), 3);
    p.data_type = 3;
    p.start_record = 103;  // not in the map: the next record up
    EXPECT_EQ(first_selected_trace(p, r, map, 1), 5);
    p.data_type = 2;
    p.start_record = 102;
    // For stacked data the trace number 3 is not added: the result is where the record itself
    // starts.
    EXPECT_EQ(first_selected_trace(p, r, map, 3), 2);
    p.start_record = 105;
    // No record is at or above 105, so nothing is selected.
    EXPECT_EQ(first_selected_trace(p, r, map, 1), -1);
}

TEST(Progress, LineByDataType) {
    seis::Header h{};
    seis::word(h, seis::kChannel) = 7;
    seis::word(h, seis::kSourceSequence) = 12;
    seis::word(h, seis::kCdp) = 340;
    seis::word(h, seis::kTraceNumber) = 3;
    seis::word(h, seis::kOffset) = 250;
    EXPECT_EQ(progress_text(h, 0, 91), "PROCESSING ON TRACE  7  OF SSN   12");
    EXPECT_EQ(progress_text(h, 1, 11), "PROCESSING ON TRACE  3 OF CDP  340");
    EXPECT_EQ(progress_text(h, 2, 11), "PROCESSING ON  CDP  340");
    EXPECT_EQ(progress_text(h, 3, 18), "PROCESSING ON TRACE  3 OF RECORD  250");
    // Until here the trace key word was 0 and the line showed the trace number, 3. Once it is set,
    // the number comes from the word it names, and word 8 holds the channel, 7.
    seis::word(h, seis::kTraceKeyWord) = 8;
    EXPECT_EQ(progress_text(h, 3, 18), "PROCESSING ON TRACE  7 OF RECORD  250");
}
