#include "kelda/screen.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

#ifdef KELDA_TERMINFO
#include <curses.h>
#include <term.h>
#endif

namespace kelda {

namespace {

std::time_t start_time = 0;

// What the terminal's description says about clearing the screen.
enum class Clear { kDone, kCannot, kNoDescription };

Clear terminfo_clear() {
#ifdef KELDA_TERMINFO
    int err = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return Clear::kNoDescription;
    char cap[] = "clear";
    const char* seq = tigetstr(cap);
    Clear result = Clear::kCannot;
    if (seq != nullptr && seq != reinterpret_cast<const char*>(-1)) {
        std::fflush(stdout);
        if (putp(seq) != ERR) result = Clear::kDone;
    }
    del_curterm(cur_term);
    return result;
#else
    return Clear::kNoDescription;
#endif
}

}  // namespace

void cls() {
    if (!isatty(STDOUT_FILENO)) return;
    // Without a terminal description: the ANSI home-and-erase sequence; a
    // terminal described as unable to clear is left as it is.
    if (terminfo_clear() == Clear::kNoDescription) std::fputs("\x1b[H\x1b[2J", stdout);
    std::fflush(stdout);
}

void gettime(int flag) {
    if (flag == 0) {
        start_time = std::time(nullptr);
    } else {
        long seconds = static_cast<long>(std::difftime(std::time(nullptr), start_time));
        std::printf("\nExecution time = %1ld sec\n", seconds);
    }
    std::printf("\n                             %s", std::ctime(&start_time));
}

}  // namespace kelda
