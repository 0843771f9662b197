/*
 * Marks live traces dead when their record and trace numbers fall in ranges given on KILL cards.
 * The constructor checks and stores the cards in four parallel lists, one entry per card, and proc
 * passes these to killed_by for each live trace. The lists do not change after construction.
 */
#include "tremo/edit/edkl.h"

#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/run_context.h"
#include "tremo/data/trace.h"

// The four lists must have the same number of entries, and the two trace lists of a card the same
// length, since one index serves them all.
bool killed_by(int rec, int tra, const std::vector<int16_t>& start_rec,
               const std::vector<int16_t>& end_rec,
               const std::vector<std::vector<int16_t>>& start_tra,
               const std::vector<std::vector<int16_t>>& end_tra) {
    for (size_t c = 0; c < start_rec.size(); ++c) {
        if (rec < start_rec[c] || rec > end_rec[c]) continue;
        for (size_t k = 0; k < start_tra[c].size(); ++k)
            if (tra >= start_tra[c][k] && tra <= end_tra[c][k]) return true;
        // Ends the search although a later card may also hold the record. With records 1 to 10,
        // traces 5 to 8, followed by records 8 to 12, traces 1 to 20, trace 3 of record 9 is not
        // killed.
        return false;
    }
    return false;
}

Edkl::Edkl(RunContext&) : Edit(EDKL, "*EDKL") {
    print(DEBUG, "Edkl ");
    read_kill_cards();
    edkl_info();
    read_next_defcard();
}

Edkl::~Edkl() {
    print(DEBUG, "~Edkl ");
}

// Every KILL card is checked in the silent pass and stored in the listed one.
void Edkl::read_kill_cards() {
    read_data_cards(
        [](const Card& card) {
            define_edit_datacard(card);  // KILL is the only card of *EDKL
            const int n = card.size();
            if (n < 5) fatal(CARD_ERROR, "KILL: Need more parameters");
            // The card name and two record numbers take three words and the rest must be pairs: 7
            // words give (7 - 3) / 2 = 2 trace ranges. With the minimum of 5, every stored card
            // has at least one range.
            if ((n - 3) % 2 != 0) fatal(CARD_ERROR, "KILL: Missing \"ending trace number\"");
            if (card.int_word(2) < card.int_word(1))
                fatal(CARD_ERROR, "KILL: Starting Record # > Ending Record #");
            for (int k = 0; k < (n - 3) / 2; ++k)
                if (card.int_word(4 + 2 * k) < card.int_word(3 + 2 * k))
                    fatal(CARD_ERROR, "KILL: Starting Trace # > Ending Trace #");
            return true;
        },
        [this](const Card& card) {
            start_killrec.push_back(card.int_word(1));
            end_killrec.push_back(card.int_word(2));
            // An empty inner list is opened for each card, so that back() below is this card's
            // list and the indexes stay in step with the record ranges.
            start_killtra.emplace_back();
            end_killtra.emplace_back();
            for (int k = 0; k < (card.size() - 3) / 2; ++k) {
                start_killtra.back().push_back(card.int_word(3 + 2 * k));
                end_killtra.back().push_back(card.int_word(4 + 2 * k));
            }
        },
        [](int cards) {
            if (cards == 0) fatal(CARD_ERROR, "*EDKL: Missing KILL-card");
        });
}

void Edkl::edkl_info() const {
    edit_heading("Edit : KILL  Record Header Index = ");
    for (size_t c = 0; c < start_killrec.size(); ++c) {
        print(OUTLIST, "    Record = %3d -> %3d : ", start_killrec[c], end_killrec[c]);
        for (size_t k = 0; k < start_killtra[c].size(); ++k) {
            // Further ranges are indented by the width of the record text, so they line up under
            // the first.
            if (k > 0) print(OUTLIST, "                          ");
            print(OUTLIST, "    Trace = %2d -> %2d\n", start_killtra[c][k], end_killtra[c][k]);
        }
    }
}

void Edkl::preproc(RunContext&) {
    print(ALL, "\n*Edkl ");
}

Next Edkl::proc(RunContext& ctx) {
    // Traces that are already dead, or of another kind, pass with their header unchanged.
    if (ctx.trace->word(seis::kTraceId) != seis::kLiveTrace) return Next::kGoOn;
    if (killed_by(record_of(*ctx.trace), trace_of(*ctx.trace), start_killrec, end_killrec,
                  start_killtra, end_killtra))
        ctx.trace->word(seis::kTraceId) = seis::kDeadTrace;
    return Next::kGoOn;
}

void Edkl::postproc(RunContext&) {
    print(DEBUG, "\n*Edkl ");
}
