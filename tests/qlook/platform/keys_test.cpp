// Key codes from key words, key scripts, and terminal key sequences.
#include "qlook/platform/keys.h"

#include <gtest/gtest.h>

#include "qlook/platform/terminal_keys.h"

using namespace qlook;

namespace {

// PC keyboard scan codes, written out here independently of the code.
struct KeyCase {
    // The scan code is in the high byte and the character in the low byte, as the PC BIOS returns
    // them: 0x1E61 is scan code 0x1E with "a".
    uint16_t word;
    uint8_t code;
};

// A word with a character in its low byte yields that character, even with no scan code (0x0082).
// With a low byte of 0 the scan code decides, and a key that has no code of its own yields 0xFF.
const KeyCase kTable[] = {
    {0x4800, 0x1E}, {0x5000, 0x1F}, {0x4B00, 0x1D}, {0x4D00, 0x1C}, {0x4700, 0xC8},
    {0x4F00, 0xC9}, {0x4900, 0xCA}, {0x5100, 0xCB}, {0x5200, 0xCE}, {0x5300, 0xCF},
    {0x7400, 0xD0}, {0x7300, 0xD1}, {0x3B00, 0xD2}, {0x3C00, 0xD3}, {0x3D00, 0xD4},
    {0x3E00, 0xD5}, {0x3F00, 0xD6}, {0x4000, 0xD7}, {0x4100, 0xD8}, {0x4200, 0xD9},
    {0x4300, 0xDA}, {0x4400, 0xDB}, {0x7700, 0xCC}, {0x7500, 0xCD}, {0x2300, 0xFF},  // Alt-H
    {0x8500, 0xFF},                                                                  // F11
    {0x4C00, 0xFF},                                                                  // keypad 5
    {0x011B, 0x1B}, {0x1C0D, 0x0D}, {0x0E08, 0x08}, {0x1E61, 0x61}, {0x0082, 0x82},
};

}  // namespace

TEST(Keys, KeyTable) {
    for (const auto& c : kTable) EXPECT_EQ(translate_key(c.word), c.code) << std::hex << c.word;
}

TEST(Keys, ScriptNames) {
    std::string error;
    const auto items =
        parse_key_script("Esc F1 f10 C-Left c-end A-h \"ab\"\n snap !Down 0x41 x C-c", error);
    ASSERT_TRUE(items) << error;
    // Twelve words give thirteen items, since the quoted "ab" is two keys. The 0 marks the place
    // of snap, which has no key word to translate.
    const uint8_t want[] = {0x1B, 0xD2, 0xDB, 0xD1, 0xCD, 0xFF, 'a', 'b', 0, 0x1F, 0x41, 'x', 0x03};
    ASSERT_EQ(items->size(), std::size(want));
    for (size_t i = 0; i < items->size(); ++i) {
        const auto& it = (*items)[i];
        if (want[i] == 0) {
            EXPECT_EQ(it.kind, ScriptItem::SNAPSHOT);
            continue;
        }
        EXPECT_EQ(it.kind, ScriptItem::KEY);
        EXPECT_EQ(translate_key(it.word), want[i]) << i;
        // Item 9 is !Down, the one word with the busy mark; the mark must not spread to its
        // neighbours.
        EXPECT_EQ(it.busy, i == 9) << i;
    }
    EXPECT_FALSE(parse_key_script("Up Sideways", error));
    EXPECT_NE(error.find("Sideways"), std::string::npos);
    EXPECT_FALSE(parse_key_script("\"open", error));
}

TEST(TerminalKeys, XtermTmuxAndConsoleSequences) {
    struct Case {
        const char* bytes;
        uint8_t code;
    };
    // Terminals send different bytes for the same key, so several rows share a code. In the
    // parameters, 1;5 means Ctrl and selects another code, 1;2 (Shift) is ignored, and 1;3 (Alt)
    // gives 0xFF. UTF-8 characters come out as their code page 437 byte: C3 A9 becomes 0x82.
    const Case cases[] = {
        {"\x1b[A", 0x1E},       {"\x1bOA", 0x1E},    {"\x1b[B", 0x1F},    {"\x1b[D", 0x1D},
        {"\x1bOC", 0x1C},       {"\x1b[H", 0xC8},    {"\x1b[1~", 0xC8},   {"\x1b[F", 0xC9},
        {"\x1b[4~", 0xC9},      {"\x1b[2~", 0xCE},   {"\x1b[3~", 0xCF},   {"\x1b[5~", 0xCA},
        {"\x1b[6~", 0xCB},      {"\x1b[1;5C", 0xD0}, {"\x1b[1;5D", 0xD1}, {"\x1b[1;5H", 0xCC},
        {"\x1b[1;5F", 0xCD},    {"\x1bOc", 0xD0},    {"\x1bOP", 0xD2},    {"\x1b[11~", 0xD2},
        {"\x1b[[A", 0xD2},      {"\x1bOS", 0xD5},    {"\x1b[15~", 0xD6},  {"\x1b[21~", 0xDB},
        {"\x1b[1;2A", 0x1E},    {"\x1b[99~", 0xFF},  {"\x1b[1;3A", 0xFF}, {"\x1bh", 0xFF},
        {"\x7f", 0x08},         {"\r", 0x0D},        {"a", 'a'},          {"\xc3\xa9", 0x82},
        {"\xe2\x95\x90", 0xCD},
    };
    TerminalKeyDecoder d;
    for (const auto& c : cases) {
        const std::string b = c.bytes;
        const DecodedKey k = d.decode(b, false);
        ASSERT_EQ(k.status, DecodedKey::KEY) << b.substr(1);
        EXPECT_EQ(translate_key(k.word), c.code) << b.substr(1);
        // Unknown sequences must be consumed whole too, or the rest of ESC [ 99 ~ would be read as
        // typed characters.
        EXPECT_EQ(k.consumed, b.size()) << b.substr(1);
    }
}

// A lone ESC may be the start of a sequence, so it is a key only when the second argument says
// that the wait is over. An unfinished sequence and the first byte of a UTF-8 character ask for
// more in the same way.
TEST(TerminalKeys, EscAnswersOnceTheDelayHasPassed) {
    TerminalKeyDecoder d;
    EXPECT_EQ(d.decode("\x1b", false).status, DecodedKey::NEED_MORE);
    const DecodedKey esc = d.decode("\x1b", true);
    ASSERT_EQ(esc.status, DecodedKey::KEY);
    EXPECT_EQ(translate_key(esc.word), 0x1B);
    EXPECT_EQ(d.decode("\x1b[1;5", false).status, DecodedKey::NEED_MORE);
    EXPECT_EQ(d.decode("\xc3", false).status, DecodedKey::NEED_MORE);
    // Two keys in one read are taken one at a time.
    const DecodedKey first = d.decode("\x1b[A\x1b[B", false);
    EXPECT_EQ(translate_key(first.word), 0x1E);
    // The caller must drop just these 3 bytes and decode again to get the second arrow.
    EXPECT_EQ(first.consumed, 3u);
}

TEST(TerminalKeys, TerminfoSequencesAreAdded) {
    TerminalKeyDecoder d;
    // The added sequence carries an ordinary key word, so translate_key treats it like the
    // built-in Ctrl-Left.
    d.add("\x1b[1;9D", extended_key(scan::kCtrlLeft));
    const DecodedKey k = d.decode("\x1b[1;9D", false);
    ASSERT_EQ(k.status, DecodedKey::KEY);
    EXPECT_EQ(translate_key(k.word), 0xD1);
}
