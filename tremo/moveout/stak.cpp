#include "tremo/moveout/stak.h"

#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/run_context.h"
#include "tremo/data/trace.h"
#include "tremo/data/tremofile.h"

namespace {

// The traces reaching *STAK carry end-of-record marks when a sort before it
// (in this phase or one before) wrote them, or else when the input file of
// the run has them in the records processed.  Without any, the stack would
// hold every trace and never pass one on: the run would write nothing.
bool marks_reach_stak(const RunContext& ctx) {
    for (auto it = ctx.procs.rbegin(); it != ctx.procs.rend(); ++it) {
        const def_cardtype c = (*it)->card();
        if (c == SORT || c == RSRT) return true;
    }
    return has_end_of_record_mark(ctx.input_filename, ctx.samp, ctx.record_index,
                                  ctx.proc_first_rec, ctx.proc_last_rec);
}

}  // namespace

Stak::Stak(RunContext& ctx) : Process(STAK, false) {
    print(DEBUG, "Stak ");
    if (card_in_chain(ctx, STAK)) fatal(CARD_ERROR, "Allow only one *STAK per pass");
    if (num_cardword() > 2) fatal(CARD_ERROR, "Too many parameters");
    stak_option = num_cardword() == 2 ? int_cardword(1) : int16_t{1};
    if (stak_option != 1 && stak_option != 2)
        fatal(CARD_ERROR, "*STAK: Option must be either 1 or 2");
    // Refused before any file is touched: stacking data without records
    // would replace an output with an empty one.
    if (!marks_reach_stak(ctx))
        fatal(CARD_ERROR,
              "*STAK: no trace of input file %s (records %d to %d) ends a record (word# 88 = 1):\n"
              "         nothing would be stacked; sort the data into records first (*SORT, *RSRT)",
              ctx.input_filename.c_str(), ctx.proc_first_rec, ctx.proc_last_rec);
    print(OUTLIST, stak_option == 1 ? "  Use actual folds to average\n"
                                    : "  Use square root of actual folds to average\n");
    read_next_defcard();
}

Stak::~Stak() {
    print(DEBUG, "~Stak ");
}

void Stak::preproc(RunContext& ctx) {
    print(ALL, "\n*Stak ");
    if (ctx.cur_repeatshot == 0) ctx.trace->allocate_trace_sum(stak_option, ctx.proc_samp);
    ctx.trace->reset_trace_sum(ctx.proc_samp);
}

// A trace inside a record stays in the stack; the end of the record passes
// the stacked trace on.
Next Stak::proc(RunContext& ctx) {
    ctx.trace->trace_sum(ctx.proc_samp);
    return ctx.trace->word(seis::kEndOfRecord) == 0 ? Next::kHold : Next::kGoOn;
}

void Stak::postproc(RunContext& ctx) {
    print(DEBUG, "\n*Stak ");
    // Traces after the last end-of-record mark never make a stack: say so
    // rather than lose them silently.
    if (ctx.trace->fold > 0)
        print(WARNING,
              "%d live traces after the last end-of-record mark (word# 88 = 1) are not stacked",
              ctx.trace->fold);
}
