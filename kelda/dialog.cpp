/*
 * Reads dialogue answers as trimmed lines and converts them strictly, so that a partly numeric
 * answer is refused rather than cut short.
 */
#include "kelda/dialog.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace kelda {

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::string read_answer(std::FILE* in) {
    std::string line;
    // An int, so that EOF stays distinct from every byte value.
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    size_t b = 0;
    while (b < line.size() && blank(line[b])) ++b;
    size_t e = line.size();
    while (e > b && blank(line[e - 1])) --e;
    return line.substr(b, e - b);
}

std::optional<int16_t> parse_int16(const std::string& answer) {
    // strtol would turn an empty answer into 0 and pass the checks below.
    if (answer.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(answer.c_str(), &end, 10);
    // "12x" fails because end stops at the x; 40000 fits a long but fails the range.
    if (errno != 0 || *end != '\0' || v < INT16_MIN || v > INT16_MAX) return std::nullopt;
    return static_cast<int16_t>(v);
}

std::optional<float> parse_real(const std::string& answer) {
    if (answer.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    float v = std::strtof(answer.c_str(), &end);
    // strtof accepts "inf" and "nan" without setting errno, hence the isfinite test.
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace kelda
