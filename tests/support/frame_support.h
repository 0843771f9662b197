// Runs qlook on the headless display in a test's folder and reads back the
// screens it showed.
#pragma once

#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/traces.h"

namespace frametest {

struct Screen {
    std::string head;  // "mode ... cursor r,c on"
    int bells = 0;
    std::vector<std::string> rows;    // 25 text rows, blanks at the end dropped
    std::vector<std::string> pixels;  // graphics modes: one line per pixel row, "." for colour 0
};

struct QlookRun {
    int status = -1;
    std::string out;            // standard output and error
    std::vector<Screen> snaps;  // at each "snap" of the key script
    Screen exit;
};

// Runs `bin` (qlook by default) in `dir` with the key script and arguments.
QlookRun qlook(const std::string& dir, const std::string& keys,
               const std::vector<std::string>& args = {}, const std::string& bin = QLOOK_BIN);

// A CDP-sorted file (data type 1) with the given CDP numbers, `samples`
// samples at 1000 us, samples of trace k all equal to k.
void write_cdp_file(const std::string& path, const std::vector<int>& cdps, int samples = 50);

// A 24-channel acquisition file with 1000 samples at `interval` us.
void write_acquisition(const std::string& path, int interval);

// Text of a screen, rows joined by line ends (for failure messages).
std::string text(const Screen& s);

}  // namespace frametest
