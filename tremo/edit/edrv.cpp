/*
 * Flips the sign of the samples in place, for traces of any kind but dead; there are no settings
 * and no state kept between traces.
 */
#include "tremo/edit/edrv.h"

#include <algorithm>

#include "common/convert.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/run_context.h"
#include "tremo/data/trace.h"

void reverse_polarity(std::span<int16_t> s) {
    for (auto& v : s) v = seis::low16(-static_cast<int>(v));
}

Edrv::Edrv(RunContext&) : Process(EDRV, false) {
    print(DEBUG, " Edrv ");
    if (num_cardword() > 1) exceeding_parameter_err("*Edrv", 1);
    read_next_defcard();
}

Edrv::~Edrv() {
    print(DEBUG, "~Edrv ");
}

void Edrv::preproc(RunContext&) {
    print(ALL, "\n*Edrv ");
}

Next Edrv::proc(RunContext& ctx) {
    // Tests for dead rather than for not live, so traces with other identification codes are
    // reversed too.
    if (ctx.trace->word(seis::kTraceId) == seis::kDeadTrace) return Next::kGoOn;
    // Limits the span to samples the trace really holds.
    const int n = std::clamp<int>(ctx.samp, 0, ctx.trace->sample_size);
    reverse_polarity(ctx.trace->samples().first(static_cast<size_t>(n)));
    return Next::kGoOn;
}

void Edrv::postproc(RunContext&) {}
