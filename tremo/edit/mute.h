// Shared part of *EDMT and *EDFM: a taper length and, per MUTE or FARM card,
// a record number with (trace, time) points, interpolated between traces of
// a card and between the cards' records.
#pragma once

#include <cstdint>
#include <vector>

#include "tremo/edit/edit.h"

using MuteTimes = std::vector<std::vector<int16_t>>;

// Time for trace cur_tra from the numtra points (tra[i], usrtime[i]) of one
// card, traces increasing: constant beyond the ends, linear in between,
// truncated toward zero.
int interp(int cur_tra, int numtra, const int16_t* tra, const int16_t* usrtime);

// Time for (cur_rec, cur_tra) from all cards: records increasing, constant
// beyond the first and last card, linear between two cards.
int mute_time(int cur_rec, int cur_tra, const std::vector<int16_t>& rec, const MuteTimes& tra,
              const MuteTimes& usrtime);

class Mute : public Edit {
  public:
    ~Mute() override;

  protected:
    Mute(def_cardtype card, const char* name);

    // Reads the optional TAPR card and the MUTE or FARM cards: a silent
    // checking pass, then the listed pass that stores.  starts receives the
    // start times of MUTE cards; nullptr for FARM cards (one time each).
    void read_mute_cards(const RunContext& ctx, MuteTimes* starts);
    // Converts the taper and the times from ms to samples (first repeat shot).
    void times_to_samples(const RunContext& ctx, MuteTimes* starts);
    int mutetime(const ProcTrace& t, const MuteTimes& usrtime) const;
    void taper_line() const;

    int16_t mute_taper = 0;
    std::vector<int16_t> muterec;
    MuteTimes mutetra;
    MuteTimes mute_endtime;

  private:
    const char* opname;     // "*EDMT" or "*EDFM"
    const char* cardname;   // "MUTE" or "FARM"
    editcardtype datacard;  // MUTE or FARM
};
