// Deck cards and the truth table describing a synthetic survey.
//
// sort_cards: the data cards that follow "*SORT": PTRN, PN, SHOT and the
// SN / SNSN cards of the shots.  se_cards: one SE card per station from the
// lowest to the highest station of the survey (source and receiver
// elevation when the sources are buried).  velf_cards: one VELF card with the
// velocity function, at the survey's lowest CDP.  Every card line stays
// within 254 characters and 60 words.
#pragma once

#include <optional>
#include <string>

#include "tools/synth/survey.h"

namespace seis::synth {

std::optional<std::string> sort_cards(const Survey& s, std::string& err);
std::string se_cards(const Survey& s);
std::optional<std::string> velf_cards(const Survey& s, std::string& err);

// Hundredths of the length unit as a decimal text, "-12.05".
std::string format_cents(long cents);

// Truth table: a comment line naming the columns, then one line per trace in
// file order.
std::string truth_heading();
std::string truth_line(const TraceTruth& t, int hormult);

}  // namespace seis::synth
