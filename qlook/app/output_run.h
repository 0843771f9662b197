// The output of a run: a copy of a source file made under a temporary name in
// the output's folder, rewritten in place by the operation, and renamed over
// the output only when the operation has succeeded.  A refused, failed or
// stopped run leaves the output as it was and nothing of its own behind.
#pragma once

#include <string>
#include <string_view>

namespace qlook {

// True when the two DOS names are one file (same device and inode, whatever
// the names), or will be once the first is made (seis::same_file).
bool same_file(std::string_view a, std::string_view b);

// What a run may not write over: a symbolic link, a folder, a device, a pipe,
// a file its owner protected or another user's file.
// Empty when the output name is fit, else why not.  Nothing is touched.
std::string output_name_problem(std::string_view output);

// Why the menus may not process the output in place: it is the input, or it
// is not whole traces of one length (the file chosen in the compare form is
// not checked when it is chosen).  nullptr when it may be.
const char* output_refusal();

// Opens the run for the output `output_name`: its temporary is made and
// filled with a copy of `source` (the input for a batch form, the output
// itself for a run of the menus).  False, with nothing left, when it cannot
// be; `err` then says why.
bool open_run(std::string_view source, std::string& err);

// True while a run is open.
bool run_open();

// The file the operations rewrite and the displays read for the output: the
// run's temporary while a run is open, else the output itself.
const char* output_file();

// Renames the run's temporary over the output; false (the temporary removed,
// the output as it was) when that fails.
bool commit_run(std::string& err);

// Ends the run and removes its temporary.
void discard_run();

// The system's message of the menus for an output that cannot be the one
// chosen.
inline constexpr const char* kDoAgain = "Please, Type correct file name... Do Again";

}  // namespace qlook
