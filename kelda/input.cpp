/*
 * Checks a CDP-gather file and indexes where each CDP begins. read_first_header must run first,
 * because cdp_table takes the sample count, interval and first CDP from the header it stores.
 * cdp_table then scans the headers once, filling the index and the measured size, which cut_error
 * later compares with the file's current size. Errors are returned as text, with an empty string
 * for success.
 */
#include "kelda/input.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "common/convert.h"

namespace kelda {

using seis::word;

namespace {

std::string format(const char* fmt, auto... args) {
    char buf[512];
    // snprintf cuts a message longer than 511 characters instead of overrunning the buffer.
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

}  // namespace

int InputData::record_length_ms() const {
    // For example, 1501 samples at 2000 microseconds give 3002 ms.
    return seis::trunc32(word(first, seis::kSampleCount) * word(first, seis::kSampleInterval) /
                         1000.0);
}

FirstHeader read_first_header(std::FILE* f, InputData& d) {
    if (seis::seek64(f, 0, SEEK_SET) != 0 || !seis::read_header(f, d.first))
        return FirstHeader::kNoTrace;
    if (word(d.first, seis::kSampleType) == seis::kFloatSampleMark) return FirstHeader::kNotInteger;
    return FirstHeader::kOk;
}

// On an error d may be only partly filled, so its fields are usable only after an empty result.
std::string cdp_table(std::FILE* f, const std::string& name, InputData& d) {
    const char* in = name.c_str();
    // Set before trace_length() is called, which computes from it.
    d.msam = word(d.first, seis::kSampleCount);
    if (seis::seek64(f, 0, SEEK_END) != 0) return format("\nERROR: Cannot read input data %s!", in);
    const int64_t size = seis::tell64(f);

    const std::string shown = "Input data " + name;
    // Whole traces of the length word# 58 of the first trace states.
    if (std::string why = seis::trace_file_size_error(shown, size, d.msam); !why.empty())
        return "\nERROR: " + why + "!";
    const int64_t length = d.trace_length();
    if (d.sample_interval() <= 0)
        return format("\nERROR: Input data %s: word# 59 (sample interval) = %d, must be > 0!", in,
                      d.sample_interval());

    d.traces = size / length;
    d.name = name;
    d.bytes = size;
    d.cdpfs_data = word(d.first, seis::kCdp);
    // Traces with CDPs 10, 10, 13 fill this with 0, 2, 2, 2: the third trace, index 2, also stands
    // for the absent CDPs 11 and 12.
    d.trace_offset.clear();
    // Starting from the first trace's CDP lets that trace pass the order check; later CDPs cannot
    // fall below it, so the table index is never negative.
    int prev = d.cdpfs_data;
    seis::Header h{};
    // The traces in order, each header read and the rest of the trace passed
    // over through the stream's buffer: no seek, no system call a trace.
    std::vector<char> rest(static_cast<size_t>(length - seis::kHeaderBytes));
    if (seis::seek64(f, 0, SEEK_SET) != 0)
        return format("\nERROR: Cannot read trace# 1 of input data %s!", in);
    for (int64_t k = 0; k < d.traces; ++k) {
        // The samples of the last trace are not read, as no header follows them.
        if (!seis::read_header(f, h) ||
            (k + 1 < d.traces && std::fread(rest.data(), 1, rest.size(), f) != rest.size()))
            return format("\nERROR: Cannot read trace# %" PRId64 " of input data %s!", k + 1, in);
        if (std::string why =
                seis::trace_length_error(shown, size, d.msam, k, word(h, seis::kSampleCount));
            !why.empty())
            return "\nERROR: " + why + "!";
        const int cdp = word(h, seis::kCdp);
        if (cdp < prev)
            return format("\nERROR: Input data %s: trace# %" PRId64
                          " has CDP %d after CDP %d; traces must be in increasing CDP order!",
                          in, k + 1, cdp, prev);
        // Only live traces need a multiplier; other trace kinds pass with 0.
        if (word(h, seis::kTraceId) == seis::kLiveTrace &&
            word(h, seis::kHorizontalMultiplier) == 0)
            return format("\nERROR: Input data %s: trace# %" PRId64
                          " has no offset multiplier (word# 35 = 0)!",
                          in, k + 1);
        // Every CDP from the one after the previous up to this one starts here.
        while (static_cast<int>(d.trace_offset.size()) <= cdp - d.cdpfs_data)
            d.trace_offset.push_back(k);
        prev = cdp;
    }
    // The order check makes the last CDP seen the highest one.
    d.cdpls_data = static_cast<int16_t>(prev);
    return {};
}

std::string cut_error(std::FILE* f, const InputData& d) {
    struct stat st {};
    // fstat queries the open stream's file without moving the read position. A failed query, or a
    // file that has grown, counts as no cut.
    if (::fstat(fileno(f), &st) != 0 || st.st_size >= d.bytes) return {};
    return format("\nERROR: Input data %s changed during the run: it ends at byte %" PRId64
                  ", the scan found %" PRId64 " bytes!",
                  d.name.c_str(), static_cast<int64_t>(st.st_size), d.bytes);
}

}  // namespace kelda
