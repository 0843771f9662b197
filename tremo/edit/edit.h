// Shared part of the data-card editors *EDKL, *EDMT and *EDFM: the header
// words that name a trace's record and trace number, and the classification
// of their data cards (TAPR, MUTE, FARM, KILL).
#pragma once

#include <cstdint>

#include "tremo/control/proc.h"

class ProcTrace;
struct Card;

enum editcardtype { TAPR = 0, MUTE = 1, FARM = 2, KILL = 3, END_EDIT = 4 };

// Class of a data card under the current operation card; a card not allowed
// there is a card error.
editcardtype define_edit_datacard(const Card& card);

class Edit : public Process {
  public:
    ~Edit() override;

  protected:
    // Reads the record and trace word numbers of the operation card;
    // name is the card as written in messages ("*EDKL").
    Edit(def_cardtype card, const char* name);

    int16_t record_of(const ProcTrace& t) const;
    int16_t trace_of(const ProcTrace& t) const;
    void edit_heading(const char* title) const;

    int16_t edit_rec_index = 91;  // header word of the record number, 0-based
    int16_t edit_tra_index = 7;   // header word of the trace number, 0-based
};
