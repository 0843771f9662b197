// The batch command line: qlook <letter> <files> <numbers>.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qlook/data/params.h"

namespace qlook {

inline constexpr size_t kMaxBatchNumbers = 9;

// The operation letter of the first argument, upper-cased; 0 when it is not
// one of F, S, D, X, E and C.
char batch_letter(const std::string& word);

// Converts the number arguments; each must be a whole 16-bit integer and
// there may be at most nine. On failure gives the message.
std::optional<std::vector<int16_t>> batch_numbers(const std::vector<std::string>& args,
                                                  std::string& message);

// How many numbers a form needs at least.
size_t numbers_needed(char letter);

// The checks of the forms, in their order: the message of the first that
// fails, or nullptr. `p` holds at least numbers_needed() values.
const char* check_filter(const std::vector<int16_t>& p, const AnalysisParams& analysis,
                         const FileRanges& file_ranges);
const char* check_spectrum(const std::vector<int16_t>& p, const AnalysisParams& analysis,
                           const FileRanges& file_ranges);
const char* check_decon(const std::vector<int16_t>& p, const AnalysisParams& analysis,
                        const FileRanges& file_ranges);
const char* check_response(const std::vector<int16_t>& p);

// The messages of a batch run that ended it, for the console the program
// was started from.
extern std::string batch_log;

// Runs a batch command line (argv[1] onwards); the exit status.
int run_batch(const std::vector<std::string>& args);

}  // namespace qlook
