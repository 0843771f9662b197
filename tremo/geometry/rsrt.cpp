/*
 * Re-sorts traces by keys read from their own headers. The constructor turns the card's fields
 * into zero-based key words, directions and a divider. preproc scans the input into a sort table
 * and then builds the trace sorter on that table, so both must exist before proc runs. proc
 * renumbers the record word of each trace and hands the trace to the sorter.
 */
#include "tremo/geometry/rsrt.h"

#include "common/trace_format.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/run_context.h"
#include "tremo/data/trace.h"
#include "tremo/geometry/inpfscan.h"
#include "tremo/geometry/sortreport.h"
#include "tremo/geometry/tracesort.h"

Rsrt::Rsrt(RunContext&) : SortBase(RSRT) {
    print(DEBUG, "Rsrt ");
    if (num_cardword() >= 2) {
        const int w = int_cardword(1);
        if (w < 1 || w > seis::kHeaderWords)
            fatal(CARD_ERROR, "*RSRT: Record word# (Field# 1) must lie from 1 to %d",
                  seis::kHeaderWords);
        // Card fields count header words from 1 and record_code from 0, so word 12 is stored as
        // 11.
        record_code = static_cast<int16_t>(w - 1);
    }
    if (num_cardword() >= 3) {
        const int w = int_cardword(2);
        if (w < 0 || w > seis::kHeaderWords)
            fatal(CARD_ERROR, "*RSRT: Trace word# (Field# 2) must lie from 0 to %d",
                  seis::kHeaderWords);
        // Field# 2 may be 0, which becomes -1, the code for no trace word.
        trace_code = static_cast<int16_t>(w - 1);
    }
    if (num_cardword() >= 4) {
        record_direction = int_cardword(3);
        if (record_direction != 1 && record_direction != -1)
            fatal(CARD_ERROR, "Field# 3 is invalid");
    }
    if (num_cardword() >= 5) {
        trace_direction = int_cardword(4);
        if (trace_direction != 1 && trace_direction != -1) fatal(CARD_ERROR, "Field# 4 is invalid");
    }
    if (num_cardword() == 6) read_record_divider("*RSRT");
    read_next_defcard();
}

Rsrt::~Rsrt() {
    print(DEBUG, "~Rsrt ");
}

void Rsrt::preproc(RunContext& ctx) {
    print(ALL, "\n*Rsrt ");
    inpfscan = std::make_unique<InpfScan>(ctx, record_code, trace_code, trace_direction,
                                          record_direction, record_divider);
    tracesort = std::make_unique<TraceSort>(ctx, &inpfscan->table(), record_code, trace_code,
                                            trace_direction);
    // Every trace scanned is sorted: only what comes out is stated.
    print_fold_range("*Rsrt", inpfscan->table(), record_code);
}

Next Rsrt::proc(RunContext& ctx) {
    int16_t& w = ctx.trace->header[static_cast<size_t>(record_code)];
    // w refers into the trace header, so the sorter called next already meets the renumbered
    // record word.
    w = static_cast<int16_t>(divided_record(w, record_divider));
    tracesort->trace_sorting(ctx);
    return Next::kGoOn;
}

void Rsrt::postproc(RunContext&) {
    print(DEBUG, "\n*Rsrt ");
    // The sorter was given a pointer to the table inside inpfscan, so it goes first.
    tracesort.reset();
    inpfscan.reset();
}
