// The results of a run: output trace files, their history files and the
// AUTS table.  Each is written under a temporary name in its own folder
// (seis::SafeOutput) and all are put in place together when the run ends
// normally, trace files first, each synced before any is renamed.  A run
// that fails or is stopped leaves every existing file as it was.
#pragma once

#include <cstdio>
#include <string>

#include "common/safe_output.h"
#include "tremo/control/run_state.h"

// Claims the final name of a result for this run, at its start: an
// advisory lock (flock) on the file of that name, made empty and removed
// again if the run fails when no file had that name.  A name another run
// holds is a card error "<what> <name> is being written by another run".
void lock_result_name(const std::string& name, const char* what);

// Opens the result `name` (what: "output file", "history file", ... for the
// message of a failure, which ends the run).  A result of that name opened
// earlier in the run is given up for the new one.
seis::SafeOutput& open_result(const std::string& name, ResultKind kind, const char* what);

// The name under which a result of this run can be read while the run
// lasts (its temporary); any other name unchanged.
std::string result_path(const std::string& name);

// Syncs every result, then renames each over its final name.  A failure is
// an error: nothing is renamed when a sync fails.
void commit_results();
