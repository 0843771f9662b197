// qlook's program-wide analysis state: the parameter record every screen and
// operation shares, and the ranges of the chosen input file.
#pragma once

#include <cstdint>

namespace qlook {

// Forty 16-bit words; unnamed words are kept so the record keeps its layout.
struct AnalysisParams {
    int16_t sample_rate = 0;
    int16_t sample_count = 0;
    int16_t low_cut = 0;
    int16_t high_cut = 0;
    int16_t notch = 0;
    int16_t trace_select = 1;
    int16_t unused_6[4] = {};
    int16_t trace_number = 1;
    int16_t window_start = 5;
    int16_t window_end = 80;
    int16_t vertical_scale = 0;
    int16_t display_file = 0;
    int16_t unused_15[5] = {};
    int16_t decon_length = 51;
    int16_t whitening = 10;
    int16_t prediction_mode = 0;
    int16_t unused_23[7] = {};
    int16_t data_type = 0;
    int16_t start_ssn = 0;
    int16_t end_ssn = 0;
    int16_t start_record = 0;
    int16_t end_record = 0;
    int16_t unused_35[5] = {};
};
static_assert(sizeof(AnalysisParams) == 80, "forty 16-bit words");

// Record length in ms (integer division); 0 before a file gives the rate.
inline long record_length_ms(const AnalysisParams& p) {
    return p.sample_rate > 0 ? static_cast<long>(p.sample_count) * 1000 / p.sample_rate : 0;
}

// The sample at `ms` milliseconds of a trace sampled at `sample_rate`
// samples per second (truncated).
inline int ms_to_sample(int ms, int sample_rate) {
    return static_cast<int>(static_cast<long>(ms) * sample_rate / 1000);
}

struct FileRanges {
    int16_t traces_per_record = 0;
    int16_t record_word = 0;  // 0-based header word index of the record number
    int16_t file_first_ssn = 0;
    int16_t file_last_ssn = 0;
    int16_t file_first_record = 0;
    int16_t file_last_record = 0;
    int64_t file_bytes = 0;  // the input's size when its header values were read
};

// Data-type code of the acquisition file (set by the program, never read).
inline constexpr int kAcquisitionType = 99;

}  // namespace qlook
