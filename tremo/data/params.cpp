/*
 * Gives the global run parameters storage and start values: zero or null, except spms, a divisor,
 * at 1.
 */
#include "tremo/data/params.h"

ProcTrace* trace = nullptr;
seis::Header reelheader{};
int16_t chan = 0;
int16_t samp = 0;
int16_t proc_samp = 0;
int16_t proc_recordlength = 0;
float spms = 1.0f;
int16_t inp_first_rec = 0, inp_last_rec = 0;
int16_t proc_first_rec = 0, proc_last_rec = 0;
int16_t record_index = 0;
int16_t trace_index = 0;
