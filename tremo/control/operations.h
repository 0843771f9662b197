// The operations the planner can build from a card, other than input and
// output: one place that knows every operation class.
#pragma once

#include "tremo/control/run_context.h"

class Process;

// A new object for the operation card kind; nullptr when this build has no
// such operation.
// Tests of the planner put a factory of their own in RunContext::factory.
Process* create_operation(def_cardtype card, RunContext& ctx);
