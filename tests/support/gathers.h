// CDP-gather files made by the tests, with the header words the geometry
// writes, and a fixture that runs tremo on them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/traces.h"
#include "tests/support/tremo_run.h"

namespace moveout_test {

using testsupport::TraceData;

// One trace of a CDP gather: code 1, record word 12, multiplier 1.
inline TraceData cdp_trace(int cdp, int trace_no, int traces, int offset, int samples,
                           int interval) {
    TraceData t;
    using seis::word;
    word(t.header, seis::kRecordIndexCode) = seis::kCdpGatherData;
    word(t.header, seis::kChannels) = static_cast<int16_t>(traces);
    word(t.header, seis::kRecordKeyWord) = seis::kCdp;
    word(t.header, seis::kCdp) = static_cast<int16_t>(cdp);
    word(t.header, seis::kTraceNumber) = static_cast<int16_t>(trace_no);
    word(t.header, seis::kTraceId) = seis::kLiveTrace;
    word(t.header, seis::kOffset) = static_cast<int16_t>(offset);
    word(t.header, seis::kHorizontalMultiplier) = 1;
    word(t.header, seis::kSampleCount) = static_cast<int16_t>(samples);
    word(t.header, seis::kSampleInterval) = static_cast<int16_t>(interval);
    word(t.header, seis::kEndOfRecord) = trace_no == traces ? 1 : 0;
    t.samples.assign(static_cast<size_t>(samples), 0);
    return t;
}

// Gathers at the CDPs given, one trace per offset; sample(cdp, offset, i).
inline std::vector<TraceData> gathers(const std::vector<int>& cdps, const std::vector<int>& offsets,
                                      int samples, int interval,
                                      const std::function<int16_t(int, int, int)>& sample) {
    std::vector<TraceData> out;
    const int n = static_cast<int>(offsets.size());
    for (int cdp : cdps)
        for (int k = 0; k < n; ++k) {
            TraceData t =
                cdp_trace(cdp, k + 1, n, offsets[static_cast<size_t>(k)], samples, interval);
            for (int i = 0; i < samples; ++i)
                t.samples[static_cast<size_t>(i)] = sample(cdp, offsets[static_cast<size_t>(k)], i);
            out.push_back(std::move(t));
        }
    return out;
}

using testsupport::TremoRun;

}  // namespace moveout_test
