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
#pragma once

#include <cstdio>
#include <memory>
#include <string>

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
    const std::string& temp_name() const { return temp_; }
    const std::string& final_name() const { return final_; }

    bool commit(std::string& err);
    void discard();

  private:
    void reset();
    int fd_ = -1;
    std::FILE* stream_ = nullptr;
    std::unique_ptr<char[]> buffer_;  // the stream's buffer, freed after the stream is closed
    std::string temp_;
    std::string final_;
};

}  // namespace seis
