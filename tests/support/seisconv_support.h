// Helpers of the seisconv run tests: running seisconv and Debian's
// python3-segyio, an independent SEG-2 writer from the format's byte layout,
// and the folder listing that shows nothing was left behind.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/traces.h"

namespace convtest {

testsupport::RunResult seisconv(const std::string& dir, const std::vector<std::string>& args);

// True when /usr/bin/python3 can import segyio.
bool have_segyio();
// Runs a Python script in dir with /usr/bin/python3.
testsupport::RunResult python(const std::string& dir, const std::string& script);

// The names of the files in a folder.
std::set<std::string> listing(const std::string& dir);

// A SEG-2 trace: its sample format code (1 16-bit, 2 32-bit, 3 20-bit
// packed, 4 float, 5 double), its keyword strings ("CHANNEL_NUMBER 3"), and
// its samples; for format 3 each sample is a mantissa and a binary exponent
// (value = mantissa * 2^exponent), for the others the value.
struct Seg2Trace {
    int format = 1;
    std::vector<std::string> strings;
    std::vector<double> values;
    std::vector<std::pair<int, int>> packed;  // format 3: (mantissa, exponent)
};

// Writes a SEG-2 file in the given byte order.
void write_seg2(const std::string& path, bool big_endian,
                const std::vector<std::string>& file_strings, const std::vector<Seg2Trace>& traces);

}  // namespace convtest
