/*
 * Holds the base of the operation objects and the step that carries one trace through a range of
 * them.
 */
#include "tremo/control/process.h"

#include "tremo/control/print.h"
#include "tremo/data/trace.h"

Process::Process(def_cardtype card, bool working_space)
    : definition_card(card), need_working_space(working_space) {
    print(DEBUG, "\nProcess ");
}

Process::~Process() {
    print(DEBUG, "~Process\n");
}

Process* process_at(const RunContext& ctx, int i) {
    return ctx.procs[static_cast<size_t>(i)].get();
}

Next run_operations(RunContext& ctx, int first, int last) {
    for (int i = first; i < last; ++i) {
        Process* p = process_at(ctx, i);
        const Next next = p->proc(ctx);
        // The end of data skips update_data and proc_in_order, whereas kHold still gets both
        // before the chain stops.
        if (next == Next::kEndOfData) return next;
        if (p->use_working_space()) ctx.trace->update_data();
        p->proc_in_order(ctx);
        if (next == Next::kHold) return next;
    }
    return Next::kGoOn;
}
