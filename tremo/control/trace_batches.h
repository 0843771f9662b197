// The trace loop of a phase on several threads.
//
// A phase whose chain holds a run of per-trace operations after its input
// (Process::per_trace) can run in batches.  The operations before the run
// (the input first) fill a batch of traces in input order; the per-trace
// operations work on every trace of a batch at once, one trace per worker,
// each worker with a context of its own (its trace, a copy of the run
// parameters the trace came with, its scratch); the operations after the run
// (the output) take the traces back in input order.  Reading the next batch
// and writing the one before overlap the work.
//
// The output is the same whatever the thread count.  The messages of the
// operations before the run are kept with their trace and written when the
// trace goes on; a trace whose work would write a message, or began with run
// parameters that the traces before it changed, is worked again in its
// place, one trace at a time, exactly as a single thread runs it.
#pragma once

#include "tremo/control/run_context.h"

// Runs the traces of ctx's running phase and repeat shot in batches on
// ctx.threads threads, after the operations' preproc.  False, with nothing
// done, when the phase must run one trace at a time: one thread, no per-trace
// operation after the input, or an operation that reads the input again or
// chooses the traces read after the per-trace run.
bool run_in_batches(RunContext& ctx, const Phase& ph);
