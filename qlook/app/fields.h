// The text-field editors every parameter screen and file form shares.
#pragma once

#include <optional>
#include <string>

namespace qlook {

inline constexpr size_t kFieldLength = 19;

// Numeric field at the cursor: digits with echo, Backspace, Enter ends, Esc
// ends with no value; other keys ring the bell. Empty gives no value. Row 22
// is cleared afterwards. `typed`, when given, receives the number of
// characters left on the screen, so that a caller can blank them.
std::optional<long> numeric_field(size_t* typed = nullptr);

// Longest name a file-name field takes: a path as the system allows it.
inline constexpr size_t kNameLength = 4095;

// File-name field at the cursor: letters, digits, ".", "_", "-", "/", and ":"
// and "\" for DOS-style names; a name longer than the room to the screen's
// right edge scrolls, showing its end.
struct NameEntry {
    enum Kind { kTyped, kEmpty, kEscape } kind = kEmpty;
    std::string text;
};
NameEntry name_field();

// A message at row 22 and the bell.
void message_line(const char* text);

// "Invalid Value" at row 22 and the bell.
void invalid_value();

// A line of 80 horizontal box characters on `row`.
void rule_line(int row);

// Clears the screen through the command processor.
void cls();

}  // namespace qlook
