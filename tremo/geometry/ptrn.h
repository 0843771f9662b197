// The sort operations' common parameters and the recording pattern.
//
// A *SORT deck is the operation card, one PTRN card (station spacing,
// channels, unit), one or more PN cards (shot-receiver patterns), one SHOT
// card, the SN / SNSN cards of the shots and an optional TABL card.  The
// object is a chain of classes, each reading its share of the deck in its
// constructor: SortBase (the five sort fields, shared with *RSRT), Ptrn (the
// sort fields of *SORT, PTRN and PN), Shot (shots and stations) and Sort.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tremo/control/card.h"
#include "tremo/control/mult.h"
#include "tremo/control/proc.h"

class TraceSort;

// Data cards of a *SORT deck; END_SORT: an operation card or the end of the deck.
enum sortcardtype { PTRN = 0, PN, SHOT, SN, SNSN, TABL, END_SORT };

sortcardtype define_sort_datacard(const Card& card);
// Reads up to the next card that is not a comment or blank (echoed to the
// list file when outlist is set); SNSN lines are not yet re-spaced.
sortcardtype next_sort_datacard(bool outlist);

class SortBase : public Process {
  public:
    explicit SortBase(def_cardtype card);
    ~SortBase() override;
    InputUse input_use() const override { return InputUse::kChoosesNext; }

    int16_t record_code = 11;     // record key word, as word number - 1 (11: CDP)
    int16_t trace_code = -1;      // trace key word, as word number - 1; -1: none
    int16_t trace_direction = 1;  // 1 increasing, -1 decreasing
    int16_t record_direction = 1;
    int16_t record_divider = 1;

  protected:
    // Field# 5 of the operation card, refused unless it is a positive divider.
    void read_record_divider(const char* operation);

    std::unique_ptr<TraceSort> tracesort;  // the pass's re-ordering
};

class Ptrn : public SortBase {
  public:
    explicit Ptrn(def_cardtype card);
    ~Ptrn() override;

    void check_ptrn_number(int pn) const;
    int find_ptrn_index(int pn) const;
    void ptrn_deallocate();

    float geophone_spacing = 0;
    int16_t total_channel = 24;
    int16_t unit = 0;                  // 0 feet, 1 meters, other: undefined
    int16_t hormult = 1;               // common horizontal multiplier
    FieldMultiplier field_multiplier;  // of the decimal fields of the cards
    int16_t total_pn = 0;
    std::vector<int16_t> ptrn_number;
    std::vector<int16_t> shot_ptrn;
    std::vector<std::vector<int16_t>> rece_ptrn;  // [pattern][channel - 1], relative stations

  private:
    DataCardCount count_pn();
    void ptrn_allocate();
    void read_pn(const Card& card, int index);
    void ptrn_info() const;
};
