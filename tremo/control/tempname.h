// Names of the files a run makes beside its outputs: temporary trace files
// ("T"), history files ("H") and scratch files ("B").  A name is the base
// name up to its first ".", then "." and the letter, then a serial of at
// least two digits; it is reserved on disk when made.  Each list decides at
// the end of the run whether its files are removed.
#pragma once

#include <cstdio>
#include <string>

#include "tremo/control/run_state.h"

// primary followed by i, with at least two digits.
std::string getname(const std::string& primary, int i);
// The first name primary00, primary01, ... without a file (nor a link of
// that name); reserved by creating it exclusively, never through a link,
// with the single character "M".  A reserved name is removed on a signal or
// a failed run.
std::string get_filename(const std::string& primary);
void unlinkfile(const std::string& name, bool suppress);
// Opens a name this run reserved, emptied, for writing (and reading when
// read_too), never through a link; nullptr on failure.
std::FILE* open_reserved(const std::string& name, bool read_too);

// Called when the run has ended normally: the lists that keep their files
// keep them from then on.  Before it, ending the run removes every reserved
// name, kept or not.
void run_completed();

// True when name has the shape of a name made from data_name with letter:
// the primary name of data_name, then a serial of two or more digits, and
// no ".." component.  Names read from trace headers are trusted only then.
bool made_from(const std::string& name, const std::string& data_name, char letter);

// The three lists of a run.
void create_namelists(bool delete_temporaries);
void delete_namelists();
TempName& temporary_list();  // "T"
TempName& history_list();    // "H"
TempName& buffer_list();     // "B"
