#include "tremo/edit/edfm.h"

#include <algorithm>

#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/data/params.h"
#include "tremo/data/trace.h"

Edfm::Edfm() : Mute(EDFM, "*EDFM") {
    print(DEBUG, "Edfm ");
    read_mute_cards(nullptr);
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

void Edfm::preproc() {
    print(ALL, "\n*Edfm ");
    if (cur_repeatshot == 0) times_to_samples(nullptr);
}

void Edfm::proc() {
    if (trace->word(seis::kTraceId) != seis::kLiveTrace) return;
    int e = mutetime(mute_endtime);
    if (e < 0) return;
    e = std::min<int>(e, proc_samp);
    trace->surgical_mute(0, e, mute_taper);
}

void Edfm::postproc() {
    print(DEBUG, "\n*Edfm ");
}
