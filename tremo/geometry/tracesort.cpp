#include "tremo/geometry/tracesort.h"

#include <cstdio>
#include <vector>

#include "common/trace_format.h"
#include "tremo/control/print.h"
#include "tremo/control/run_context.h"
#include "tremo/data/inpf.h"
#include "tremo/data/trace.h"
#include "tremo/geometry/sortable.h"

void seek_inpffile_position(RunContext& ctx, int64_t offset, int whence) {
    if (!ctx.cur_inputfile) fatal(CODE_ERROR, "seek_inpffile_position: no input file");
    if (ctx.cur_inputfile->seekfile(offset, whence) != 0)
        fatal(ERROR, "Cannot position input file %s at byte %lld",
              ctx.cur_inputfile->name().c_str(), static_cast<long long>(offset));
}

TraceSort::TraceSort(RunContext& ctx, SortTable* t, int rc, int tc, int td)
    : record_code(static_cast<int16_t>(rc)),
      trace_code(static_cast<int16_t>(tc)),
      trace_direction(static_cast<int16_t>(td)),
      array_index(0),
      data_code(seis::kSortedData),
      word14(0),
      nbyte(0),
      old_traceoffset(0),
      new_traceoffset(0),
      byte_offset(0),
      tbl(t) {
    print(DEBUG, "TraceSort ");
    if (record_code == seis::idx(seis::kCdp))
        data_code = ctx.trace->word(seis::kRecordIndexCode) == seis::kCdpStackData
                        ? static_cast<int16_t>(seis::kCdpStackData)
                        : static_cast<int16_t>(seis::kCdpGatherData);
    // The input's own trace length: a file of an earlier phase may hold
    // traces shortened by the *INPF record length.
    if (!ctx.cur_inputfile) fatal(CODE_ERROR, "TraceSort: no input file");
    nbyte = (ctx.cur_inputfile->samples_per_trace() + seis::kHeaderWords) * 2;
    array_index = tbl->nexttrace_index[SortTable::HEAD];
    // The input is told the whole order at once, so that it can read the
    // traces a batch at a time.
    std::vector<int64_t> order;
    for (int32_t a = array_index;
         a != SortTable::TAIL &&
         tbl->nexttrace_index[static_cast<size_t>(a)] != SortTable::END_MARK;
         a = tbl->nexttrace_index[static_cast<size_t>(a)])
        order.push_back(static_cast<int64_t>(nbyte) * tbl->trace_offset[static_cast<size_t>(a)]);
    ctx.cur_inputfile->plan_reads(std::move(order));
    if (array_index == SortTable::TAIL) {
        seek_inpffile_position(ctx, 0, SEEK_END);
        return;
    }
    random_access(ctx, tbl->trace_offset[static_cast<size_t>(array_index)]);
}

TraceSort::~TraceSort() {
    print(DEBUG, "~TraceSort ");
}

// The input reads the trace at its absolute place, nbyte per trace from the
// first trace of the file (the place a move of byte_offset from the trace
// just read reaches), with one positioned read.
void TraceSort::random_access(RunContext& ctx, int trace_num) {
    if (!ctx.cur_inputfile) fatal(CODE_ERROR, "TraceSort::random_access: no input file");
    new_traceoffset = trace_num;
    byte_offset = static_cast<int64_t>(nbyte) * (static_cast<int64_t>(trace_num) - old_traceoffset);
    ctx.cur_inputfile->read_next_at(static_cast<int64_t>(nbyte) * trace_num);
}

void TraceSort::trace_sorting(RunContext& ctx) {
    const size_t e = static_cast<size_t>(array_index);
    ctx.trace->word(seis::kRecordIndexCode) = data_code;
    ctx.trace->word(seis::kRecordKeyWord) = static_cast<int16_t>(record_code + 1);
    ctx.trace->word(seis::kTraceKeyWord) = static_cast<int16_t>(trace_code + 1);
    ctx.trace->word(seis::kTraceOrder) = trace_direction;
    ctx.trace->word(seis::kTraceNumber) = ++word14;
    if (tbl->nextrec_index[e] != 0) {
        ctx.trace->word(seis::kEndOfRecord) = 1;
        word14 = 0;
    } else {
        ctx.trace->word(seis::kEndOfRecord) = 0;
    }
    old_traceoffset = new_traceoffset + 1;
    array_index = tbl->nexttrace_index[e];
    if (tbl->nexttrace_index[static_cast<size_t>(array_index)] == SortTable::END_MARK) {
        seek_inpffile_position(ctx, 0, SEEK_END);
        return;
    }
    random_access(ctx, tbl->trace_offset[static_cast<size_t>(array_index)]);
}
