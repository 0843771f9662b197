// The processing history.  Every card read with echo (except comments, blank
// lines and "*OUTF" cards) is appended to a scratch file; each output gets a
// history file written from it, and an input whose header names a history
// file brings that history in first, so that a history always leads back to
// the first raw input.
#pragma once

#include <optional>
#include <string>

#include "common/trace_format.h"

void open_master_historyfile();
void append_master_historyfile(const char* line);
// Replaces the scratch file's contents with the lines of history_file after
// its title line; a file that cannot be opened is only a warning.
void init_master_historyfile(const std::string& history_file);
// The history of one output as it stands now: its title line and the
// history accumulated so far.
std::string processing_history(const std::string& seismic_file);
// Writes a history file (the output's own) as a result of the run: it is put
// in place with the outputs when the run ends normally.
void write_history_file(const std::string& history_file, const std::string& text);
void close_master_historyfile();

bool historyfile_condition(const seis::Header& header);
std::optional<std::string> extract_historyfile(const seis::Header& header);

// The history name of header, when it is one that tremo would have made for
// the data set data_name; otherwise a warning naming it, and none.
std::optional<std::string> trusted_historyfile(const seis::Header& header,
                                               const std::string& data_name);
