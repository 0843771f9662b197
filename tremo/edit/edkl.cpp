#include "tremo/edit/edkl.h"

#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/data/params.h"
#include "tremo/data/trace.h"

bool killed_by(int rec, int tra, const std::vector<int16_t>& start_rec,
               const std::vector<int16_t>& end_rec,
               const std::vector<std::vector<int16_t>>& start_tra,
               const std::vector<std::vector<int16_t>>& end_tra) {
    for (size_t c = 0; c < start_rec.size(); ++c) {
        if (rec < start_rec[c] || rec > end_rec[c]) continue;
        for (size_t k = 0; k < start_tra[c].size(); ++k)
            if (tra >= start_tra[c][k] && tra <= end_tra[c][k]) return true;
        return false;
    }
    return false;
}

Edkl::Edkl() : Edit(EDKL, "*EDKL") {
    print(DEBUG, "Edkl ");
    find_num_killtra();
    assign_killtrace();
    edkl_info();
    read_next_defcard();
}

Edkl::~Edkl() {
    print(DEBUG, "~Edkl ");
}

// Silent pass: checks every KILL card and counts the cards and their ranges.
void Edkl::find_num_killtra() {
    set_cardfile_position(GET);
    num_editcard = 0;
    num_editrec = 0;
    num_killtra.clear();
    if (next_edit_datacard(false) != KILL) fatal(CARD_ERROR, "*EDKL: Missing KILL-card");
    while (cur_edit_datacard == KILL) {
        if (num_cardword < 5) fatal(CARD_ERROR, "KILL: Need more parameters");
        if ((num_cardword - 3) % 2 != 0) fatal(CARD_ERROR, "KILL: Missing \"ending trace number\"");
        if (int_cardword(2) < int_cardword(1))
            fatal(CARD_ERROR, "KILL: Starting Record # > Ending Record #");
        const int pairs = (num_cardword - 3) / 2;
        for (int k = 0; k < pairs; ++k)
            if (int_cardword(4 + 2 * k) < int_cardword(3 + 2 * k))
                fatal(CARD_ERROR, "KILL: Starting Trace # > Ending Trace #");
        num_killtra.push_back(static_cast<int16_t>(pairs));
        ++num_editrec;
        ++num_editcard;
        next_edit_datacard(false);
    }
    set_cardfile_position(SET);
}

// Listed pass: reads the counted cards again with echo and stores them.
void Edkl::assign_killtrace() {
    start_killtra.assign(static_cast<size_t>(num_editrec), {});
    end_killtra.assign(static_cast<size_t>(num_editrec), {});
    for (int c = 0; c < num_editcard; ++c) {
        if (next_edit_datacard(true) != KILL) fatal(CODE_ERROR, "Edkl::find_num_killtra");
        const size_t r = start_killrec.size();
        if (r >= static_cast<size_t>(num_editrec))
            fatal(CODE_ERROR, "Edkl::assign_killtrace: index >= %d", num_editrec);
        const int pairs = (num_cardword - 3) / 2;
        if (pairs != num_killtra[r]) fatal(CODE_ERROR, "Edkl::find_num_killtra");
        start_killrec.push_back(int_cardword(1));
        end_killrec.push_back(int_cardword(2));
        for (int k = 0; k < pairs; ++k) {
            start_killtra[r].push_back(int_cardword(3 + 2 * k));
            end_killtra[r].push_back(int_cardword(4 + 2 * k));
        }
    }
}

void Edkl::edkl_info() const {
    edit_heading("Edit : KILL  Record Header Index = ");
    for (size_t c = 0; c < start_killrec.size(); ++c) {
        print(OUTLIST, "    Record = %3d -> %3d : ", start_killrec[c], end_killrec[c]);
        for (size_t k = 0; k < start_killtra[c].size(); ++k) {
            if (k > 0) print(OUTLIST, "                          ");
            print(OUTLIST, "    Trace = %2d -> %2d\n", start_killtra[c][k], end_killtra[c][k]);
        }
    }
}

void Edkl::preproc() {
    print(ALL, "\n*Edkl ");
}

void Edkl::proc() {
    if (trace->word(seis::kTraceId) != seis::kLiveTrace) return;
    if (killed_by(record_of(*trace), trace_of(*trace), start_killrec, end_killrec, start_killtra,
                  end_killtra))
        trace->word(seis::kTraceId) = seis::kDeadTrace;
}

void Edkl::postproc() {
    print(DEBUG, "\n*Edkl ");
}
