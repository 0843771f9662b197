#include "tremo/moveout/stak.h"

#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/data/params.h"
#include "tremo/data/trace.h"

namespace {

// 1: divide the stack by the fold; 2: by the square root of the fold.
int16_t stak_option = 1;

}  // namespace

Stak::Stak() : Process(STAK, false) {
    print(DEBUG, "Stak ");
    if (card_in_chain(STAK)) fatal(CARD_ERROR, "Allow only one *STAK per pass");
    if (num_cardword > 2) fatal(CARD_ERROR, "Too many parameters");
    stak_option = num_cardword == 2 ? int_cardword(1) : int16_t{1};
    if (stak_option != 1 && stak_option != 2)
        fatal(CARD_ERROR, "*STAK: Option must be either 1 or 2");
    print(OUTLIST, stak_option == 1 ? "  Use actual folds to average\n"
                                    : "  Use square root of actual folds to average\n");
    read_next_defcard();
}

Stak::~Stak() { print(DEBUG, "~Stak "); }

void Stak::preproc() {
    print(ALL, "\n*Stak ");
    if (cur_repeatshot == 0) trace->allocate_trace_sum(stak_option);
    trace->reset_trace_sum();
}

void Stak::proc() { trace->trace_sum(); }

void Stak::postproc() {
    print(DEBUG, "\n*Stak ");
    // Traces after the last end-of-record mark never make a stack: say so
    // rather than lose them silently.
    if (trace->fold > 0)
        print(WARNING,
              "%d live traces after the last end-of-record mark (word# 88 = 1) are not stacked",
              trace->fold);
}
