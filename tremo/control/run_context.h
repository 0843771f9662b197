// The run context: what one run of tremo shares between its operations.
//
// The planner makes one RunContext and hands it to the constructor of every
// operation and to preproc/proc/postproc.  It owns the run parameters fixed
// by the input, the current trace, the phase and repeat-shot state and the
// process table.  proc returns what the run loop does next (Next).
//
// The current trace is the one piece of per-trace state: a worker of the
// batched trace loop (trace_batches.h) has a context of its own with its
// own trace and a copy of the run parameters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/trace_format.h"
#include "tremo/control/card.h"

class InputFile;
class Process;
class ProcTrace;

using NameList = std::vector<std::string>;

// What the run loop does after an operation's proc.
enum class Next {
    kGoOn,       // the trace goes on to the next operation of the phase
    kHold,       // the trace stops here (kept, e.g. in a stack); the next input trace follows
    kEndOfData,  // the phase has no more traces: postprocessing follows
};

// Run parameters: fixed by the input operation from the first trace of its
// file (and by a resampling operation), read by every operation.
struct RunParams {
    seis::Header reelheader{};      // first header of the input file opened last
    int16_t chan = 0;               // recording channels (word# 2)
    int16_t samp = 0;               // samples per input trace (word# 58)
    int16_t proc_samp = 0;          // samples per trace processed and written
    int16_t proc_recordlength = 0;  // record length in ms
    float spms = 1.0f;              // samples per millisecond, 1000 / word# 59
    int16_t inp_first_rec = 0, inp_last_rec = 0;
    int16_t proc_first_rec = 0, proc_last_rec = 0;
    int16_t record_index = 0;  // 0-based index of the record word
    int16_t trace_index = 0;   // 0-based index of the trace word

    bool operator==(const RunParams&) const = default;
};

// One phase of the run: operations [start_index, end_index) of the process
// table, run once per repeat shot.
struct Phase {
    int16_t start_index = 0;
    int16_t end_index = 0;
    int16_t repeatshot = 1;
};

// Builds the operation of a card kind (nullptr: none in this build).
class RunContext;
using OperationFactory = Process* (*)(def_cardtype card, RunContext& ctx);

class RunContext : public RunParams {
  public:
    RunContext();
    ~RunContext();
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    // The current trace of the chain (owned by the *INPF operation).
    ProcTrace* trace = nullptr;

    // Threads of the trace loop (SEIS_THREADS), and for a per-trace
    // operation the scratch set (worker) and the trace in flight (slot) it
    // works with (see Process::per_trace).
    unsigned threads = 1;
    size_t worker = 0;
    size_t slot = 0;

    // Phase and repeat shot: the one being planned, then the one running.
    int16_t cur_phase = 0;
    int16_t cur_repeatshot = 0;
    bool dead_trace_delete_flag = false;  // an output drops dead traces
    bool outf_auts_absent = true;         // the input shows the records read

    // Repeat shots of the phase being planned or run.
    int16_t cur_total_repeatshot() const;
    void assign_cur_repeatshot(int16_t n);

    // The input of the running phase and where its processing starts.
    InputFile* cur_inputfile = nullptr;
    int num_trace_offset = 0;                           // traces before the first processed
    std::shared_ptr<NameList> cur_inpf_filename;        // input names of the phase being planned
    std::shared_ptr<NameList> lastphase_outf_filename;  // file named last by an input or output
    std::string input_filename;                         // the file named on the *INPF card
    int total_inpf = 0;                                 // *INPF cards read
    int16_t inpf_record = -32768;                       // record shown last by the input
    int64_t saved_next_position = -1;                   // read chosen by a sort, kept aside
    int16_t scan_record = -32768;                       // record shown last by an input scan

    // The process table, in execution order, and the phase table.
    std::vector<std::unique_ptr<Process>> procs;
    std::vector<Phase> phases;
    bool lists_created = false;
    bool deleted = false;
    OperationFactory factory = nullptr;  // nullptr: the operations of this build
};
