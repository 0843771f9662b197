// What an import does with a reader: the summary, every header, every
// trace's samples, and the raw bytes decoded (a bounded number of traces).
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "seisconv/traces.h"

namespace fuzzsupport {

inline void read_everything(std::unique_ptr<seisconv::TraceReader> r) {
    if (!r) return;
    const seisconv::FormatSummary& s = r->summary();
    const int64_t traces = std::min<int64_t>(s.traces, 64);
    std::string err;
    seisconv::InputTrace t;
    std::vector<double> samples;
    std::vector<char> raw(r->raw_bytes());
    std::vector<double> decoded(static_cast<size_t>(std::max(s.samples, 0)));
    for (int64_t i = 0; i < traces; ++i) {
        if (!r->read(i, t, false, err)) break;
        if (!r->read_samples(i, samples, err)) break;
        if (!r->read_raw(i, raw.data(), err)) break;
        if (!decoded.empty()) r->decode(raw.data(), decoded.data());
    }
}

}  // namespace fuzzsupport
