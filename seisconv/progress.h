// The progress line of a long import or export: traces done of all and the
// rate, rewritten in place on standard error, and only when standard error
// is a terminal and the work has run for more than two seconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace seisconv {

class Progress {
  public:
    Progress(std::string what, int64_t total);
    void update(int64_t done);
    // Clears the line (when one was shown).
    void finish();
    double seconds() const;

  private:
    std::string what_;
    int64_t total_;
    bool terminal_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace seisconv
