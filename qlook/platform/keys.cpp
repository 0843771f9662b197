/*
 * Translates between key names, keyboard BIOS key words and the one-byte codes the program works
 * with. A script is split into items, and each name is resolved to a key word by named_key, with
 * scan codes for letters and digits worked out from their place on the keyboard. Key words go the
 * other way through translate_key when they are read. The two directions share one convention: a
 * low byte of 0 marks an extended key, so no character key may carry the character code 0.
 */
#include "qlook/platform/keys.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <utility>

namespace qlook {
namespace {

// Extended keys the program knows, by scan code.
constexpr std::array<std::pair<uint8_t, uint8_t>, 24> kKeyTable = {{
    {scan::kUp, key::kUp},
    {scan::kDown, key::kDown},
    {scan::kLeft, key::kLeft},
    {scan::kRight, key::kRight},
    {scan::kHome, key::kHome},
    {scan::kEnd, key::kEnd},
    {scan::kPgUp, key::kPgUp},
    {scan::kPgDn, key::kPgDn},
    {scan::kIns, key::kIns},
    {scan::kDel, key::kDel},
    {scan::kCtrlRight, key::kCtrlRight},
    {scan::kCtrlLeft, key::kCtrlLeft},
    {scan::kCtrlHome, key::kCtrlHome},
    {scan::kCtrlEnd, key::kCtrlEnd},
    {0x3B, 0xD2},
    {0x3C, 0xD3},
    {0x3D, 0xD4},
    {0x3E, 0xD5},
    {0x3F, 0xD6},
    {0x40, 0xD7},
    {0x41, 0xD8},
    {0x42, 0xD9},
    {0x43, 0xDA},
    {0x44, 0xDB},
}};

// The position of a letter in its row is its distance from the scan code at the same place in
// kLetterRowScan: 'd' is at position 2 of the second row, so its scan code is 0x1E + 2 = 0x20.
constexpr std::string_view kLetterRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
constexpr uint8_t kLetterRowScan[] = {0x10, 0x1E, 0x2C};

// Compares without regard to case. The casts matter because std::tolower is undefined for negative
// values, which a plain char can hold for bytes above 0x7F.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

struct NamedKey {
    std::string_view name;
    uint16_t word;
};

// Names here need lower case only, as the lookup ignores case. F11 and F12 are listed because
// their scan codes do not follow on from F10: 0x44 is F10 but 0x85 is F11.
constexpr NamedKey kNames[] = {
    {"esc", char_key(0x1B, scan::kEsc)},
    {"enter", char_key(0x0D, scan::kEnter)},
    {"tab", char_key(0x09, scan::kTab)},
    {"bksp", char_key(0x08, scan::kBackspace)},
    {"backspace", char_key(0x08, scan::kBackspace)},
    {"space", char_key(' ', scan::kSpace)},
    {"up", extended_key(scan::kUp)},
    {"down", extended_key(scan::kDown)},
    {"left", extended_key(scan::kLeft)},
    {"right", extended_key(scan::kRight)},
    {"home", extended_key(scan::kHome)},
    {"end", extended_key(scan::kEnd)},
    {"pgup", extended_key(scan::kPgUp)},
    {"pgdn", extended_key(scan::kPgDn)},
    {"ins", extended_key(scan::kIns)},
    {"del", extended_key(scan::kDel)},
    {"c-left", extended_key(scan::kCtrlLeft)},
    {"c-right", extended_key(scan::kCtrlRight)},
    {"c-home", extended_key(scan::kCtrlHome)},
    {"c-end", extended_key(scan::kCtrlEnd)},
    {"f11", extended_key(scan::kF11)},
    {"f12", extended_key(scan::kF12)},
};

// Tries the forms in turn: table names, F1 to F10, Alt and Ctrl prefixes, hexadecimal codes, then
// a single character. A form that does not fit falls through to the next, and a name that fits
// none gives nullopt.
std::optional<uint16_t> named_key(std::string_view name) {
    for (const auto& k : kNames)
        if (iequals(name, k.name)) return k.word;
    // The length test leaves a lone "f" to be typed as a letter. For "F3" the digits give 3, and
    // 0x3B + 3 - 1 = 0x3D.
    if (name.size() >= 2 && (name[0] == 'f' || name[0] == 'F')) {
        const std::string digits(name.substr(1));
        if (digits.find_first_not_of("0123456789") == std::string::npos) {
            const int n = std::atoi(digits.c_str());
            if (n >= 1 && n <= 10) return extended_key(static_cast<uint8_t>(scan::kF1 + n - 1));
        }
    }
    if (name.size() == 3 && name[1] == '-') {
        const char c = name[2];
        // A scan code of 0 means the character is neither a letter nor a digit; without this test
        // alt_key would build the empty key word 0.
        if ((name[0] == 'a' || name[0] == 'A') && scan_of_char(c) != 0) return alt_key(c);
        // Ctrl with a letter gives its place in the alphabet as the character code, together with
        // the scan code of the letter: "C-c" becomes character 3 with scan code 0x2E, the word
        // 0x2E03.
        if ((name[0] == 'c' || name[0] == 'C') && std::isalpha(static_cast<unsigned char>(c)))
            return char_key(
                static_cast<uint8_t>(std::tolower(static_cast<unsigned char>(c)) - 'a' + 1),
                scan_of_char(c));
    }
    if (name.size() == 4 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(name[2])) &&
        std::isxdigit(static_cast<unsigned char>(name[3]))) {
        const auto v =
            static_cast<uint8_t>(std::strtol(std::string(name.substr(2)).c_str(), nullptr, 16));
        // 0x00 is refused, since a word with character code 0 would be read as an extended key.
        if (v != 0) return char_key(v);
    }
    if (name.size() == 1) return char_key(static_cast<uint8_t>(name[0]), scan_of_char(name[0]));
    return std::nullopt;
}

}  // namespace

