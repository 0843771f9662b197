/*
 * Turns a chosen trace file, or the header of an acquisition file, into the parameters and file
 * ranges qlook works with, and makes the texts that describe the data. read_header_values tests
 * the first header, has trace_file_problem go through the whole file, then finds the record word
 * through record_word_for. Its checks come before the first store into params or ranges, so a
 * rejected file leaves the previous settings in force. set_up_acquisition keeps the same order for
 * a header such as read_acquisition_file loads.
 */
#include "qlook/data/header.h"

#include <cstdio>

#include "common/trace_io.h"
#include "qlook/platform/dos_files.h"

namespace qlook {
namespace {

// In microseconds: 1000000 / 31 is 32258, which fits int16_t, while 1000000 / 30 is 33333, which
// does not.
constexpr int kMinInterval = 31;

// Bytes 0x03 0xE8 give 1000. A first byte of 0x80 or more gives a negative number, which the
// callers' lower limits turn away. Both at and at + 1 must lie inside the header.
int16_t big_endian(const std::array<uint8_t, kAcquisitionHeaderBytes>& b, int at) {
    return static_cast<int16_t>(static_cast<uint16_t>((b[at] << 8) | b[at + 1]));
}

}  // namespace

int record_word_for(int data_type, int word3) {
    switch (data_type) {
        case 0:
            return seis::idx(seis::kSourceSequence);
        case 1:
        case 2:
            return seis::idx(seis::kCdp);
        case 3:
            // Word numbers count from 1 and header indexes from 0, so word3 = 1 gives index 0. The
            // range test keeps a bad header value from becoming an index outside the header.
            return word3 >= 1 && word3 <= seis::kHeaderWords ? word3 - 1 : -1;
        default:
            return -1;
    }
}

// Opens the file through a TraceFile of its own, so it can be called while the caller has the same
// file open. The size is checked first; then each trace after the first is compared with the first
// trace's length, stopping at the first mismatch. The cost grows with the number of traces.
std::string trace_file_problem(std::string_view name) {
    const std::string shown(name);
    seis::TraceFile f;
    if (!f.open_as(resolve_dos_name(name), seis::TraceFile::Mode::kRead, 0))
        return shown + " cannot be read";
    std::string problem = f.check_size(shown);
    if (!problem.empty()) return problem;
    // Word# 58 of every trace, read where the first trace's length puts it.
    for (int64_t k = 1; k < f.traces(); ++k) {
        int16_t samples = 0;
        if (f.read_word(k, seis::kSampleCount, samples) != seis::TraceIo::kOk)
            return shown + " cannot be read";
        problem = seis::trace_length_error(shown, f.file_bytes(), f.samples(), k, samples);
        if (!problem.empty()) return problem;
    }
    return {};
}

HeaderStatus read_header_values(std::string_view name, AnalysisParams& params, FileRanges& ranges,
                                seis::Header& first_header, std::string* problem) {
    seis::TraceFile f;
    if (!f.open_as(resolve_dos_name(name), seis::TraceFile::Mode::kRead, 0))
        return HeaderStatus::kCannotOpen;
    seis::Header first{}, last{};
    if (f.read_header(0, first) != seis::TraceIo::kOk) return HeaderStatus::kInvalidLayout;
    // Both values come from the file and are tested before use: interval is a divisor further
    // down, and samples sets where every later trace begins.
    const int samples = seis::word(first, seis::kSampleCount);
    const int interval = seis::word(first, seis::kSampleInterval);
    // Intervals below 31 us would give a sample rate beyond a 16-bit word.
    if (samples <= 0 || interval < kMinInterval) return HeaderStatus::kInvalidLayout;
    // A file that is not whole traces of one length would have its traces
    // read and rewritten at the wrong places.
    if (std::string why = trace_file_problem(name); !why.empty()) {
        if (problem) *problem = why;
        return HeaderStatus::kBadTraces;
    }
    // trace_file_problem checked through its own TraceFile; the check is made again on f, whose
    // trace count locates the last header.
    if (!f.check_size(std::string(name)).empty() ||
        f.read_header(f.traces() - 1, last) != seis::TraceIo::kOk)
        return HeaderStatus::kInvalidLayout;

    // The last trace's type chooses the record word, while the first trace's type becomes
    // params.data_type. Both must be known types, or nothing is stored.
    const int type = seis::word(last, seis::kRecordIndexCode);
    const int rw = record_word_for(type, seis::word(last, seis::kRecordKeyWord));
    if (rw < 0) return HeaderStatus::kInvalidType;
    // The first trace names the data type the program works with; it must be
    // one qlook knows as well.
    const int first_type = seis::word(first, seis::kRecordIndexCode);
    const int first_rw = record_word_for(first_type, seis::word(first, seis::kRecordKeyWord));
    if (first_rw < 0) return HeaderStatus::kInvalidType;

    ranges.record_word = static_cast<int16_t>(rw);
    ranges.file_bytes = f.file_bytes();
    ranges.file_last_ssn = seis::word(last, seis::kSourceSequence);
    // Type 3 takes the record number from the word the last trace names, and the first trace is
    // read at that same index so both ends of the range mean the same thing. Other types use the
    // CDP word here, type 0 included, whose selection goes by the source sequence instead.
    ranges.file_last_record =
        type == 3 ? last[static_cast<size_t>(rw)] : seis::word(last, seis::kCdp);
    ranges.file_first_ssn = seis::word(first, seis::kSourceSequence);
    ranges.file_first_record =
        type == 3 ? first[static_cast<size_t>(rw)] : seis::word(first, seis::kCdp);
    ranges.traces_per_record = seis::word(first, seis::kChannels);

    params.sample_rate = static_cast<int16_t>(1000000L / interval);
    params.sample_count = static_cast<int16_t>(samples);
    params.low_cut = 0;
    // Half the sample rate is the highest frequency the samples can carry: an interval of 2000 us
    // gives a rate of 500 and a high cut of 250.
    params.high_cut = static_cast<int16_t>(params.sample_rate / 2);
    params.notch = 0;
    params.display_file = 2;
    params.trace_number = 1;
    // 100 samples at 250 us last 25 ms, so window_end becomes 25. A record of 80 ms or more leaves
    // window_end as it stands. If the end then falls before the start, as with a 3 ms record and a
    // start of 5, the window starts at 0.
    const long record_ms = static_cast<long>(static_cast<double>(samples) * interval / 1000.0);
    if (record_ms < 80) params.window_end = static_cast<int16_t>(record_ms);
    if (params.window_end < params.window_start) params.window_start = 0;
    params.data_type = static_cast<int16_t>(first_type);
    params.start_ssn = ranges.file_first_ssn;
    params.end_ssn = ranges.file_last_ssn;
    params.start_record = ranges.file_first_record;
    params.end_record = ranges.file_last_record;
    first_header = first;
    return HeaderStatus::kOk;
}

bool set_up_acquisition(const std::array<uint8_t, kAcquisitionHeaderBytes>& acq_header,
                        AnalysisParams& params, FileRanges& ranges) {
    // The offsets are 0-based byte positions in the header. A field with its top bit set reads as
    // negative and fails the limit below.
    const int interval = big_endian(acq_header, 30);
    if (interval < kMinInterval) return false;
    // The data block holds kAcquisitionSamples samples a channel.
    const int samples = big_endian(acq_header, 26);
    if (samples <= 0 || samples > kAcquisitionSamples) return false;
    params.sample_count = static_cast<int16_t>(samples);
    params.sample_rate = static_cast<int16_t>(1000000L / interval);
    params.low_cut = 0;
    params.high_cut = static_cast<int16_t>(params.sample_rate / 2);
    params.notch = 0;
    params.display_file = 2;
    params.trace_number = 1;
    params.data_type = kAcquisitionType;
    // Only this member of ranges is set; the record word, the first and last numbers and the file
    // size keep their earlier values.
    ranges.traces_per_record = kAcquisitionChannels;
    return true;
}

// The && chain reads in file order: 240 header bytes, 24000 sample words, then 95 trailer words if
// wanted. Each part must be complete before the next is tried. A failure partway leaves the parts
// already read in a, so its contents count only when the result is true.
bool read_acquisition_file(std::string_view name, AcquisitionFile& a, bool with_trailer) {
    File f(dos_fopen(name, "rb"));
    return f && std::fread(a.header.data(), 1, a.header.size(), f.get()) == a.header.size() &&
           seis::read_words(f.get(), a.block.data(), a.block.size()) == a.block.size() &&
           (!with_trailer ||
            seis::read_words(f.get(), a.trailer.data(), a.trailer.size()) == a.trailer.size());
}

const char* data_type_name(int data_type, int record_word) {
    switch (data_type) {
        case kAcquisitionType:
            return " :Acquisition Data";
        case 0:
            return "  :Raw Field Data";
        case 1:
            return "  :CDP Sorted Data";
        case 2:
            return "  :CDP Stack  Data";
        // record_word matters for type 3 alone and is the 0-based index that record_word_for
        // returns, hence idx() in the labels.
        case 3:
            switch (record_word) {
                case seis::idx(seis::kSourceSequence):
                    return "  :Common SSN Data";
                case seis::idx(seis::kChannel):
                    return "  :Common Channel Data";
                case seis::idx(seis::kCdp):
                    return "  :CDP Sorted Data";
                case seis::idx(seis::kOffset):
                    return "  :Common Offset Data";
                case seis::idx(seis::kReceiverStation):
                    return "  :Common Receiver Data";
                case seis::idx(seis::kShotStation):
                    return "  :Common Source Data";
                default:
                    return "  :Some Data Type";
            }
        default:
            return "";
    }
}

std::string progress_text(const seis::Header& h, int data_type, int record_word) {
    char buf[80];
    // w takes a 1-based word number, unlike record_word, which indexes h directly.
    const auto w = [&](int n) { return static_cast<int>(seis::word(h, n)); };
    const int record = record_word >= 0 && record_word < seis::kHeaderWords
                           ? h[static_cast<size_t>(record_word)]
                           : 0;
    switch (data_type) {
        case 0:
            std::snprintf(buf, sizeof buf, "PROCESSING ON TRACE %2d  OF SSN %4d", w(seis::kChannel),
                          w(seis::kSourceSequence));
            break;
        case 1:
            std::snprintf(buf, sizeof buf, "PROCESSING ON TRACE %2d OF CDP %4d",
                          w(seis::kTraceNumber), w(seis::kCdp));
            break;
        case 2:
            std::snprintf(buf, sizeof buf, "PROCESSING ON  CDP %4d", w(seis::kCdp));
            break;
        default: {
            // For these types the header itself names the word that holds the trace number. A
            // value outside the header's words falls back to the usual trace number word.
            const int tw = w(seis::kTraceKeyWord);
            const int trace = tw >= 1 && tw <= seis::kHeaderWords ? w(tw) : w(seis::kTraceNumber);
            std::snprintf(buf, sizeof buf, "PROCESSING ON TRACE %2d OF RECORD %4d", trace, record);
        }
    }
    return buf;
}

}  // namespace qlook
