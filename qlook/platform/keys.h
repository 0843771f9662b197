// Keyboard of the virtual PC.
//
// Backends deliver key words as the keyboard BIOS does: scan code in the high
// byte, character code in the low byte, character 0 for an extended key.
// `translate_key` turns a key word into the one-byte key code the program
// works with: the character itself, or the code of the extended key from the
// key table, 0xFF for any extended key not in the table (Alt-H among them).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlook {

// Key codes the program sees.
namespace key {
inline constexpr uint8_t kBackspace = 0x08;
inline constexpr uint8_t kTab = 0x09;
inline constexpr uint8_t kEnter = 0x0D;
inline constexpr uint8_t kEsc = 0x1B;
inline constexpr uint8_t kRight = 0x1C;
inline constexpr uint8_t kLeft = 0x1D;
inline constexpr uint8_t kUp = 0x1E;
inline constexpr uint8_t kDown = 0x1F;
inline constexpr uint8_t kHome = 0xC8;
inline constexpr uint8_t kEnd = 0xC9;
inline constexpr uint8_t kPgUp = 0xCA;
inline constexpr uint8_t kPgDn = 0xCB;
inline constexpr uint8_t kCtrlHome = 0xCC;
inline constexpr uint8_t kCtrlEnd = 0xCD;
inline constexpr uint8_t kIns = 0xCE;
inline constexpr uint8_t kDel = 0xCF;
inline constexpr uint8_t kCtrlRight = 0xD0;
inline constexpr uint8_t kCtrlLeft = 0xD1;
inline constexpr uint8_t kF1 = 0xD2;  // F1 to F10 are 0xD2 to 0xDB
inline constexpr uint8_t kF10 = 0xDB;
inline constexpr uint8_t kHelp = 0xFF;  // any other extended key, Alt-H among them
}  // namespace key

// Scan codes of the PC keyboard for the keys the backends produce.
namespace scan {
inline constexpr uint8_t kEsc = 0x01;
inline constexpr uint8_t kBackspace = 0x0E;
inline constexpr uint8_t kTab = 0x0F;
inline constexpr uint8_t kEnter = 0x1C;
inline constexpr uint8_t kH = 0x23;
inline constexpr uint8_t kSpace = 0x39;
inline constexpr uint8_t kF1 = 0x3B;  // F1 to F10 are 0x3B to 0x44
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPgUp = 0x49;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kCentre = 0x4C;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPgDn = 0x51;
inline constexpr uint8_t kIns = 0x52;
inline constexpr uint8_t kDel = 0x53;
inline constexpr uint8_t kCtrlLeft = 0x73;
inline constexpr uint8_t kCtrlRight = 0x74;
inline constexpr uint8_t kCtrlEnd = 0x75;
inline constexpr uint8_t kCtrlPgDn = 0x76;
inline constexpr uint8_t kCtrlHome = 0x77;
inline constexpr uint8_t kCtrlPgUp = 0x84;
inline constexpr uint8_t kF11 = 0x85;
inline constexpr uint8_t kF12 = 0x86;
}  // namespace scan

// Key word of an extended key (character code 0).
constexpr uint16_t extended_key(uint8_t scan_code) {
    return static_cast<uint16_t>(scan_code << 8);
}
// Key word of a character key.
constexpr uint16_t char_key(uint8_t ch, uint8_t scan_code = 0) {
    return static_cast<uint16_t>((scan_code << 8) | ch);
}

// The key code the program sees for a key word.
uint8_t translate_key(uint16_t key_word);

// Scan code of a letter or digit key ('a'..'z', 'A'..'Z', '0'..'9'); 0 for others.
uint8_t scan_of_char(char c);

// Key word of Alt with a letter or digit (an extended key).
uint16_t alt_key(char c);

// One step of a key script of the headless display.
struct ScriptItem {
    enum Kind { KEY, SNAPSHOT } kind = KEY;
    uint16_t word = 0;
    bool busy = false;  // delivered even while the program is busy drawing
};

// Parses a key script: key names separated by blanks or line ends.
//   Esc Enter Tab Bksp Space Up Down Left Right Home End PgUp PgDn Ins Del
//   C-Left C-Right C-Home C-End F1..F12  A-x (Alt with a letter or digit)
//   C-x (Ctrl with a letter)  0xNN (a character code)  any single character
//   "text" (each character typed)  snap (take a snapshot)
// A name prefixed by "!" is delivered even while the program is drawing.
// On a bad name, returns nullopt and sets `error`.
std::optional<std::vector<ScriptItem>> parse_key_script(std::string_view text, std::string& error);

}  // namespace qlook
