#include "tremo/geometry/inpfscan.h"

#include <cstdio>
#include <vector>

#include "common/trace_format.h"
#include "tremo/control/print.h"
#include "tremo/control/run_context.h"
#include "tremo/data/inpf.h"
#include "tremo/data/trace.h"

int divided_record(int value, int divider) {
    return (value - 1) / divider + 1;
}

InpfScan::InpfScan(RunContext& ctx, int rc, int tc, int td, int record_direction,
                   int record_divider)
    : record_code(rc), trace_code(tc), trace_direction(td) {
    print(DEBUG, "InpfScan ");
    ctx.cur_inputfile->setfile(GET);
    std::vector<ScanEntry> entries = scan_inpf_file(ctx, record_direction, record_divider);
    ctx.cur_inputfile->setfile(SET);
    tbl = std::make_unique<SortTable>(static_cast<unsigned>(entries.size()));
    for (const ScanEntry& e : entries) tbl->primary_sort(e.record, e.trace, e.position);
    if (trace_direction == 1 || trace_direction == -1) tbl->secondary_sort(trace_direction);
}

InpfScan::~InpfScan() {
    print(DEBUG, "~InpfScan ");
}

// Traces are read whole rather than skipped by seeking: the file is read
// sequentially through its large stream buffer either way, and a seek costs
// a system call per trace.
namespace {
// False at the end of the file; a trace cut short or of another length than
// the file's first is an error.
bool read_header_skip_samples(InputFile& f, int64_t index, seis::Header& h,
                              std::vector<int16_t>& scratch) {
    const size_t got = f.readfile(h.data(), seis::kHeaderWords);
    if (got == 0) return false;
    if (got == static_cast<size_t>(seis::kHeaderWords))
        f.check_samples(index, seis::word(h, seis::kSampleCount));
    if (got != static_cast<size_t>(seis::kHeaderWords) ||
        f.readfile(scratch.data(), scratch.size()) != scratch.size())
        fatal(ERROR, "Input file %s changed during the run: it ends inside trace# %lld",
              f.name().c_str(), static_cast<long long>(index + 1));
    return true;
}
}  // namespace

// One pass over the input collects the keys; the table is then made with
// the number of traces found and filled.
std::vector<InpfScan::ScanEntry> InpfScan::scan_inpf_file(RunContext& ctx, int record_direction,
                                                          int record_divider) {
    InputFile& f = *ctx.cur_inputfile;
    seis::Header& h = ctx.trace->header;
    std::vector<ScanEntry> entries;
    int k = ctx.num_trace_offset;
    std::vector<int16_t> scratch(static_cast<size_t>(f.samples_per_trace()));
    for (;; ++k) {
        if (!read_header_skip_samples(f, k, h, scratch)) break;
        int16_t record = h[static_cast<size_t>(ctx.record_index)];
        if (record > ctx.proc_last_rec) {
            warn_unread_records(ctx, f, k);
            break;
        }
        if (entries.size() == static_cast<size_t>(SortTable::MAX_TRACES))
            fatal(ERROR, "Input file %s: more than %d traces to sort, more than a sort table holds",
                  f.name().c_str(), SortTable::MAX_TRACES);
        int key = trace_code < 0 ? k : h[static_cast<size_t>(trace_code)];
        if (record != ctx.scan_record) {
            ctx.scan_record = record;
            print(ALL, ".");
        }
        int16_t& rw = h[static_cast<size_t>(record_code)];
        rw = static_cast<int16_t>(divided_record(rw, record_divider));
        if (!record_key_fits(rw, record_direction))
            fatal(ERROR,
                  "Input file %s: record key %d of trace# %d cannot be sorted "
                  "(keys lie from %d to %d, from %d to %d in decreasing order)",
                  f.name().c_str(), rw, k + 1, -32768, 32766, -32766, 32767);
        entries.push_back({static_cast<int16_t>(record_direction == 1 ? rw : -rw), key, k});
    }
    return entries;
}
