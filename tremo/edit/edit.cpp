/*
 * Gives the data-card editors their common ground: it decides which data cards the current
 * operation card admits, and it finds a trace's record and trace numbers in its header. The header
 * word positions are read once at construction and then used by record_of and trace_of for each
 * lookup.
 */
#include "tremo/edit/edit.h"

#include "common/trace_format.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/data/trace.h"

editcardtype define_edit_datacard(const Card& card) {
    const bool mute = cur_defcard() == EDMT, farm = cur_defcard() == EDFM;
    if (card.is("TAPR") && (mute || farm)) return TAPR;
    if (card.is("MUTE") && mute) return MUTE;
    if (card.is("FARM") && farm) return FARM;
    if (card.is("KILL") && cur_defcard() == EDKL) return KILL;
    fatal(CARD_ERROR, "Invalid data card");
}

namespace {

// A header word number of the card, 1 to 120, as a 0-based index.
int16_t header_word_field(const char* name, int field) {
    const int16_t n = int_cardword(field);
    if (n < 1 || n > seis::kHeaderWords) invalid_value_err(name, field);
    // Cards and word() count from 1 while the members count from 0, so 92 on the card is kept as
    // 91 and gets its 1 back in record_of.
    return static_cast<int16_t>(n - 1);
}

}  // namespace

Edit::Edit(def_cardtype card, const char* name) : Process(card, false) {
    print(DEBUG, "Edit ");
    if (num_cardword() > 3) fatal(CARD_ERROR, "%s: Too many parameters", name);
    // Fields left out keep the member defaults, 91 and 7, which are header words 92 and 8.
    if (num_cardword() > 1) edit_rec_index = header_word_field(name, 1);
    if (num_cardword() == 3) edit_tra_index = header_word_field(name, 2);
}

Edit::~Edit() {
    print(DEBUG, "~Edit ");
}

int16_t Edit::record_of(const ProcTrace& t) const {
    return t.word(edit_rec_index + 1);
}

int16_t Edit::trace_of(const ProcTrace& t) const {
    return t.word(edit_tra_index + 1);
}

void Edit::edit_heading(const char* title) const {
    print(OUTLIST, "    %s%d\n                 %s%d\n", title, edit_rec_index + 1,
          "Trace  Header Index = ", edit_tra_index + 1);
}
