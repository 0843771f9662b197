/*
 * Turns the front of a terminal's byte stream into one key word at a time. The constructor loads
 * the built-in sequences, add() overrides or extends them, and decode() matches against that table
 * before falling back on the general shape of escape sequences, then on single bytes and UTF-8.
 * The decoder keeps no input between calls: the caller holds the bytes, drops `consumed` of them
 * after each result, and calls again with more after NEED_MORE.
 */
#include "qlook/platform/terminal_keys.h"

#include <algorithm>
#include <cctype>

#include "qlook/platform/cp437.h"
#include "qlook/platform/keys.h"

namespace qlook {
namespace {

// Stands for input that is a key of some kind but has no word of its own here, so that its bytes
// are still consumed as one unit.
constexpr uint16_t kOtherKey = extended_key(0);

struct Seq {
    const char* bytes;
    uint16_t word;
};

// The order of entries does not matter, since decode() takes the longest match. The "ESC [ [ A"
// forms must be listed whole: csi_length() would take the second "[" as the final byte and leave
// the letter behind as typed text.
const Seq kDefaults[] = {
    {"\x1b[A", extended_key(scan::kUp)},
    {"\x1bOA", extended_key(scan::kUp)},
    {"\x1b[B", extended_key(scan::kDown)},
    {"\x1bOB", extended_key(scan::kDown)},
    {"\x1b[C", extended_key(scan::kRight)},
    {"\x1bOC", extended_key(scan::kRight)},
    {"\x1b[D", extended_key(scan::kLeft)},
    {"\x1bOD", extended_key(scan::kLeft)},
    {"\x1b[H", extended_key(scan::kHome)},
    {"\x1bOH", extended_key(scan::kHome)},
    {"\x1b[1~", extended_key(scan::kHome)},
    {"\x1b[7~", extended_key(scan::kHome)},
    {"\x1b[F", extended_key(scan::kEnd)},
    {"\x1bOF", extended_key(scan::kEnd)},
    {"\x1b[4~", extended_key(scan::kEnd)},
    {"\x1b[8~", extended_key(scan::kEnd)},
    {"\x1b[2~", extended_key(scan::kIns)},
    {"\x1b[3~", extended_key(scan::kDel)},
    {"\x1b[5~", extended_key(scan::kPgUp)},
    {"\x1b[6~", extended_key(scan::kPgDn)},
    {"\x1bOP", extended_key(0x3B)},
    {"\x1bOQ", extended_key(0x3C)},
    {"\x1bOR", extended_key(0x3D)},
    {"\x1bOS", extended_key(0x3E)},
    {"\x1b[11~", extended_key(0x3B)},
    {"\x1b[12~", extended_key(0x3C)},
    {"\x1b[13~", extended_key(0x3D)},
    {"\x1b[14~", extended_key(0x3E)},
    {"\x1b[[A", extended_key(0x3B)},
    {"\x1b[[B", extended_key(0x3C)},
    {"\x1b[[C", extended_key(0x3D)},
    {"\x1b[[D", extended_key(0x3E)},
    {"\x1b[[E", extended_key(0x3F)},
    {"\x1b[15~", extended_key(0x3F)},
    {"\x1b[17~", extended_key(0x40)},
    {"\x1b[18~", extended_key(0x41)},
    {"\x1b[19~", extended_key(0x42)},
    {"\x1b[20~", extended_key(0x43)},
    {"\x1b[21~", extended_key(0x44)},
    {"\x1b[23~", extended_key(scan::kF11)},
    {"\x1b[24~", extended_key(scan::kF12)},
    {"\x1b[1;5C", extended_key(scan::kCtrlRight)},
    {"\x1b[1;5D", extended_key(scan::kCtrlLeft)},
    {"\x1b[1;5H", extended_key(scan::kCtrlHome)},
    {"\x1b[1;5F", extended_key(scan::kCtrlEnd)},
    {"\x1bOc", extended_key(scan::kCtrlRight)},
    {"\x1bOd", extended_key(scan::kCtrlLeft)},
    {"\x1b[5C", extended_key(scan::kCtrlRight)},
    {"\x1b[5D", extended_key(scan::kCtrlLeft)},
    {"\x1b[7^", extended_key(scan::kCtrlHome)},
    {"\x1b[8^", extended_key(scan::kCtrlEnd)},
    {"\x1b[1;5~", extended_key(scan::kCtrlHome)},
    {"\x1b[4;5~", extended_key(scan::kCtrlEnd)},
};

// Length of a complete control sequence "ESC [ params intermediates final"
// at the start of `b`, 0 when it is not complete yet.
size_t csi_length(std::string_view b) {
    // Starts after "ESC [". For "ESC [ 1 ; 2 A" the parameters are bytes 2 to 4, the final byte is
    // at 5, and the length is 6.
    size_t i = 2;
    while (i < b.size() && static_cast<unsigned char>(b[i]) >= 0x20 &&
           static_cast<unsigned char>(b[i]) <= 0x3F)
        ++i;
    while (i < b.size() && static_cast<unsigned char>(b[i]) >= 0x20 &&
           static_cast<unsigned char>(b[i]) <= 0x2F)
        ++i;
    if (i < b.size() && static_cast<unsigned char>(b[i]) >= 0x40 &&
        static_cast<unsigned char>(b[i]) <= 0x7E)
        return i + 1;
    // Also reached when a byte that cannot belong to the sequence stands where the final byte
    // should be.
    return 0;
}

// The same sequence without a Shift modifier: "ESC [ 1 ; 2 A" is "ESC [ A",
// "ESC [ 5 ; 2 ~" is "ESC [ 5 ~".
std::string without_shift(std::string_view seq) {
    const size_t semi = seq.find(";2");
    // The modifier must be exactly 2 and stand right before the final byte; "ESC [ 5 ; 20 ~" is
    // returned unchanged.
    if (semi == std::string_view::npos || semi + 3 != seq.size()) return std::string(seq);
    std::string base(seq.substr(0, semi));
    // The 1 before a letter is only a placeholder for the modifier and goes with it, but before
    // "~" it is the key's number: "ESC [ 1 ; 2 ~" becomes "ESC [ 1 ~".
    if (base == "\x1b[1" && seq.back() != '~') base = "\x1b[";
    return base + seq.back();
}

}  // namespace

TerminalKeyDecoder::TerminalKeyDecoder() {
    for (const auto& s : kDefaults) table_.emplace_back(s.bytes, s.word);
}

void TerminalKeyDecoder::add(std::string_view sequence, uint16_t word) {
    if (sequence.empty()) return;
    // Replacing in place keeps sequences unique. An appended duplicate would have no effect,
    // because decode() keeps the first of two equally long matches.
    for (auto& [seq, w] : table_)
        if (seq == sequence) {
            w = word;
            return;
        }
    table_.emplace_back(sequence, word);
}

// With `final` set the result is KEY or SKIP with at least one byte consumed, so a caller that
// loops makes progress. The table is consulted only when the first byte is Esc.
DecodedKey TerminalKeyDecoder::decode(std::string_view b, bool final) const {
    const auto c = static_cast<unsigned char>(b[0]);
    if (c == 0x1B) {
        if (b.size() == 1)
            return final ? DecodedKey{DecodedKey::KEY, char_key(0x1B, scan::kEsc), 1}
                         : DecodedKey{DecodedKey::NEED_MORE, 0, 0};
        // A known sequence: the longest that the bytes start with.
        size_t best = 0;
        uint16_t best_word = 0;
        bool longer_possible = false;
        for (const auto& [seq, w] : table_) {
            if (b.substr(0, seq.size()) == seq && seq.size() > best) {
                best = seq.size();
                best_word = w;
            } else if (seq.size() > b.size() && std::string_view(seq).substr(0, b.size()) == b) {
                longer_possible = true;
            }
        }
        // Waits even when a shorter sequence already matches, since the next byte may complete a
        // longer one; once `final` is set the shorter match is taken.
        if (longer_possible && !final) return {DecodedKey::NEED_MORE, 0, 0};
        if (best) return {DecodedKey::KEY, best_word, best};
        if (b[1] == '[') {
            const size_t n = csi_length(b);
            if (n == 0) {
                if (!final) return {DecodedKey::NEED_MORE, 0, 0};
                // Only the Esc is consumed; the "[" and what follows are decoded as ordinary keys
                // by later calls.
                return {DecodedKey::KEY, char_key(0x1B, scan::kEsc), 1};
            }
            // The lookup uses the shortened text, but the bytes consumed are those received: "ESC
            // [ 1 ; 2 A" gives the Up word and uses 6 bytes.
            const std::string plain = without_shift(b.substr(0, n));
            for (const auto& [seq, w] : table_)
                if (seq == plain) return {DecodedKey::KEY, w, n};
            // An unknown sequence is swallowed whole, so that its parameters do not appear as
            // typed characters.
            return {DecodedKey::KEY, kOtherKey, n};
        }
        if (b[1] == 'O') {
            if (b.size() < 3) {
                if (!final) return {DecodedKey::NEED_MORE, 0, 0};
                // Nothing followed the "O" in time, so it is Alt with that letter and not the
                // start of a three-byte sequence.
                return {DecodedKey::KEY, alt_key('o'), 2};
            }
            return {DecodedKey::KEY, kOtherKey, 3};
        }
        // Esc before a key is how terminals send Alt with that key.
        if (b[1] == 0x1B) return {DecodedKey::KEY, char_key(0x1B, scan::kEsc), 1};
        return {DecodedKey::KEY, alt_key(b[1]), 2};
    }
    // This and the next three cases must come before the general ASCII case, which would otherwise
    // take these bytes as plain characters.
    if (c == 0x7F || c == 0x08) return {DecodedKey::KEY, char_key(0x08, scan::kBackspace), 1};
    if (c == '\r' || c == '\n') return {DecodedKey::KEY, char_key(0x0D, scan::kEnter), 1};
    if (c == '\t') return {DecodedKey::KEY, char_key(0x09, scan::kTab), 1};
    if (c == 0) return {DecodedKey::KEY, kOtherKey, 1};
    if (c < 0x80) return {DecodedKey::KEY, char_key(c, scan_of_char(static_cast<char>(c))), 1};
    const int n = utf8_length(c);
    if (n == 0) return {DecodedKey::SKIP, 0, 1};
    if (static_cast<int>(b.size()) < n) {
        if (!final) return {DecodedKey::NEED_MORE, 0, 0};
        // Drops the lead byte alone; the bytes after it are looked at afresh by the next call.
        return {DecodedKey::SKIP, 0, 1};
    }
    const auto cp = decode_utf8(b.substr(0, n));
    if (!cp) return {DecodedKey::SKIP, 0, 1};
    const auto ch = unicode_to_cp437(*cp);
    // A value below 0x80 would read as an ASCII or control key, so such a character is skipped
    // with all its bytes.
    if (!ch || *ch < 0x80) return {DecodedKey::SKIP, 0, static_cast<size_t>(n)};
    // For example, é arrives as C3 A9 and gives code page value 0x82 with 2 bytes consumed.
    return {DecodedKey::KEY, char_key(*ch), static_cast<size_t>(n)};
}

}  // namespace qlook
