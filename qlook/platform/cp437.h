// Code page 437 and Unicode: the glyph each byte shows, and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qlook {

// The Unicode character shown for a code page 437 byte (byte 0 shows a blank).
char32_t cp437_to_unicode(uint8_t ch);

// The code page 437 byte showing a Unicode character, if there is one.
std::optional<uint8_t> unicode_to_cp437(char32_t cp);

// Appends the UTF-8 form of a character.
void append_utf8(std::string& out, char32_t cp);

// Length of the UTF-8 sequence that starts with `lead` (1 to 4), 0 when the
// byte cannot start one.
int utf8_length(uint8_t lead);

// Decodes one complete UTF-8 sequence; nullopt when malformed.
std::optional<char32_t> decode_utf8(std::string_view seq);

}  // namespace qlook
