// The common horizontal multiplier of a deck.
//
// Trace headers hold 16-bit integers only, but geometry cards give decimal
// lengths (station spacing, source offsets).  Every horizontal distance is
// therefore stored as a whole multiple of 1 / hormult, where hormult is the
// smallest integer that turns every decimal field seen since
// init_multiplier() into a whole number: the least common multiple of the
// multipliers of the single fields.
#pragma once

#include <cstdint>

class FieldMultiplier {
  public:
    // Forgets the fields seen so far.
    void init_multiplier();
    // The common multiplier after taking the decimal field text into account.
    // The text decides, not the value: "25" needs 1, "25.0" needs 2.
    int16_t multiplier(const char* text);

  private:
    void fill_dvalue(float value);

    int16_t pre_mult = 1;  // common multiplier of the values seen so far
    int16_t num_dv = 0;    // cached values held (0 to 3)
    float dvalue[3] = {};  // the last distinct values seen
    int16_t dv_index = 0;  // next cache slot to replace, modulo 3
};

// Supporting steps, visible for tests.
int count_decpt(const char* text);       // characters after the first "."
long find_multiplier(const char* text);  // smallest multiplier of one field
long lmultiplier(float x, long m);       // reduces m = 10^d to the smallest candidate
long ldf(long a, long b);                // least common multiple
long find_ldf(long s, long l);           // least common multiple, s <= l
