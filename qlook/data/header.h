// What qlook takes from a trace file when it is chosen, and from the header
// of the acquisition file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/trace_format.h"
#include "qlook/data/params.h"

namespace qlook {

inline constexpr int kAcquisitionHeaderBytes = 240;
inline constexpr int kAcquisitionChannels = 24;
inline constexpr int kAcquisitionSamples = 1000;  // per channel in the data block
inline constexpr int kAcquisitionTrailerBytes = 190;

// The acquisition file's blocks: header, 24 channels of samples, trailer.
struct AcquisitionFile {
    std::array<uint8_t, kAcquisitionHeaderBytes> header{};
    std::vector<int16_t> block = std::vector<int16_t>(kAcquisitionChannels * kAcquisitionSamples);
    std::array<int16_t, kAcquisitionTrailerBytes / 2> trailer{};
};

// Reads the header, the data block and (when `with_trailer`) the trailer of
// `name`; false when the file cannot be opened or is too short.
bool read_acquisition_file(std::string_view name, AcquisitionFile& a, bool with_trailer = true);

enum class HeaderStatus {
    kOk,
    kCannotOpen,
    kInvalidType,    // word# 1 of the last trace is not 0 to 3
    kInvalidLayout,  // no whole trace, no samples, or a sample interval below 31 us
    kBadTraces,      // not whole traces of word# 58's length, or traces of other lengths
};

// Reads the first and last trace headers of `name` and fills `params` and
// `ranges` as a newly chosen input; `first_header` receives the first
// trace's header. On any status but kOk nothing is changed; on kBadTraces
// `problem` (when given) receives trace_file_problem()'s message.
HeaderStatus read_header_values(std::string_view name, AnalysisParams& params, FileRanges& ranges,
                                seis::Header& first_header, std::string* problem = nullptr);

// Checks that `name` is whole traces of the length word# 58 of its first
// trace states, and that word# 58 of every trace says the same.  Empty when
// it does, otherwise the message (file size, trace size, where it went
// wrong), beginning with the name.
std::string trace_file_problem(std::string_view name);

// Fills `params` and `ranges` from the 240-byte acquisition header (big-endian
// fields); false, with nothing changed, when its sample interval is below 31 us.
bool set_up_acquisition(const std::array<uint8_t, kAcquisitionHeaderBytes>& acq_header,
                        AnalysisParams& params, FileRanges& ranges);

// The 0-based index of the record word for a data-type code (word# 3 for
// type 3); -1 for a code that is not 0 to 3 or a word# 3 outside 1..120.
int record_word_for(int data_type, int word3);

// Text shown after the input name on the parameter screens.
const char* data_type_name(int data_type, int record_word);

// The processing progress line for the header just read.
std::string progress_text(const seis::Header& h, int data_type, int record_word);

}  // namespace qlook
