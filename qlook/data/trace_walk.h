// The processing walk of the filter and decon runs: the traces of the
// selection, from its first trace to the first trace of another record (or
// the end of the file), read in batches, worked on in place on every thread
// the run may use, and written back to the same places of the output.
// Reading and writing overlap the work; the output never depends on the
// thread count, since every trace is worked on by itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "common/trace_io.h"
#include "qlook/data/record_map.h"

namespace qlook {

struct TraceWalk {
    const seis::TraceFile* in = nullptr;   // the traces read
    const seis::TraceFile* out = nullptr;  // where they are written (may be `in`)
    int64_t first = 0;                     // index of the selection's first trace
    SelectionBounds selection;
    unsigned threads = 1;
    size_t batch_traces = 1;  // traces read and written in one call
    // One trace of the selection, in place; true when the trace is to be
    // counted (the run says what it counts).  Called from any thread, for
    // each trace once.
    std::function<bool(seis::Header& h, std::span<int16_t> samples)> work;
    // After each batch is written, with the header of its last trace (as
    // written): one call at a time, in file order.
    std::function<void(const seis::Header& last)> progress;
};

struct WalkResult {
    int64_t done = 0;     // traces written
    int64_t counted = 0;  // traces for which work() said true
    bool read_error = false;
    bool write_error = false;
    bool read_any = false;  // a trace was read
    seis::Header last{};    // header of the last trace read (as written, when it was)
};

WalkResult walk_selection(const TraceWalk& walk);

// Traces in a batch of about a megabyte of traces of `trace_bytes` bytes.
size_t batch_for(int64_t trace_bytes);

}  // namespace qlook
