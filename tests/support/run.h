// Test support: temporary directories, files, and running a program as a
// child process with its standard output captured.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// A fresh directory under the system's temporary directory, removed at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

struct RunResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;  // standard output and standard error together
};

// Runs bin with args in directory cwd, feeding input on standard input; env
// holds "NAME=value" settings added to the child's environment.
RunResult run_program(const std::string& bin, const std::vector<std::string>& args,
                      const std::string& cwd, const std::string& input = "",
                      const std::vector<std::string>& env = {});

// The same, but the program is killed with SIGKILL after kill_after_us
// microseconds if it has not ended by then (status 128 + 9).
RunResult run_program_killed(const std::string& bin, const std::vector<std::string>& args,
                             const std::string& cwd, const std::string& input,
                             const std::vector<std::string>& env, long kill_after_us);

// Every file of folder (hidden ones too) with its bytes, except those named in skip.
std::map<std::string, std::string> folder_files(const std::string& folder,
                                                const std::vector<std::string>& skip = {});

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);

// Number of times needle occurs in haystack.
int count_of(const std::string& haystack, const std::string& needle);

}  // namespace testsupport
