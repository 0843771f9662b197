/*
 * Reads the cards of a sort procedure and keeps the shot and receiver patterns they define.
 * SortBase checks the procedure card; Ptrn then takes the sort fields from it and goes over the
 * data cards twice, first to check and count them so that the tables can be sized, then to fill
 * the tables through read_pn. ptrn_number, shot_ptrn and rece_ptrn share one index per PN card,
 * which find_ptrn_index looks up from a pattern number.
 */
#include "tremo/geometry/ptrn.h"

#include "tremo/control/card.h"
#include "tremo/control/mult.h"
#include "tremo/control/print.h"
#include "tremo/geometry/tracesort.h"

sortcardtype define_sort_datacard(const Card& card) {
    // Indexed by the sortcardtype value, so the order of the names must follow the enumerators
    // from PTRN to TABL.
    static const char* const names[] = {"PTRN", "PN", "SHOT", "SN", "SNSN", "TABL"};
    for (int k = PTRN; k <= TABL; ++k)
        if (card.is(names[k])) return static_cast<sortcardtype>(k);
    fatal(CARD_ERROR, "Invalid data card for *SORT procedure");
}

sortcardtype next_sort_datacard(bool outlist) {
    for (;;) {
        const Card card = read_card(outlist);
        if (card.kind == SKIP_CARD) continue;
        // A card that is neither skipped nor a data card ends the sort's cards and is reported as
        // END_SORT.
        return card.kind == DATA_CARD ? define_sort_datacard(card) : END_SORT;
    }
}

// ---------------------------------------------------------------- SortBase

SortBase::SortBase(def_cardtype card) : Process(card, false) {
    print(DEBUG, "SortBase ");
    if (card != RSRT && card != SORT) fatal(CODE_ERROR, "SortBase(): Wrong argument");
    if (num_cardword() > 6)
        fatal(CARD_ERROR, "%s",
              card == RSRT ? "*RSRT: Too many parameters" : "*SORT: Too many parameters");
}

SortBase::~SortBase() {
    print(DEBUG, "~SortBase ");
}

void SortBase::read_record_divider(const char* operation) {
    record_divider = int_cardword(5);
    // The divider is a divisor, so 0 must not get through; by the rule of divided_record, 1 leaves
    // positive record numbers unchanged.
    if (record_divider < 1)
        fatal(CARD_ERROR, "%s: Record divider (Field# 5) must be positive", operation);
}

// ---------------------------------------------------------------- Ptrn

namespace {
// The header words accepted as sort keys, numbered from 1 as on the card.
bool is_sort_word(int w) {
    return w == 8 || w == 12 || w == 19 || w == 86 || w == 87 || w == 92;
}
}  // namespace

