/*
 * Mutes a window inside each live trace, with both ends interpolated from the same MUTE card
 * points. The start times are kept here and the end times in the base class; preproc converts both
 * from milliseconds to samples before proc uses them.
 */
#include "tremo/edit/edmt.h"

#include <algorithm>

#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/run_context.h"
#include "tremo/data/trace.h"

Edmt::Edmt(RunContext& ctx) : Mute(EDMT, "*EDMT") {
    print(DEBUG, "Edmt ");
    // Called from this body and not from the base constructor, because mute_starttime does not
    // exist until the base class is built.
    read_mute_cards(ctx, &mute_starttime);
    edmt_info();
    read_next_defcard();
}

Edmt::~Edmt() {
    print(DEBUG, "~Edmt ");
}

void Edmt::edmt_info() const {
    edit_heading("Edit : MUTE  Record Header Index = ");
    taper_line();
    for (size_t c = 0; c < muterec.size(); ++c) {
        print(OUTLIST, "    Record = %d\n", muterec[c]);
        for (size_t k = 0; k < mutetra[c].size(); ++k) {
            print(OUTLIST, "    %s %d : ", "Trace =", mutetra[c][k]);
            print(OUTLIST, "%s %d -> ", "Mute Time (ms) =", mute_starttime[c][k]);
            print(OUTLIST, "%d\n", mute_endtime[c][k]);
        }
    }
}

void Edmt::preproc(RunContext& ctx) {
    print(ALL, "\n*Edmt ");
    if (ctx.cur_repeatshot == 0) times_to_samples(ctx, &mute_starttime);
}

Next Edmt::proc(RunContext& ctx) {
    if (ctx.trace->word(seis::kTraceId) != seis::kLiveTrace) return Next::kGoOn;
    const int s = mutetime(*ctx.trace, mute_starttime);
    int e = mutetime(*ctx.trace, mute_endtime);
    // An empty window, or one starting past the processed samples, leaves the trace untouched,
    // taper included.
    if (s == e || ctx.proc_samp < s) return Next::kGoOn;
    e = std::min<int>(e, ctx.proc_samp);
    // A start before the trace is moved up to sample 0.
    ctx.trace->surgical_mute(std::max(s, 0), e, mute_taper, ctx.proc_samp);
    return Next::kGoOn;
}

void Edmt::postproc(RunContext&) {
    print(DEBUG, "\n*Edmt ");
}
