// The process model: every operation card becomes one object derived from
// Process (process.h), kept in one process table in deck order.  The planner
// cuts the table into phases, each beginning with an input operation, and
// runs every phase once per repeat shot.
#pragma once

#include <cstdint>

#include "tremo/control/card.h"
#include "tremo/control/process.h"
#include "tremo/control/run_context.h"

// The run: planned from the deck (init_process, tremo_init, tremo_check),
// processed phase by phase (tremo_proc), its objects deleted (tremo_delete,
// also the abort sequence's).
void init_process(RunContext& ctx);
void tremo_init(RunContext& ctx);
void tremo_check(RunContext& ctx);
void tremo_proc(RunContext& ctx);
void tremo_delete(RunContext& ctx);

// Appends an object to the process table (the table takes ownership).
void append_process(RunContext& ctx, Process* p);
// Number of operations created so far, and the last one (nullptr: none).
int total_process(const RunContext& ctx);
// Whether an operation of this card is already in the chain.
bool card_in_chain(const RunContext& ctx, def_cardtype card);
Process* last_process(const RunContext& ctx);

// The progress flag of the output that ends the phase being run.
void set_last_outf(RunContext& ctx);
void reset_last_outf(RunContext& ctx);

// Phases planned so far (planning) or in the run (processing).
int total_phases(const RunContext& ctx);
const Phase& phase_at(const RunContext& ctx, int i);
