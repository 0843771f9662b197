// The process model: every operation card becomes one object derived from
// Process; the planner cuts the chain into phases and runs it.
#pragma once

void init_process();
void tremo_init();
void tremo_check();
void tremo_proc();
void tremo_delete();
