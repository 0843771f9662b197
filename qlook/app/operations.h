// The processing runs the menus and the batch forms start.
#pragma once

namespace qlook {

// The label at `row`, column 60, followed by the clock as "%2d:%2d:%2d".
void print_clock(int row, const char* label);

// Band-pass filtering of the selected records of the output, a copy of the
// input: every selected trace is read, filtered and written back in place.
// Each returns null when done, or the message of what stopped it.
const char* filter_trace_file();

// Band-pass filtering of the channels of the acquisition file into its copy.
const char* filter_acquisition();

// The run for the current data type (filter menu F4, batch f).
const char* run_filter();

}  // namespace qlook
