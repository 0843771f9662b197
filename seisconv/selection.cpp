/*
 * Parses a list such as 1-10,15, or a parity word, and tests numbers against it; until parse is
 * called, every number is contained.
 */
#include "seisconv/selection.h"

#include <cctype>

namespace seisconv {

namespace {

// Takes an optional minus and digits only. The bound is tested after each digit, so v cannot
// overflow however long the text is; v may be changed even on failure.
bool to_number(const std::string& s, int64_t& v) {
    if (s.empty()) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    v = 0;
    for (; i < s.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        v = v * 10 + (s[i] - '0');
        if (v > 2000000000) return false;
    }
    if (s[0] == '-') v = -v;
    return true;
}

}  // namespace

bool NumberSet::parse(const std::string& text, bool words, std::string& err) {
    all_ = false;
    if (words && (text == "odd" || text == "even")) {
        parity_ = text == "odd" ? 1 : 0;
        return true;
    }
    size_t start = 0;
    // The <= lets a trailing comma yield an empty item, which to_number refuses: "1," fails, as
    // does empty text.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int64_t a, b;
        // Searching from index 1 keeps a leading minus as a sign: -5--2 splits at index 2 into -5
        // and -2.
        size_t dash = item.find('-', 1);
        bool ok = dash == std::string::npos ? (to_number(item, a) && (b = a, true))
                                            : to_number(item.substr(0, dash), a) &&
                                                  to_number(item.substr(dash + 1), b) && a <= b;
        if (!ok) {
            err = "\"" + text + "\" is not a list of numbers and ranges such as 1-10,15" +
                  (words ? std::string(", nor odd or even") : std::string());
            return false;
        }
        ranges_.emplace_back(a, b);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

bool NumberSet::contains(int64_t v) const {
    if (all_) return true;
    // Compared with 0 because -3 % 2 is -1, not 1.
    if (parity_ >= 0) return (v % 2 != 0) == (parity_ == 1);
    for (auto& [a, b] : ranges_)
        if (v >= a && v <= b) return true;
    return false;
}

}  // namespace seisconv
