/*
 * Writes the banner, the disclaimer and the start and end lines of a run through print.
 * gettime(BEGIN) stores the start in run_files().start_time, and the closing call subtracts it
 * from the present time. BEGIN must come first for the elapsed time to count from it; until then
 * the field holds the time at which the file state was made.
 */
#include "tremo/control/timing.h"

#include <cstdio>

#include "tremo/control/run_state.h"

namespace {

const char* const kDashes = "\n-------------------------------------------------";

// Six lines of 76 characters: asterisk rows above and below, four framed lines.
const char* const kDisclaimer[] = {
    "* * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * ",
    "*  This software is supplied without any guarantee that it is free from    *",
    "*  errors or inaccuracies.  The maker takes no responsibility for any      *",
    "*  interpretation or decision based on data processed with it; results     *",
    "*  must be checked by the user.                                            *",
    "* * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * ",
};

void date_line(pcodetype pcode) {
    std::time_t now = std::time(nullptr);
    // ctime ends its text with a newline, so the format adds none.
    print(pcode, "%s", std::ctime(&now));
}

std::string two_digits(long v) {
    char buf[32];
    // The zero is put before values under 10, and longer ones are not cut: 7 gives "07", 123 gives
    // "123".
    std::snprintf(buf, sizeof buf, "%s%ld", v < 10 ? "0" : "", v);
    return buf;
}

}  // namespace

void banner(pcodetype pcode) {
    print(pcode, "\n                                 T R E M O\n");
    print(pcode, "               Seismic Reflection Batch Processing System\n");
    print(pcode, "                     seisproc project, version 1.0\n");
}

void copyright(pcodetype pcode) {
    banner(pcode);
    // The disclaimer goes to MESSAGE whatever pcode the banner was given.
    print(MESSAGE, "\n");
    for (const char* line : kDisclaimer) print(MESSAGE, "%s\n", line);
}

std::string elapsed_text(long seconds) {
    // 3725 seconds give 1, 62 % 60 = 2 and 5, hence "01:02:05". Hours do not wrap into days:
    // 360000 seconds give "100:00:00".
    return two_digits(seconds / 3600) + ":" + two_digits(seconds / 60 % 60) + ":" +
           two_digits(seconds % 60);
}

void gettime(timetype t) {
    if (t == BEGIN) {
        banner(OUTLIST);
        banner(DEBUG);
        run_files().start_time = std::time(nullptr);
        print(MESSAGE, "%s\n", kDashes);
        date_line(MESSAGE);
        print(OUTLIST, "%s\n", kDashes);
        date_line(OUTLIST);
        return;
    }
    long elapsed = static_cast<long>(std::difftime(std::time(nullptr), run_files().start_time));
    print(MESSAGE, "Elapsed Time = ");
    print(OUTLIST, "\nElapsed Time = ");
    std::string text = elapsed_text(elapsed);
    print(MESSAGE, "%s\n", text.c_str());
    print(OUTLIST, "%s\n", text.c_str());
    print(MESSAGE, "%s\n", kDashes);
    date_line(MESSAGE);
    print(OUTLIST, "%s\n", kDashes);
    date_line(OUTLIST);
}
