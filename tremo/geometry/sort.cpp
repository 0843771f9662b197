#include "tremo/geometry/sort.h"

#include <algorithm>
#include <vector>

#include "common/trace_format.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/run_context.h"
#include "tremo/data/inpf.h"
#include "tremo/data/trace.h"
#include "tremo/geometry/inpfscan.h"
#include "tremo/geometry/sortreport.h"
#include "tremo/geometry/tracesort.h"

namespace {

// The records of the input scan in increasing SSN order: SSN, the entry
// before the record's first trace, and its last trace.
struct ScanRecord {
    int16_t ssn;
    int before;
    int last;
};

std::vector<ScanRecord> scan_records(const SortTable& scan) {
    std::vector<ScanRecord> v;
    for (int p = SortTable::HEAD;;) {
        int c = scan.nextrec_index[static_cast<size_t>(p)];
        if (c == 0) fatal(CODE_ERROR, "find_seismictrace: r=0");
        if (c == SortTable::TAIL) break;
        v.push_back({scan.recnumber[static_cast<size_t>(c)], p, c});
        p = c;
    }
    return v;
}

// The scan entry holding SSN ssn, channel channel; 0 when the input has no
// such trace.  The traces of a record are in file order, which must be
// increasing channel order: the search stops at the first channel above.
int find_seismictrace(const SortTable& scan, const std::vector<ScanRecord>& records, int ssn,
                      int channel) {
    auto it = std::lower_bound(records.begin(), records.end(), ssn,
                               [](const ScanRecord& r, int s) { return r.ssn < s; });
    if (it == records.end() || it->ssn != ssn) return 0;
    for (int t = scan.nexttrace_index[static_cast<size_t>(it->before)];;
         t = scan.nexttrace_index[static_cast<size_t>(t)]) {
        if (scan.tracenumber[static_cast<size_t>(t)] == channel) return t;
        if (scan.tracenumber[static_cast<size_t>(t)] > channel || t == it->last) return 0;
    }
}

}  // namespace

Sort::Sort(RunContext& ctx) : Shot(SORT, ctx) {
    print(DEBUG, "Sort ");
    sortcardtype c = next_sort_datacard(true);
    if (c == TABL) {
        geophone_flag = record_flag = 1;
        print_table();
        read_next_defcard();
    } else if (c != END_SORT) {
        fatal(CARD_ERROR, "Invalid *Sort-data card");
    }
}

Sort::~Sort() {
    print(DEBUG, "~Sort ");
}

void Sort::mark_taken(const InpfScan& input_scan, size_t ri) {
    const SortTable& s = *input_scan.tbl;
    const std::vector<ScanRecord> records = scan_records(s);
    const SortTable& tbl = *sort_tbl[ri];
    for (int e = tbl.nexttrace_index[SortTable::HEAD]; e != SortTable::TAIL;
         e = tbl.nexttrace_index[static_cast<size_t>(e)]) {
        const size_t i = static_cast<size_t>(e);
        const int found = find_seismictrace(s, records, word92[ri][i], word8[ri][i]);
        if (found) taken[static_cast<size_t>(found)] = true;
    }
}

void Sort::correct_sorttable(const InpfScan& input_scan, size_t ri) {
    const SortTable& s = *input_scan.tbl;
    const std::vector<ScanRecord> records = scan_records(s);
    SortTable& tbl = *sort_tbl[ri];
    int prev = SortTable::HEAD;
    for (int e = tbl.nexttrace_index[SortTable::HEAD]; e != SortTable::TAIL;) {
        const size_t i = static_cast<size_t>(e);
        const int next = tbl.nexttrace_index[i];
        const int found = find_seismictrace(s, records, word92[ri][i], word8[ri][i]);
        if (found) {
            taken[static_cast<size_t>(found)] = true;
            tbl.trace_offset[i] = s.trace_offset[static_cast<size_t>(found)];
            prev = e;
        } else {
            tbl.unlink_after(prev);
        }
        e = next;
    }
    tbl.clear_rec_index();
    tbl.correct_recordindex();
}

void Sort::preproc(RunContext& ctx) {
    print(ALL, "\n*Sort  Please wait for scanning data");
    if (total_channel != ctx.chan)
        fatal(ERROR, "Total_channels in PTRN-card (%d) not the same as input data (%d)",
              total_channel, ctx.chan);
    // Each repeat shot's table is matched against the file it reads: the
    // same input for all in the first phase, a file of its own in a later one.
    if (!ctx.cur_inputfile) fatal(CODE_ERROR, "Sort::preproc: no input file");
    const bool new_scan = !scan || scanned_file != ctx.cur_inputfile->name();
    if (new_scan) {
        scan = std::make_unique<InpfScan>(ctx, seis::idx(seis::kSourceSequence),
                                          seis::idx(seis::kChannel), 0, 1, 1);
        scanned_file = ctx.cur_inputfile->name();
        taken.assign(scan->tbl->nexttrace_index.size(), false);
    }
    const size_t ri = static_cast<size_t>(ctx.cur_repeatshot);
    correct_sorttable(*scan, ri);
    // What no geometry card takes, said once per file scanned: in the first
    // phase every repeat shot reads this file, so a trace counts as taken
    // when any repeat shot's table takes it; in a later phase each repeat
    // shot reads a file of its own.
    if (new_scan) {
        if (ctx.cur_phase == 0)
            for (size_t k = 0; k < sort_tbl.size(); ++k)
                if (k != ri) mark_taken(*scan, k);
        warn_untaken("*Sort", *scan->tbl, taken);
    }
    print_fold_range("*Sort", *sort_tbl[ri], record_code);
    tracesort =
        std::make_unique<TraceSort>(ctx, sort_tbl[static_cast<size_t>(ctx.cur_repeatshot)].get(),
                                    record_code, trace_code, trace_direction);
}

Next Sort::proc(RunContext& ctx) {
    assign_header(ctx, ctx.trace->word(seis::kSourceSequence), ctx.trace->word(seis::kChannel));
    tracesort->trace_sorting(ctx);
    return Next::kGoOn;
}

void Sort::postproc(RunContext& ctx) {
    print(DEBUG, "\n*Sort ");
    tracesort.reset();
    if (ctx.cur_total_repeatshot() == ctx.cur_repeatshot + 1) {
        shot_deallocate();
        ptrn_deallocate();
        scan.reset();
        scanned_file.clear();
        taken = {};
    }
}
