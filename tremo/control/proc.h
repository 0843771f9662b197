// The process model: every operation card becomes one object derived from
// Process, kept in one process table in deck order.  The planner cuts the
// table into phases, each beginning with an input operation, and runs every
// phase once per repeat shot.
#pragma once

#include <cstdint>

#include "tremo/control/card.h"

class Process {
public:
    Process(def_cardtype definition_card, bool need_working_space);
    virtual ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    virtual void preproc() {}
    virtual void proc() {}
    virtual void postproc() {}

    def_cardtype card() const { return definition_card; }
    bool use_working_space() const { return need_working_space; }

private:
    def_cardtype definition_card;
    bool need_working_space;
};

// Planner state shared with the operations.
extern int16_t cur_phase;
extern int16_t cur_repeatshot;
extern bool dead_trace_delete_flag;
extern bool input_trace;
extern bool outf_auts_absent;

void init_process();
void tremo_init();
void tremo_check();
void tremo_proc();
void tremo_delete();

// Appends an object to the process table (the table takes ownership).
void append_process(Process* p);
// Number of operations created so far, and the last one (nullptr: none).
int total_process();
// Whether an operation of this card is already in the chain.
bool card_in_chain(def_cardtype card);
Process* last_process();

void assign_cur_repeatshot(int16_t n);
int16_t cur_total_repeatshot();
void set_last_outf();
void reset_last_outf();

// Phases planned so far (planning) or in the run (processing).
struct Phase {
    int16_t start_index = 0;
    int16_t end_index = 0;
    int16_t repeatshot = 1;
};
int total_phases();
const Phase& phase_at(int i);
Process* process_at(int i);
