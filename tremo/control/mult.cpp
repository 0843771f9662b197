/*
 * Finds the whole number by which the decimal fields of a deck are multiplied to become integers.
 * Each new field text gives its own multiplier, from its count of decimals reduced to a smaller
 * candidate, and the object merges it into a running least common multiple. A cache of three
 * values spares repeated fields this work.
 */
#include "tremo/control/mult.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "common/convert.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"

namespace {

float to_float(const char* text) {
    return static_cast<float>(std::strtod(text, nullptr));
}

}  // namespace

void FieldMultiplier::fill_dvalue(float value) {
    if (num_dv < 3) {
        dvalue[num_dv++] = value;
    } else {
        // The fourth value replaces slot 0, the fifth slot 1, so the oldest goes first.
        dvalue[dv_index % 3] = value;
        dv_index = static_cast<int16_t>((dv_index + 1) % 3);
    }
}

void FieldMultiplier::init_multiplier() {
    // The old values stay in dvalue, but a count of 0 hides them; 1 is the neutral start for a
    // common multiple.
    num_dv = 0;
    dv_index = 0;
    pre_mult = 1;
}

int count_decpt(const char* text) {
    const char* dot = std::strchr(text, '.');
    if (!dot) return 0;
    return static_cast<int>(std::strlen(dot + 1));
}

long lmultiplier(float x, long m) {
    const long b = seis::round32(static_cast<double>(x) * static_cast<double>(m));
    static const long factors[] = {2, 4, 5, 8, 10};
    for (long v = 1; v < m; v *= 10) {
        // Candidates rise (2, 4, 5, 8, 10, 20, 40, ...), so the first hit is the smallest. For
        // 0.25, m is 100 and b is 25; 2 fails as 25 % 50 is not 0, and 4 fits as 25 % 25 is 0.
        for (long f : factors) {
            long c = v * f;
            if (m % c == 0 && b % (m / c) == 0) return c;
        }
    }
    return m;
}

long find_multiplier(const char* text) {
    const int d = count_decpt(text);
    if (d == 0) return 1;
    if (d > 8) {
        // The multiplier is not formed: show 10 to the power d, as far as a long holds it.
        long shown = 1;
        for (int i = 0; i < d && shown <= LONG_MAX / 10; ++i) shown *= 10;
        fatal(CARD_ERROR, "Multiplier (%ld) > MAX_INT (%d)", shown, MAX_INT);
    }
    const float x = to_float(text);
    long m = 1;
    for (int i = 0; i < d; ++i) m *= 10;
    // Reduced before the range test: "1.00000" starts at 100000 but needs only 2.
    m = lmultiplier(x, m);
    if (m > MAX_INT) fatal(CARD_ERROR, "Multiplier (%ld) > MAX_INT (%d)", m, MAX_INT);
    // The scaled field must fit 16 bits too: "12000.25" needs 4 and gives 48001, a card error.
    const long p = seis::trunc32(static_cast<double>(x) * static_cast<double>(m));
    if (p > MAX_INT) fatal(CARD_ERROR, "Multiplier*Number (%ld) > MAX_INT (%d)", p, MAX_INT);
    if (p < MIN_INT) fatal(CARD_ERROR, "Multiplier*Number (%ld) < MIN_INT (%d)", p, MIN_INT);
    return m;
}

long find_ldf(long s, long l) {
    // Tries multiples of the larger number: for 4 and 10, 10 fails and 20 fits. At k = s the
    // product always fits, hence the final return.
    for (long k = 1; k < s; ++k)
        if ((l * k) % s == 0) return l * k;
    return s * l;
}

long ldf(long a, long b) {
    return a < b ? find_ldf(a, b) : find_ldf(b, a);
}

int16_t FieldMultiplier::multiplier(const char* text) {
    const float x = to_float(text);
    for (int i = 0; i < num_dv; ++i)
        if (dvalue[i] == x) return pre_mult;
    fill_dvalue(x);
    const long m = find_multiplier(text);
    if (m == 1) return pre_mult;
    if (m == pre_mult) return static_cast<int16_t>(m);
    const long common = ldf(m, pre_mult);
    // Tested while still a long, before the cast to 16 bits could change the value.
    if (common > MAX_INT) fatal(CARD_ERROR, "Multiplier (%ld) > MAX_INT (%d)", common, MAX_INT);
    pre_mult = static_cast<int16_t>(common);
    return pre_mult;
}
