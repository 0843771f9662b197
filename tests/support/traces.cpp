/*
 * Makes raw field traces in memory and carries lists of traces to and from files. The writer puts
 * the traces one after another, and the reader takes each trace's length from the header it has
 * just read. Writing throws on failure, while reading just returns what it got.
 */
#include "tests/support/traces.h"

#include <cstdio>
#include <stdexcept>

namespace testsupport {

std::vector<TraceData> raw_records(const std::vector<int>& ssns, int channels, int samples,
                                   int interval,
                                   const std::function<int16_t(int, int, int)>& sample) {
    std::vector<TraceData> out;
    // Field file numbers follow the position in ssns, not the SSN: {5, 5} gives two records with
    // files 1 and 2.
    int ffid = 1;
    for (int ssn : ssns) {
        for (int c = 1; c <= channels; ++c) {
            TraceData t;
            seis::word(t.header, seis::kRecordIndexCode) = seis::kRawFieldData;
            seis::word(t.header, seis::kChannels) = static_cast<int16_t>(channels);
            seis::word(t.header, seis::kFieldFile) = static_cast<int16_t>(ffid);
            seis::word(t.header, seis::kChannel) = static_cast<int16_t>(c);
            seis::word(t.header, seis::kTraceId) = seis::kLiveTrace;
            seis::word(t.header, seis::kSampleCount) = static_cast<int16_t>(samples);
            seis::word(t.header, seis::kSampleInterval) = static_cast<int16_t>(interval);
            seis::word(t.header, seis::kSourceSequence) = static_cast<int16_t>(ssn);
            for (int i = 0; i < samples; ++i) t.samples.push_back(sample(ssn, c, i));
            out.push_back(std::move(t));
        }
        ++ffid;
    }
    return out;
}

void write_traces(const std::string& path, const std::vector<TraceData>& traces) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot create " + path);
    for (const auto& t : traces)
        if (!seis::write_trace(f, t.header, t.samples)) throw std::runtime_error("short write");
    std::fclose(f);
}

std::vector<TraceData> read_traces(const std::string& path) {
    std::vector<TraceData> out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened gives an empty list, just as an empty file does.
    if (!f) return out;
    for (;;) {
        TraceData t;
        std::vector<int16_t> buf(32768);
        // The end of the file and a bad trace both stop here without an error, so callers should
        // check the number of traces returned.
        if (seis::read_trace(f, t.header, buf) != seis::TraceRead::kOk) break;
        buf.resize(static_cast<size_t>(seis::word(t.header, seis::kSampleCount)));
        t.samples = std::move(buf);
        out.push_back(std::move(t));
    }
    std::fclose(f);
    return out;
}

}  // namespace testsupport
