/*
 * Mutes the start of each live trace up to a time interpolated from the FARM cards. The
 * constructor has the base class read the cards and lists them in milliseconds; preproc turns the
 * times into samples, which proc relies on.
 */
#include "tremo/edit/edfm.h"

#include <algorithm>

#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/run_context.h"
#include "tremo/data/trace.h"

Edfm::Edfm(RunContext& ctx) : Mute(EDFM, "*EDFM") {
    print(DEBUG, "Edfm ");
    read_mute_cards(ctx, nullptr);
    edfm_info();
    read_next_defcard();
}

Edfm::~Edfm() {
    print(DEBUG, "~Edfm ");
}

void Edfm::edfm_info() const {
    edit_heading("Edit : FARM  Record Header Index = ");
    taper_line();
    for (size_t c = 0; c < muterec.size(); ++c) {
        print(OUTLIST, "    Record = %d\n", muterec[c]);
        for (size_t k = 0; k < mutetra[c].size(); ++k) {
            print(OUTLIST, "    %s %d : ", "Trace =", mutetra[c][k]);
            print(OUTLIST, "%s 0 -> %d\n", "FARM Time (ms) =", mute_endtime[c][k]);
        }
    }
}

void Edfm::preproc(RunContext& ctx) {
    print(ALL, "\n*Edfm ");
    // The conversion overwrites the times, so it is done at repeat 0 only; a second run would
    // scale samples as if they were milliseconds.
    if (ctx.cur_repeatshot == 0) times_to_samples(ctx, nullptr);
}

Next Edfm::proc(RunContext& ctx) {
    if (ctx.trace->word(seis::kTraceId) != seis::kLiveTrace) return Next::kGoOn;
    int e = mutetime(*ctx.trace, mute_endtime);
    // A negative end lies before the first sample, so there is nothing to mute.
    if (e < 0) return Next::kGoOn;
    e = std::min<int>(e, ctx.proc_samp);
    ctx.trace->surgical_mute(0, e, mute_taper, ctx.proc_samp);
    return Next::kGoOn;
}

void Edfm::postproc(RunContext&) {
    print(DEBUG, "\n*Edfm ");
}
