// Header scan of the phase's input file into a sort table: every trace from
// the current position up to the last record to process is entered with its
// (divided) record word as record key, a header word as trace key and its
// position in the file.  The file is left where it was.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tremo/geometry/sortable.h"

class RunContext;

class InpfScan {
  public:
    // trace_code -1: no trace word; the trace's position in the file is its
    // key, so the traces of a record stay in input order.
    // Scans ctx's input file of the running phase.
    InpfScan(RunContext& ctx, int record_code, int trace_code, int trace_direction,
             int record_direction, int record_divider);
    ~InpfScan();
    InpfScan(const InpfScan&) = delete;
    InpfScan& operator=(const InpfScan&) = delete;

    SortTable& table() { return *tbl; }

    int record_code;
    int trace_code;
    int trace_direction;
    std::unique_ptr<SortTable> tbl;

  private:
    struct ScanEntry {
        int16_t record;
        int32_t trace, position;  // a header word or a position, which may pass 32767
    };
    std::vector<ScanEntry> scan_inpf_file(RunContext& ctx, int record_direction,
                                          int record_divider);
};

// (value - 1) / divider + 1, truncating toward zero: the renumbered record.
int divided_record(int value, int divider);