Ptrn::Ptrn(def_cardtype card) : SortBase(card) {
    print(DEBUG, "Ptrn ");
    if (num_cardword() >= 2) {
        int w = int_cardword(1);
        if (!is_sort_word(w)) fatal(CARD_ERROR, "Invalid record code @Field# 1");
        // Card numbers start at 1 and header indices at 0, so word 19 is kept as 18.
        record_code = static_cast<int16_t>(w - 1);
        if (num_cardword() >= 3) {
            w = int_cardword(2);
            // Field 2 may also be 0, which is stored as -1, the trace code that InpfScan takes as
            // no trace word.
            if (w != 0 && !is_sort_word(w)) fatal(CARD_ERROR, "Invalid record code @Field# 2");
            trace_code = static_cast<int16_t>(w - 1);
            if (num_cardword() >= 4) {
                record_direction = int_cardword(3);
                if (record_direction != 1 && record_direction != -1)
                    fatal(CARD_ERROR, "*SORT: Field# 3 is invalid");
                if (num_cardword() >= 5) {
                    trace_direction = int_cardword(4);
                    if (trace_direction != 1 && trace_direction != -1)
                        fatal(CARD_ERROR, "*SORT: Field# 4 is invalid");
                    // Six words is the most that SortBase lets through, so this is the one case in
                    // which Field 5 is present.
                    if (num_cardword() == 6) read_record_divider("*SORT");
                }
            }
        }
    }
    // These defaults must be set before count_pn, which overwrites total_channel when the PTRN
    // card gives it and adds to total_pn from 0. ptrn_allocate then needs both final values.
    hormult = 1;
    total_channel = 24;
    unit = 0;
    total_pn = 0;
    const DataCardCount counted = count_pn();
    ptrn_allocate();
    int index = 0;
    list_data_cards(counted, [&](const Card& data_card) {
        if (define_sort_datacard(data_card) == PTRN) {
            geophone_spacing = data_card.float_word(1);
            field_multiplier.init_multiplier();
            // The multiplier is looked up from the card's text, not from the float just read; 0
            // means that none was found.
            hormult = field_multiplier.multiplier(data_card.words[1].c_str());
            if (hormult == 0) fatal(CARD_ERROR, "PTRN: Cannot find 16-bit multiplier for Field# 1");
            // The channel count in word 2 was already taken by count_pn, which also limited the
            // card to four words.
            if (data_card.size() == 4) unit = data_card.int_word(3);
            return;
        }
        if (data_card.size() < 6) fatal(CARD_ERROR, "PN: Need more parameters");
        // Pattern number and shot take words 1 and 2, and receivers follow in groups of three: 6
        // words hold one group, 9 hold two.
        if ((data_card.size() - 3) % 3 != 0) fatal(CARD_ERROR, "PN: Wrong number of parameters");
        // index advances on PN cards alone, since the PTRN branch has returned by now, so it stays
        // below total_pn.
        read_pn(data_card, index++);
    });
    ptrn_info();
}

Ptrn::~Ptrn() {
    print(DEBUG, "~Ptrn ");
}

// Silent pass: the PTRN card, checked, then the PN cards that follow it, counted.
DataCardCount Ptrn::count_pn() {
    // The first card has to be PTRN; after it, the first card that is not PN makes check return
    // false. A second PTRN card therefore ends the count as well.
    bool first = true;
    auto check = [&](const Card& card) {
        const sortcardtype kind = define_sort_datacard(card);
        if (first) {
            first = false;
            if (kind != PTRN) fatal(CARD_ERROR, "Missing Ptrn-card");
            const int n = card.size();
            if (n > 4) fatal(CARD_ERROR, "PTRN: Too many parameters");
            if (n < 2) fatal(CARD_ERROR, "PTRN: Require Field# 1");
            if (n >= 3) {
                total_channel = card.int_word(2);
                if (total_channel < 1) fatal(CARD_ERROR, "Invalid recording channels at Field# 2");
            }
            return true;
        }
        if (kind != PN) return false;
        ++total_pn;
        return true;
    };
    return count_data_cards(check, [this](int cards) {
        // No cards at all and a PTRN card with no PN card after it are separate errors, so the
        // order of the two tests decides the message.
        if (cards == 0) fatal(CARD_ERROR, "Missing Ptrn-card");
        if (total_pn == 0) fatal(CARD_ERROR, "Missing PN-card");
    });
}

void Ptrn::ptrn_allocate() {
    const size_t n = static_cast<size_t>(total_pn);
    ptrn_number.assign(n, 0);
    shot_ptrn.assign(n, 0);
    // Rows are sized to total_channel, the limit that read_pn checks before it stores a channel.
    rece_ptrn.assign(n, std::vector<int16_t>(static_cast<size_t>(total_channel), 0));
}

void Ptrn::ptrn_deallocate() {
    ptrn_number.clear();
    shot_ptrn.clear();
    rece_ptrn.clear();
    // clear alone keeps the capacity; shrink_to_fit asks for the memory to be given back.
    ptrn_number.shrink_to_fit();
    shot_ptrn.shrink_to_fit();
    rece_ptrn.shrink_to_fit();
}

