// Answers of the dialogue: one line each from standard input (a terminal or a
// pipe), with the number conversions the questions need.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace kelda {

// Next answer line without its line end (LF or CR LF) and without leading or
// trailing blanks; the end of input counts as an empty answer.
std::string read_answer(std::FILE* in);

// A whole answer as a 16-bit integer; nullopt when it is not one.
std::optional<int16_t> parse_int16(const std::string& answer);

// A whole answer as a finite real; nullopt when it is not one.
std::optional<float> parse_real(const std::string& answer);

}  // namespace kelda
