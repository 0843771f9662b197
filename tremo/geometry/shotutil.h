// The fields of one SN or SNSN card.
//
//   SN   ssn shot [pn [ioff [poff [rn [first last]...]]]]
//   SNSN < ssn1 ssn2 dssn > < shot1 shot2 dshot > [pn [ioff [poff [rn [first last]...]]]]
//
// The optional fields are positional.  An SNSN line is re-spaced first so
// that every "<" and ">" is a word of its own.  The parameters of the card
// being processed are module state, set by assign_sn / assign_ssn_shot /
// assign_pn_rn; k is the field of the in-line offset: 4 for SN, 12 for SNSN.
#pragma once

#include <cstdint>
#include <vector>

extern int16_t cur_ssn, ssn_inc;    // SSN on the card and its step
extern int16_t cur_shot, shot_inc;  // shot station and its step
extern int16_t num_ssn;             // SSNs on the card
extern int16_t pn, rn;              // pattern and repeat shot number
extern float ioff, poff;            // source offsets, times the multiplier
extern int16_t num_omit;
extern std::vector<bool> omit_trace;  // omit_trace[c]: channel c is omitted

constexpr int SN_OFFSET_FIELD = 4;
constexpr int SNSN_OFFSET_FIELD = 12;

// Re-spaces the current SNSN line and checks its ranges (card errors).
void prepare_snsn_card();
void check_snsn();

// SSNs on the current card: 1, or the count of the SNSN range.
int ssn_count(int k);

void init_sn_parameter();
void assign_ssn_shot(int k);
void assign_pn_rn(int k, int hormult, bool with_omit);
void assign_omittrace(int first_field, int total_channel);
void assign_sn(int hormult, int k, int total_channel);

// Distinct channels omitted by the pairs from first_field on (card errors
// for a channel outside 1 .. total_channel or a pair out of order).  A
// channel named in two pairs counts once.
int num_omit_channel(int first_field, int total_channel);
