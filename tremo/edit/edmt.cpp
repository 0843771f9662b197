#include "tremo/edit/edmt.h"

#include <algorithm>

#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/data/params.h"
#include "tremo/data/trace.h"

Edmt::Edmt() : Mute(EDMT, "*EDMT") {
    print(DEBUG, "Edmt ");
    read_mute_cards(&mute_starttime);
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

void Edmt::preproc() {
    print(ALL, "\n*Edmt ");
    if (cur_repeatshot == 0) times_to_samples(&mute_starttime);
}

void Edmt::proc() {
    if (trace->word(seis::kTraceId) != seis::kLiveTrace) return;
    const int s = mutetime(mute_starttime);
    int e = mutetime(mute_endtime);
    if (s == e || proc_samp < s) return;
    e = std::min<int>(e, proc_samp);
    trace->surgical_mute(std::max(s, 0), e, mute_taper);
}

void Edmt::postproc() {
    print(DEBUG, "\n*Edmt ");
}
