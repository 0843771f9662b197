// The processing runs the menus and the batch forms start.
#pragma once

namespace qlook {

// The label at `row`, column 60, followed by the clock as "%2d:%2d:%2d".
void print_clock(int row, const char* label);

// Band-pass filtering of the selected records of the output file of the run
// (output_file()): every selected trace is read, filtered and written back
// in place.
// Each returns null when done, or the message of what stopped it.
const char* filter_trace_file();

// Band-pass filtering of the channels of the acquisition file into its copy.
const char* filter_acquisition();

// The run for the current data type (filter menu F4, batch f).  Trace files
// are filtered in the run open (see output_run.h), or else in a run of its
// own on a copy of the output, which then replaces the output.
const char* run_filter();

}  // namespace qlook
