// Files and screen readings shared by the trace display tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/frame_support.h"

namespace tracetest {

// Gathers of data type `type` (1 CDP, 2 stack): CDPs first_cdp onwards,
// `cdps` of them, of `per` traces, `samples` samples at 1000 us; trace k
// (from 0) has the samples sample(k, i).
void write_gathers(const std::string& path, int type, int cdps, int per, int samples,
                   const std::function<int16_t(int, int)>& sample, int first_cdp = 1);

// Pixel (x, y) of a graphics snapshot is drawn.
bool lit(const frametest::Screen& s, int x, int y);
char pixel(const frametest::Screen& s, int x, int y);

// `text` written over `row` from column `col`, blanks at the end dropped.
void overlay(std::string& row, int col, const std::string& text);
std::string trimmed(std::string row);

// Zero-line column of screen place c.
constexpr int column(int c) {
    return 28 + 12 * c;
}

}  // namespace tracetest
