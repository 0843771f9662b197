// The files of a run by the part each plays, so that nothing the run writes
// is a file it reads, or one it writes in another part: an output named like
// the deck, the list file or a history file would lose that file while the
// run reports success.
#pragma once

#include <optional>
#include <string>

#include "tremo/control/run_state.h"

// The part as messages name it: "the control deck", "the list file", ...
const char* run_file_role_name(RunFileRole role);

void note_run_file(RunFileRole role, const std::string& name);

// Notes `name` in `role` after checking that it names no other file of the
// run; otherwise a card error "<what> <name> is <part> of the run" (or "is
// named twice in the run" for a second file of the same part).
void claim_run_file(RunFileRole role, const std::string& name, const char* what);

// The part of the noted file that `name` names (the same name, or one file
// reached by two names); none when it names no file of the run.
std::optional<RunFileRole> run_file_role(const std::string& name);

// The name under which the file `name` names was noted (the first noted of
// its spellings); empty when it names no file of the run.
std::string run_file_name(const std::string& name);

// Forgets the files of the deck's operations; the deck, the list file and
// the debug file stay noted.
void forget_operation_files();

// True when a and b name the same file, or will once the first is made
// (seis::same_file).
bool same_file(const std::string& a, const std::string& b);

// True when `name` is an existing trace file (its first header has a valid
// record-index code and samples): such a file is never overwritten by a
// listing.
bool is_trace_file(const std::string& name);