void Ptrn::read_pn(const Card& card, int index) {
    const int16_t number = card.int_word(1);
    // Compares with the rows filled so far only: later ones still hold 0 and would make pattern
    // number 0 look repeated.
    for (int i = 0; i < index; ++i)
        if (ptrn_number[static_cast<size_t>(i)] == number)
            fatal(CARD_ERROR, "PN: Repeated pattern number (Field# 1)");
    ptrn_number[static_cast<size_t>(index)] = number;
    shot_ptrn[static_cast<size_t>(index)] = card.int_word(2);
    std::vector<int16_t>& row = rece_ptrn[static_cast<size_t>(index)];
    int c = 0;
    // Expands groups of start, count and step into single channels. With 24 channels, the groups 1
    // 12 1 and 14 12 1 give receivers 1 to 12 and 14 to 25, leaving a gap at 13. A count of 0 or
    // less adds nothing.
    for (int j = 0; j < (card.size() - 3) / 3; ++j) {
        int s = card.int_word(3 + 3 * j);
        const int n = card.int_word(4 + 3 * j);
        const int d = card.int_word(5 + 3 * j);
        for (int i = 0; i < n; ++i) {
            if (c >= total_channel)
                fatal(CARD_ERROR, "PN: Defined channels exceed %d", total_channel);
            row[static_cast<size_t>(c++)] = static_cast<int16_t>(s);
            s = static_cast<int16_t>(s + d);
        }
    }
    // Together with the check in the loop this makes a row hold exactly total_channel receivers,
    // so no channel is left at its initial 0.
    if (c < total_channel)
        fatal(CARD_ERROR, "PN: %d channels have been defined, but %d channels are required", c,
              total_channel);
}

// Meant for numbers that come from cards: an undefined pattern is reported as a card error,
// whereas find_ptrn_index treats it as an error in the program.
void Ptrn::check_ptrn_number(int pn) const {
    for (int16_t n : ptrn_number)
        if (n == pn) return;
    fatal(CARD_ERROR, "Pattern # %d has not been defined in PN-card", pn);
}

// Returns the row shared by the three tables. Once ptrn_deallocate has emptied them, any number
// ends in the fatal call.
int Ptrn::find_ptrn_index(int pn) const {
    for (size_t i = 0; i < ptrn_number.size(); ++i)
        if (ptrn_number[i] == pn) return static_cast<int>(i);
    fatal(CODE_ERROR, "find_index: cannot find pn_index");
}

void Ptrn::ptrn_info() const {
    print(OUTLIST, "  PTRN:\n");
    print(OUTLIST, "    Station spacing          =%8.4lf\n", static_cast<double>(geophone_spacing));
    print(OUTLIST, "    Total recording channels = %d\n", total_channel);
    print(OUTLIST, "    Measurement Unit         = %s",
          unit == 0   ? "Feet\n"
          : unit == 1 ? "Meters\n"
                      : "Undefined\n");
    print(OUTLIST, "  PN: Total shot-receiver patterns = %d\n", total_pn);
    for (size_t p = 0; p < ptrn_number.size(); ++p) {
        print(OUTLIST, "    Pattern # %1d : ", ptrn_number[p]);
        print(OUTLIST, "Shot     = %3d\n", shot_ptrn[p]);
        print(OUTLIST, "                  Receiver = ");
        // The first receiver is printed without a check because count_pn rejects a channel count
        // below 1.
        print(OUTLIST, "%3d", rece_ptrn[p][0]);
        for (int j = 1; j < total_channel; ++j) {
            // Starts a new line after six receivers, before j = 6, 12, 18 and so on.
            if (j % 6 == 0) print(OUTLIST, "\n                           ");
            print(OUTLIST, "  %3d", rece_ptrn[p][static_cast<size_t>(j)]);
        }
        print(OUTLIST, "\n");
    }
}
