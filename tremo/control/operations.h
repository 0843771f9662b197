// The operations the planner can build from a card, other than input and
// output: one place that knows every operation class.
#pragma once

#include "tremo/control/proc.h"

// A new object for the operation card kind; nullptr when this build has no
// such operation.
Process* create_operation(def_cardtype card);

// The planner builds operations through this factory; tests of the planner
// put one of their own in its place.
using OperationFactory = Process* (*)(def_cardtype card);
void set_operation_factory(OperationFactory factory);
