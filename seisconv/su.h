// SU (Seismic Unix) trace files: no file header, each trace a 240-byte
// SEG-Y-style header followed by ns 32-bit IEEE floats, all in the byte
// order of the machine that wrote the file.  The order is found from the
// sample count at bytes 115-116 that makes the file a whole number of traces.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "common/trace_format.h"
#include "seisconv/bytes.h"

namespace seisconv {

// Writes SU traces in a chosen byte order to an open stream.
class SuWriter {
  public:
    SuWriter(std::FILE* f, Endian order) : f_(f), order_(order) {}
    // The header of our trace mapped to SU fields and the real samples.
    bool write(const seis::Header& h, int64_t number, const std::vector<float>& samples);

  private:
    std::FILE* f_;
    Endian order_;
    std::vector<unsigned char> buf_;
};

}  // namespace seisconv
