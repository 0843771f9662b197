// The 240-byte trace header of SEG-Y, also used by SU: decoding into an
// InputTrace and encoding from our header words, through libsegyio's field
// access on the header as segyio holds it (most significant byte first).
#pragma once

#include "common/trace_format.h"
#include "seisconv/bytes.h"
#include "seisconv/traces.h"

namespace seisconv {

constexpr int kSegyTraceHeader = 240;

// Fills the header fields of t (not the samples) from a big-endian header.
void decode_trace_header(const char* header, InputTrace& t);

// Sample count and interval of a big-endian header.
int header_samples(const char* header);
int header_interval(const char* header);

// A big-endian SEG-Y trace header for our trace: number is the 1-based trace
// sequence number in the output.  A stacked trace (word# 1 = 2) gets offset
// 0, the fold as the number of stacked traces, its CDP as the ensemble (1
// its number in it), and 0 for field record, channel, energy source point,
// shot point and the source and receiver elevations.
void encode_trace_header(const seis::Header& h, int64_t number, char* header);

// Reverses the byte order of every standard field of a trace header in place
// (bytes 1 to 180 and the shot point fields): SU files written on a
// little-endian machine hold the same fields least significant byte first.
void swap_trace_header(char* header);

}  // namespace seisconv
