// Program-wide state of qlook: the chosen files, the analysis parameters,
// the record map and the display state, alive for the whole run.
#pragma once

#include <array>
#include <cstdint>

#include "common/trace_format.h"
#include "qlook/data/header.h"
#include "qlook/data/params.h"
#include "qlook/data/record_map.h"

namespace qlook {

// A file name as long as the system allows a path (4095 bytes) and the
// terminating zero.
inline constexpr int kNameSize = 4096;

extern char input_name[kNameSize];
extern char output_name[kNameSize];
extern AnalysisParams params;
extern FileRanges ranges;
extern RecordMap record_map;
extern int16_t filter_length;

// Header of the trace last read, and the acquisition file's header.
extern seis::Header header_buffer;
extern std::array<uint8_t, kAcquisitionHeaderBytes> acquisition_header;

// Trace display state.
extern uint8_t common_scale;
extern float display_gain;
extern int start_offset;
// Zoom of the trace display: each sample drawn over `time_zoom` pixel rows
// (1, 2, 4 or 8), and the traces `trace_zoom` times as far apart (1, 2 or 4).
extern int time_zoom;
extern int trace_zoom;

// Copies `name` into a name buffer, cut to kNameSize - 1 characters.
void set_name(char (&buffer)[kNameSize], const char* name);

// The help file: "QLOOK.HLP" in the current folder, else beside the program.
// Empty when neither exists.
const char* help_file_path();

}  // namespace qlook
