// The horizontal multiplier of the geometry cards: distances in the header are
// whole multiples of 1 / multiplier, the smallest integer that makes every
// decimal field of the deck (station spacing, source offsets) whole.  The
// generator computes it the way the geometry reads the cards, so that the
// truth table carries the word# 35 and word# 19 values the geometry writes.
#pragma once

#include <string>
#include <vector>

namespace seis::synth {

// True for a plain decimal field: optional sign, digits, optional point and
// digits (no exponent), at least one digit.
bool is_decimal_field(const std::string& text);

// Multiplier of one decimal field: 1 without a point, else the smallest of
// 2, 4, 5, 8, 10, 20, 40, ... (dividing 10^d, d the digits after the point)
// that makes the field whole.  0 and a message when the multiplier or the
// field times it does not fit a 16-bit word.
int field_multiplier(const std::string& text, std::string& err);

// Least common multiple of the fields' multipliers, taken in order; 0 and a
// message when a field fails or the common multiple exceeds 32767.
int common_multiplier(const std::vector<std::string>& texts, std::string& err);

}  // namespace seis::synth
