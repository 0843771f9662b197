// Run parameters: fixed by the input operation from the first trace of its
// file, read by every operation.
#pragma once

#include <cstdint>

#include "common/trace_format.h"

class ProcTrace;

extern ProcTrace* trace;          // the current trace
extern seis::Header reelheader;   // first header of the input file opened last
extern int16_t chan;              // recording channels (word# 2)
extern int16_t samp;              // samples per input trace (word# 58)
extern int16_t proc_samp;         // samples per trace processed and written
extern int16_t proc_recordlength; // record length in ms
extern float spms;                // samples per millisecond, 1000 / word# 59
extern int16_t inp_first_rec, inp_last_rec;
extern int16_t proc_first_rec, proc_last_rec;
extern int16_t record_index;      // 0-based index of the record word
extern int16_t trace_index;       // 0-based index of the trace word
