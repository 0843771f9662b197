// Re-ordering of the input: walks a sort table in its final order and, trace
// by trace, positions the input file of the running phase so that the input
// operation reads the traces in that order; stamps every trace read with its
// place in the new record.
#pragma once

#include <cstdint>

class RunContext;
class SortTable;

class TraceSort {
  public:
    // Positions the input at the first trace of the table.
    TraceSort(RunContext& ctx, SortTable* t, int rc, int tc, int td);
    ~TraceSort();
    TraceSort(const TraceSort&) = delete;
    TraceSort& operator=(const TraceSort&) = delete;

    // For the trace just read: writes the sort words, then positions the
    // input at the next trace (at its end after the last one).
    void trace_sorting(RunContext& ctx);
    void random_access(RunContext& ctx, int trace_num);

  private:
    int16_t record_code;
    int16_t trace_code;
    int16_t trace_direction;
    int32_t array_index;
    int16_t data_code;
    int16_t word14;
    int32_t nbyte;            // 32-bit: a trace of more than 16263 samples exceeds 16 bits
    int32_t old_traceoffset;  // trace positions: 32-bit, any number of traces
    int32_t new_traceoffset;
    int64_t byte_offset;  // 64-bit: a move may pass more than 2 GiB
    SortTable* tbl;
};

// Moves the input file of the running phase; whence 0, 1, 2 as for a seek.
void seek_inpffile_position(RunContext& ctx, int64_t offset, int whence);
