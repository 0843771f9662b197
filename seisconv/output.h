// The result file of an import or export: written under a temporary name in
// the result's folder and renamed over the final name only when everything
// has been written; a failure, an early return or a signal leaves no trace
// of it and the old file, if any, untouched.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace seisconv {

class OutputFile {
  public:
    OutputFile();
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file; false with a message.
    bool create(const std::string& final_path, std::string& err);
    // A buffered stream on the temporary file.
    std::FILE* stream();
    // The temporary file's name, for writers that open by name (segyio).
    std::string temp_path() const;
    // Flushes, syncs and renames over the final name.
    bool commit(std::string& err);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Signals (interrupt, termination, hang-up) remove the temporary files.
void install_signal_cleanup();

}  // namespace seisconv
