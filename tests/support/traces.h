// Test support: small trace files made by the test itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/trace_format.h"

namespace testsupport {

struct TraceData {
    seis::Header header{};
    std::vector<int16_t> samples;
};

// A raw field file: records (SSN in word# 92) of channels traces each,
// samples per trace, interval in microseconds.  sample(record, channel, i)
// gives the sample values.
std::vector<TraceData> raw_records(const std::vector<int>& ssns, int channels, int samples,
                                   int interval,
                                   const std::function<int16_t(int, int, int)>& sample);

void write_traces(const std::string& path, const std::vector<TraceData>& traces);
// Reads a whole trace file (all traces of equal length, as the format says).
std::vector<TraceData> read_traces(const std::string& path);

}  // namespace testsupport
