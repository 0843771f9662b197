// The processing-history scratch file: every card read with echo (except
// comments, blank lines and "*OUTF" cards) is appended to it, so that each
// output's history file can be written from it.
#pragma once

void open_master_historyfile();
void append_master_historyfile(const char* line);
void close_master_historyfile();
