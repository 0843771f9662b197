// The trace-file reader (common/trace_format, common/trace_io) on any bytes:
// the record range and size checks as tremo measures an input, the stream
// reader, and the positioned reader of qlook, kelda, plot and seisconv.
#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

#include "common/trace_format.h"
#include "common/trace_io.h"
#include "tests/fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzzsupport::write_input(data, size, ".dat");
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        const seis::RecordRange range = seis::find_record_range(f);
        (void)range;
        (void)seis::history_name(range.first);
        const std::string problem = seis::check_trace_file(f, "input");
        (void)problem;
        seis::seek64(f, 0, SEEK_SET);
        seis::Header h{};
        std::vector<int16_t> samples(32767);
        for (int n = 0; n < 256; ++n)
            if (seis::read_trace(f, h, samples) != seis::TraceRead::kOk) break;
        std::fclose(f);
    }
    seis::TraceFile t;
    if (t.open(path, seis::TraceFile::Mode::kRead, "input").empty()) {
        seis::Header h{};
        std::vector<int16_t> samples(static_cast<size_t>(t.samples()));
        const int64_t traces = std::min<int64_t>(t.traces(), 256);
        for (int64_t k = 0; k < traces; ++k) {
            if (t.read_header(k, h) != seis::TraceIo::kOk) break;
            if (t.read_trace(k, h, samples) != seis::TraceIo::kOk) break;
        }
        std::vector<int16_t> words(t.trace_words() * 4);
        (void)t.read_traces(0, words);
    }
    return 0;
}
