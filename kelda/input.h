// The CDP-gather input file: its checks and its CDP table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/trace_format.h"

namespace kelda {

struct InputData {
    seis::Header first{};    // header of the first trace
    int msam = 0;            // samples per trace, word# 58 of the first trace
    int64_t traces = 0;      // traces in the file
    int16_t cdpfs_data = 0;  // first CDP of the file
    int16_t cdpls_data = 0;  // last CDP of the file
    // For each CDP from the first, the index (from 0) of its first trace; a CDP
    // absent from the file gets the index of the next CDP present.
    std::vector<int64_t> trace_offset;
    std::string name;   // as the user gave it, for messages
    int64_t bytes = 0;  // the file's size when it was measured

    int num_cdp() const { return cdpls_data - cdpfs_data + 1; }
    int64_t trace_length() const { return seis::trace_bytes(msam); }
    // Input record length in ms: word# 58 x word# 59 / 1000, truncated.
    int record_length_ms() const;
    int16_t sample_interval() const { return seis::word(first, seis::kSampleInterval); }
};

enum class FirstHeader { kOk, kNoTrace, kNotInteger };

// Reads the first header from the start of the file and checks the sample
// type mark of word# 60.
FirstHeader read_first_header(std::FILE* f, InputData& d);

// Measures the file and builds the CDP table from the header of every trace.
// Refuses a file that is not whole traces of the length word# 58 of its
// first trace states (the message gives the file size, the trace size and
// where it went wrong), a sample interval of 0 or below, traces whose sample
// count differs from the first, traces not in increasing CDP order and live
// traces without an offset multiplier.  Returns the error text, empty when
// the file is sound.
std::string cdp_table(std::FILE* f, const std::string& name, InputData& d);

// The error of an input that is now shorter than it was measured (cut by
// another program under the run): the file, the byte it ends at and the
// size measured; empty while the file is whole.
std::string cut_error(std::FILE* f, const InputData& d);

}  // namespace kelda
