/*
 * Finds the integer that turns decimal texts into whole numbers. For one field the text is
 * checked, its digits after the point give a power of ten, and reduce looks for a smaller factor
 * that still works; a list of fields is then joined by least common multiple. A result of 0 means
 * failure with the reason in err, which cannot be confused with a multiplier, since those start at
 * 1.
 */
#include "tools/synth/multiplier.h"

#include <cctype>
#include <cstdlib>
#include <numeric>

#include "common/convert.h"

namespace seis::synth {

// Accepts "5.", ".5" and "-12.50"; refuses "", "+", ".", "1e3" and text with blanks or a second
// point.
bool is_decimal_field(const std::string& text) {
    size_t i = 0, digits = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        // The cast is needed because isdigit is undefined for negative char values.
        if (std::isdigit(static_cast<unsigned char>(c))) {
            ++digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits > 0;
}

namespace {

// Characters after the first point, trailing zeros included.
int count_decpt(const std::string& text) {
    auto p = text.find('.');
    return p == std::string::npos ? 0 : static_cast<int>(text.size() - p - 1);
}

// Smallest candidate c (2, 4, 5, 8, 10, 20, 40, ...) dividing m for which
// x * c is whole; m itself when none is.
long reduce(float x, long m) {
    // b is the field in units of 1/m, so x * c is whole exactly when m / c divides b. For "12.25",
    // m = 100 and b = 1225: c = 2 fails (1225 % 50 = 25), c = 4 succeeds (1225 % 25 = 0). The
    // candidates start at 2, so "25.0" gives 2 although "25" gives 1.
    long b = round32(static_cast<float>(x * static_cast<float>(m)));
    for (long v = 1; v < m; v *= 10) {
        for (long f : {2L, 4L, 5L, 8L, 10L}) {
            long c = v * f;
            if (m % c == 0 && b % (m / c) == 0) return c;
        }
    }
    return m;
}

}  // namespace

int field_multiplier(const std::string& text, std::string& err) {
    if (!is_decimal_field(text)) {
        err = "\"" + text + "\" is not a decimal number";
        return 0;
    }
    int d = count_decpt(text);
    if (d == 0) return 1;
    // The limit keeps the power of ten at 10^8 or below, which fits even a 32-bit long.
    if (d > 8) {
        err = "\"" + text + "\" has more than 8 digits after the point";
        return 0;
    }
    long m = 1;
    for (int i = 0; i < d; ++i) m *= 10;
    auto x = static_cast<float>(std::strtod(text.c_str(), nullptr));
    m = reduce(x, m);
    if (m > 32767) {
        err = "the multiplier of \"" + text + "\" (" + std::to_string(m) + ") exceeds 32767";
        return 0;
    }
    // The multiplier may fit while the product does not: "10000.25" has multiplier 4, but 40001 is
    // beyond 32767.
    long p = trunc32(static_cast<float>(x * static_cast<float>(m)));
    if (p > 32767 || p < -32768) {
        err = "\"" + text + "\" times its multiplier (" + std::to_string(p) +
              ") does not fit 16 bits";
        return 0;
    }
    return static_cast<int>(m);
}

int common_multiplier(const std::vector<std::string>& texts, std::string& err) {
    // Starting from 1 makes an empty list give 1. Multipliers 4 and 10 give 20. Testing the limit
    // after each step keeps both arguments of the next lcm within 32767, so it cannot overflow.
    long common = 1;
    for (const auto& t : texts) {
        int m = field_multiplier(t, err);
        if (m == 0) return 0;
        common = std::lcm(common, static_cast<long>(m));
        if (common > 32767) {
            err = "the common multiplier of the distances (" + std::to_string(common) +
                  ") exceeds 32767";
            return 0;
        }
    }
    return static_cast<int>(common);
}

}  // namespace seis::synth
