// The operation object: every operation card becomes one object derived
// from Process, with its preproc, proc and postproc run by the run loop.
#pragma once

#include <cstddef>

#include "tremo/control/card.h"
#include "tremo/control/run_context.h"

// How an operation uses the phase's input besides the input operation.
enum class InputUse {
    kNone,
    kChoosesNext,  // chooses the trace the input reads next (a sort)
    kReadsAgain,   // reads the input again for pilot traces, or ends the phase early
};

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

    // A per-trace operation: proc works on ctx.trace alone, reading the run
    // parameters and the operation's settings, keeps its scratch in the set
    // of ctx.worker and what proc_in_order needs under ctx.slot, and returns
    // kGoOn.  Batches of traces then go through it on several threads.
    virtual bool per_trace() const { return false; }
    virtual InputUse input_use() const { return InputUse::kNone; }
    // Whether proc may change the run parameters (a resampling does).
    virtual bool changes_run_params() const { return false; }
    // Scratch for `workers` workers and room for `slots` traces in flight;
    // called after preproc.
    virtual void prepare_workers(size_t /*workers*/, size_t /*slots*/) {}
    // The part of the work that must follow the traces' order (listings,
    // counts), run after proc with what proc left under ctx.slot.
    virtual void proc_in_order(RunContext&) {}

    def_cardtype card() const { return definition_card; }
    bool use_working_space() const { return need_working_space; }

  private:
    def_cardtype definition_card;
    bool need_working_space;
};

// Operation i of the process table.
Process* process_at(const RunContext& ctx, int i);

// Runs operations [first, last) of the process table on ctx.trace: what the
// first of them that does not pass the trace on says, or kGoOn.
Next run_operations(RunContext& ctx, int first, int last);
