// Results that are complete or absent.
//
// A program writes every result under a temporary name in the result's own
// folder and renames it over the final name only when the result is whole,
// so a run that fails, is refused or is stopped leaves every existing file as
// it was and nothing of its own behind.
//
// Temporaries (and any other file a program must not leave behind) are kept
// in one registry.  install_cleanup_signals() makes SIGINT, SIGTERM and
// SIGHUP remove every registered file, say so in one line and end the
// program with status 128 + signal; the same removal runs at exit, so a path
// still registered then (a result never committed) is never left.
//
// What a signal cannot clean (SIGKILL, a crash, a power cut) is kept small:
// a result is written into an unnamed file (O_TMPFILE) where the file system
// has them, which vanishes with its process; elsewhere its temporary is named
// ".<name>.<random>~<pid>@<host>.part" and holds a lock while its writer
// lives.  Names a program must reserve under their final form (tremo's
// scratch files and history names) are listed, as they are made, in a
// journal of the same shape in their folder.  The first time a program
// writes into a folder it removes the temporaries and the reserved names of
// writers on this host that are gone, and says how many on standard error.
//
// The results of a run are put in place together (commit_together): every
// one written and synced first, then renamed in the order given while the
// signals are held, then each folder synced once.  A signal that comes while
// they are held is acted on afterwards, and then says that the results were
// kept and ends the program with status 0.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/large_buffer.h"

namespace seis {

// Adds path to (or takes it from) the files removed on a signal or at exit.
// False when the registry is full or the name too long.
bool register_cleanup_path(const std::string& path);
void unregister_cleanup_path(const std::string& path);

// Removes every registered file now and empties the registry.  Safe inside a
// signal handler.
void cleanup_registered_paths();

// SIGINT, SIGTERM and SIGHUP: hook (if given; it must be async-signal-safe),
// then every registered file removed, then "<program>: stopped by SIGxxx;
// nothing of this run is kept" on standard error and exit status 128 +
// signal.  Also removes registered files at a normal exit.
void install_cleanup_signals(const char* program, void (*hook)(int signal) = nullptr);

// Holds SIGINT, SIGTERM and SIGHUP while it lives (nested holds count): a
// signal that arrives meanwhile is acted on when the outermost hold ends.
class SignalHold {
  public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;
};

// True once a commit has put results in place and no result has been opened
// since: a signal then says the results were kept, with status 0.
bool results_kept();

// Named temporaries instead of unnamed ones (also when the environment sets
// SEIS_NAMED_TEMPORARIES to anything but 0).
void use_named_temporaries(bool named);

// Removes, once per folder and process, what stopped writers on this host
// left in folder: temporaries, and reserved names listed in their journals.
// Says how many on standard error when any; returns how many.
int clean_stale_files(const std::string& folder);

// Creates path exclusively, never through a link, as a name this run
// reserves (flags: O_RDONLY, O_WRONLY or O_RDWR, plus others): registered for
// removal at a signal or exit and listed in the folder's journal, so that a
// run killed outright leaves it to the next writer in that folder.  Returns
// the descriptor, or -1 with errno set (EEXIST: the name is taken).
int create_reserved(const std::string& path, int flags, mode_t mode);

// Refuses, without touching anything, a final name that no result may be
// renamed over: a symbolic link, or an existing folder, device, pipe or
// socket.  err says why.
bool check_output_name(const std::string& final_name, std::string& err);

// One result under construction.  open() creates the temporary exclusively
// in final_name's folder, never through a symbolic link, with the mode of the
// file it will replace (or 0666 less the umask); commit() flushes, syncs,
// closes and renames it over final_name, then syncs the folder.  An output
// neither committed nor discarded is discarded by the destructor.
class SafeOutput {
  public:
    SafeOutput() = default;
    ~SafeOutput();
    SafeOutput(const SafeOutput&) = delete;
    SafeOutput& operator=(const SafeOutput&) = delete;
    SafeOutput(SafeOutput&& other) noexcept;
    SafeOutput& operator=(SafeOutput&& other) noexcept;

    bool open(const std::string& final_name, std::string& err);
    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // A buffered stream on the temporary, made on first use; commit() and
    // discard() close it.
    std::FILE* stream();
    // A name under which the result can be opened while it is written (an
    // unnamed one's is /proc/self/fd/N).
    const std::string& temp_name() const { return temp_; }
    const std::string& final_name() const { return final_; }
    // True when the result is an unnamed file (O_TMPFILE).
    bool unnamed() const { return unnamed_; }

    // commit_together of this output alone.
    bool commit(std::string& err);
    void discard();

    // The steps of commit_together: flush and sync (once; not a file nothing
    // was written to); give an unnamed result its hidden name; rename it over
    // the final name.
    bool sync(std::string& err);
    bool name_hidden(std::string& err);
    bool put_in_place(std::string& err);

  private:
    void reset();
    int fd_ = -1;
    std::FILE* stream_ = nullptr;
    LargeArray<char> buffer_;  // the stream's buffer, freed after the stream is closed
    std::string temp_;
    std::string final_;
    bool unnamed_ = false;
    bool synced_ = false;
};

// Puts outputs in place together: each synced (the first failure discards
// them all and nothing is renamed), then, with the signals held, each renamed
// over its final name in the order given (so a file that describes another
// goes after it), then each folder synced once.  A rename that fails after
// others succeeded leaves those in place and says which in err (placed: how
// many of the outputs open went in place).  Null entries and outputs not
// open are skipped.  A final name put in place leaves the clean-up registry.
bool commit_together(const std::vector<SafeOutput*>& outputs, std::string& err,
                     size_t* placed = nullptr);

}  // namespace seis
