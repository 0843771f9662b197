// The fields of one SN or SNSN card.
//
//   SN   ssn shot [pn [ioff [poff [rn [first last]...]]]]
//   SNSN < ssn1 ssn2 dssn > < shot1 shot2 dshot > [pn [ioff [poff [rn [first last]...]]]]
//
// The optional fields are positional.  An SNSN line is re-spaced first so
// that every "<" and ">" is a word of its own; k is the field of the in-line
// offset: 4 for SN, 12 for SNSN.
#pragma once

#include <cstdint>
#include <vector>

#include "tremo/control/card.h"

constexpr int SN_OFFSET_FIELD = 4;
constexpr int SNSN_OFFSET_FIELD = 12;

// One SN or SNSN card read: the SSNs of a card are cur_ssn + i * ssn_inc,
// fired at cur_shot + i * shot_inc, i from 0 to num_ssn - 1.
struct SnCard {
    int16_t cur_ssn = 0, ssn_inc = 0;    // SSN on the card and its step
    int16_t cur_shot = 0, shot_inc = 0;  // shot station and its step
    int16_t num_ssn = 0;                 // SSNs on the card
    int16_t pn = 1, rn = 1;              // pattern and repeat shot number
    float ioff = 0, poff = 0;            // source offsets, times the multiplier
    int16_t num_omit = 0;                // distinct channels omitted
    std::vector<bool> omit_trace;        // omit_trace[c]: channel c is omitted
};

// Re-spaces the current card, an SNSN line, and checks its ranges (card
// errors); returns the re-spaced card, which stays the current card.
Card prepare_snsn_card();
void check_snsn(const Card& card);

// SSNs on the card: 1, or the count of the SNSN range.
int ssn_count(const Card& card, int k);

// The fields of an SN card (k = 4) or of a re-spaced SNSN card (k = 12);
// the offsets times hormult.  With total_channel > 0 the omitted channels
// are read too (omit_trace of total_channel + 1 entries).
SnCard read_sn_card(const Card& card, int k, int hormult, int total_channel);

// Distinct channels omitted by the pairs from first_field on (card errors
// for a channel outside 1 .. total_channel or a pair out of order).  A
// channel named in two pairs counts once.
int num_omit_channel(const Card& card, int first_field, int total_channel);
