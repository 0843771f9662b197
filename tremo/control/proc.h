// The process model: every operation card becomes one object derived from
// Process, kept in one process table in deck order.  The planner cuts the
// table into phases, each beginning with an input operation, and runs every
// phase once per repeat shot.
#pragma once

#include <cstdint>

#include "tremo/control/card.h"
#include "tremo/control/run_context.h"

class Process {
  public:
    Process(def_cardtype definition_card, bool need_working_space);
    virtual ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    virtual void preproc(RunContext&) {}
    // Works on ctx.trace; says what the run loop does next.
    virtual Next proc(RunContext&) { return Next::kGoOn; }
    virtual void postproc(RunContext&) {}

    def_cardtype card() const { return definition_card; }
    bool use_working_space() const { return need_working_space; }

  private:
    def_cardtype definition_card;
    bool need_working_space;
};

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
Process* process_at(const RunContext& ctx, int i);