// A non-zero low byte is the answer whatever the scan code, so the table is searched for extended
// keys only. 0x4800 has character 0 and scan code 0x48, which gives key::kUp; F11 has no entry and
// gives 0xFF.
uint8_t translate_key(uint16_t key_word) {
    const auto ch = static_cast<uint8_t>(key_word & 0xFF);
    if (ch != 0) return ch;
    const auto sc = static_cast<uint8_t>(key_word >> 8);
    for (const auto& [s, code] : kKeyTable)
        if (s == sc) return code;
    return key::kHelp;
}

uint8_t scan_of_char(char c) {
    const auto lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int row = 0; row < 3; ++row) {
        const auto pos = kLetterRows[row].find(lc);
        if (pos != std::string_view::npos) return static_cast<uint8_t>(kLetterRowScan[row] + pos);
    }
    // The digit keys run 1 to 9 and then 0, so '9' gives 0x0A and '0' needs its own case at 0x0B.
    if (c >= '1' && c <= '9') return static_cast<uint8_t>(0x02 + (c - '1'));
    if (c == '0') return 0x0B;
    return 0;
}

// Valid only for a letter or digit; other characters have scan code 0 and yield the word 0. Alt-H
// gives 0x2300.
uint16_t alt_key(char c) {
    return extended_key(scan_of_char(c));
}

// Reads the script from left to right, with i on the first character not yet used. An error gives
// up the whole script, so the caller does not get the items parsed before it.
std::optional<std::vector<ScriptItem>> parse_key_script(std::string_view text, std::string& error) {
    std::vector<ScriptItem> items;
    size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        bool busy = false;
        // "!" is a prefix only when something follows it directly; standing alone it is the
        // exclamation mark key.
        if (text[i] == '!' && i + 1 < text.size() &&
            !std::isspace(static_cast<unsigned char>(text[i + 1]))) {
            busy = true;
            ++i;
        }
        // A quote as the last character of the script is typed as itself; elsewhere at the start
        // of a name it opens quoted text. There is no escape for a quote inside, blanks and line
        // ends inside are typed too, and "" adds no items.
        if (text[i] == '"' && i + 1 < text.size()) {
            const size_t close = text.find('"', i + 1);
            if (close == std::string_view::npos) {
                error = "unterminated quoted text in key script";
                return std::nullopt;
            }
            for (size_t k = i + 1; k < close; ++k)
                items.push_back({ScriptItem::KEY,
                                 char_key(static_cast<uint8_t>(text[k]), scan_of_char(text[k])),
                                 busy});
            i = close + 1;
            continue;
        }
        size_t end = i;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        const std::string_view name = text.substr(i, end - i);
        i = end;
        // The name is tested before named_key, and a "!" in front of it is dropped: a snapshot
        // item is not marked busy.
        if (iequals(name, "snap")) {
            items.push_back({ScriptItem::SNAPSHOT, 0, false});
            continue;
        }
        const auto word = named_key(name);
        if (!word) {
            error = "unknown key name in key script: " + std::string(name);
            return std::nullopt;
        }
        items.push_back({ScriptItem::KEY, *word, busy});
    }
    return items;
}

}  // namespace qlook
