// Fuzz targets: the bytes of one input, as a file the reader under test
// opens by name.  One file per process, rewritten for every input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzsupport {

// Writes data to the process's scratch file and returns its name; `suffix`
// ends the name (some readers look at it).
const std::string& write_input(const uint8_t* data, size_t size, const char* suffix = ".bin");

// Sends the programs' screen output (stdout) to /dev/null, once.
void quiet_stdout();

}  // namespace fuzzsupport
