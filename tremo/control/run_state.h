// The files one run keeps while it lasts, in one object: the results under
// temporary names and the locks on their final names, the names the run
// gives its files by part, the three lists of reserved names, the history
// scratch file, the list and debug names and the start time.  The modules
// that manage them (results, runfiles, tempname, history, run, timing) each
// work on their part of it through run_files().
#pragma once

#include <cstdio>
#include <ctime>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/safe_output.h"

enum class ResultKind { kTraces, kText };

enum class RunFileRole { kDeck, kList, kDebug, kInput, kOutput, kHistory, kTable };

// A list of names a run reserves with one letter (see tempname.h).
class TempName {
  public:
    TempName(char letter, bool delete_flag, bool suppress_flag);
    ~TempName();
    TempName(const TempName&) = delete;
    TempName& operator=(const TempName&) = delete;

    // Makes and reserves a new name from name; returns it (kept in the list).
    const std::string& unique_filename(const std::string& name);
    void delete_namelist();
    void set_delete_flag(bool f) { delete_flag = f; }

    // name up to its first ".", then "." and the letter.
    std::string get_primary_name(const std::string& name) const;

  private:
    char extension_letter;
    bool delete_flag;
    bool suppress_flag;
    std::list<std::string> namelist;
};

// A result being written under its temporary name.
struct Result {
    std::string name;
    ResultKind kind;
    seis::SafeOutput out;
};

struct RunFiles {
    // results: a list, so that references handed out stay valid as results
    // are added.  locks: descriptors holding the locks, open until the
    // program ends.
    std::list<Result> results;
    std::vector<int> locks;
    std::vector<std::pair<RunFileRole, std::string>> claimed;

    // The "T", "H" and "B" lists, made when the deck has been read.
    std::unique_ptr<TempName> temporaries;
    std::unique_ptr<TempName> histories;
    std::unique_ptr<TempName> buffers;
    bool completed = false;  // the run ended normally: kept lists keep their files

    std::FILE* history_scratch = nullptr;
    std::string history_scratch_name;

    std::string list_name;
    std::string debug_name;
    bool listing_closed = false;
    // --replace-protected: an output its owner protected may be replaced.
    bool replace_protected = false;

    std::time_t start_time = std::time(nullptr);
};

// The file state of this run.
RunFiles& run_files();
