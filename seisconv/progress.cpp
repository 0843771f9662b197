/*
 * Throttles a status line: update prints only once the terminal, count and time tests have passed,
 * last_ spaces the prints, and shown_ tells finish whether there is a line to blank.
 */
#include "seisconv/progress.h"

#include <unistd.h>

#include <cstdio>

namespace seisconv {

namespace {
constexpr double kQuietSeconds = 2.0;
constexpr double kEverySeconds = 0.25;
}  // namespace

Progress::Progress(std::string what, int64_t total)
    : what_(std::move(what)),
      total_(total),
      terminal_(isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

double Progress::seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Progress::update(int64_t done) {
    // Counts that are not multiples of 256 return before the clock is read.
    if (!terminal_ || (done & 255) != 0) return;
    auto now = std::chrono::steady_clock::now();
    double t = std::chrono::duration<double>(now - start_).count();
    if (t < kQuietSeconds || std::chrono::duration<double>(now - last_).count() < kEverySeconds)
        return;
    last_ = now;
    shown_ = true;
    // The trailing blanks cover the end of a longer earlier line; 1024 traces after 4 s show as
    // 256 traces/s.
    std::fprintf(stderr, "\r%s: %lld of %lld traces, %.0f traces/s   ", what_.c_str(),
                 static_cast<long long>(done), static_cast<long long>(total_),
                 static_cast<double>(done) / t);
    std::fflush(stderr);
}

void Progress::finish() {
    if (!shown_) return;
    std::fprintf(stderr, "\r%*s\r", 72, "");
    std::fflush(stderr);
    shown_ = false;
}

}  // namespace seisconv
