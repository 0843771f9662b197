#include "tremo/geometry/inpfscan.h"

#include <cstdio>

#include "common/trace_format.h"
#include "tremo/control/print.h"
#include "tremo/data/inpf.h"
#include "tremo/data/params.h"
#include "tremo/data/trace.h"

namespace {
int16_t rec_num = -32768;  // last record number shown by a dot
}

int divided_record(int value, int divider) { return (value - 1) / divider + 1; }

InpfScan::InpfScan(int rc, int tc, int td, int record_direction, int record_divider)
    : record_code(rc), trace_code(tc), trace_direction(td) {
    print(DEBUG, "InpfScan ");
    int count = count_inpf_trace();
    if (count > SortTable::MAX_TRACES)
        fatal(ERROR, "Input file %s: %d traces to sort, more than the %d a sort table holds",
              cur_inputfile->name().c_str(), count, SortTable::MAX_TRACES);
    tbl = std::make_unique<SortTable>(static_cast<unsigned>(count));
    cur_inputfile->setfile(GET);
    scan_inpf_file(record_direction, record_divider);
    cur_inputfile->setfile(SET);
    if (trace_direction == 1 || trace_direction == -1) tbl->secondary_sort(trace_direction);
}

InpfScan::~InpfScan() { print(DEBUG, "~InpfScan "); }

int InpfScan::count_inpf_trace() {
    InputFile& f = *cur_inputfile;
    f.setfile(GET);
    const int64_t skip = 2 * (static_cast<int64_t>(samp) + 119);
    int count = 0;
    f.seekfile(2 * static_cast<int64_t>(record_index), SEEK_CUR);
    int16_t r = 0;
    while (f.readfile(&r, 1) == 1 && r <= proc_last_rec) {
        ++count;
        if (f.seekfile(skip, SEEK_CUR) != 0) break;
    }
    f.setfile(SET);
    return count;
}

void InpfScan::scan_inpf_file(int record_direction, int record_divider) {
    InputFile& f = *cur_inputfile;
    seis::Header& h = trace->header;
    int k = num_trace_offset;
    const int64_t samples = 2 * static_cast<int64_t>(samp);
    while (tbl->lastindex - 1 < static_cast<int>(tbl->max_size) - 2) {
        if (f.readfile(h.data(), seis::kHeaderWords) != static_cast<size_t>(seis::kHeaderWords))
            break;
        int16_t record = h[static_cast<size_t>(record_index)];
        if (record > proc_last_rec) break;
        f.seekfile(samples, SEEK_CUR);
        if (k > 32767)
            fatal(ERROR, "Input file %s: trace# %d lies beyond the first 32767 traces a sort can address",
                  f.name().c_str(), k + 1);
        int key = trace_code < 0 ? k : h[static_cast<size_t>(trace_code)];
        if (record != rec_num) {
            rec_num = record;
            print(ALL, ".");
        }
        int16_t& rw = h[static_cast<size_t>(record_code)];
        rw = static_cast<int16_t>(divided_record(rw, record_divider));
        if (!record_key_fits(rw, record_direction))
            fatal(ERROR,
                  "Input file %s: record key %d of trace# %d cannot be sorted "
                  "(keys lie from %d to %d, from %d to %d in decreasing order)",
                  f.name().c_str(), rw, k + 1, -32768, 32766, -32766, 32767);
        tbl->primary_sort(record_direction == 1 ? rw : -rw, key, k);
        ++k;
    }
}
