// The trace file format shared by tremo, qlook and kelda.
//
// A trace file is a plain sequence of traces: 120 signed 16-bit header words
// followed by word# 58 signed 16-bit samples, every word least significant
// byte first.  There is no file header.  All traces of one file have the same
// sample count, so trace k starts at byte k * (240 + 2 * S).
//
// Header words are numbered 1 to 120 as the format documents them; a Header
// array holds word# N at index N - 1.  Code names a word by its meaning
// (word(h, kCdp)) and never by a bare index.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

namespace seis {

constexpr int kHeaderWords = 120;
constexpr int kHeaderBytes = 2 * kHeaderWords;

using Header = std::array<int16_t, kHeaderWords>;

// Header word numbers (1-based).
enum HeaderWord : int {
    kRecordIndexCode = 1,  // 0 raw, 1 CDP gathers, 2 CDP stack, 3 sorted, 4 velocity scan
    kChannels = 2,         // recording channels per field record
    kRecordKeyWord = 3,    // word number that carries the record number
    kTraceKeyWord = 4,     // word number of the sort's trace key (0: none)
    kTraceOrder = 5,       // trace order (direction) of the sort
    kFieldFile = 6,        // field file number
    kChannel = 8,          // channel within the field record
    kRepeatShot = 10,      // repeat shot number
    kCdp = 12,             // CDP number (kelda separator: trial velocity)
    kTraceNumber = 14,     // trace number within the record
    kTraceId = 15,         // 1 live, 2 dead, 9 kelda separator
    kFold = 17,            // live traces summed into a stack
    kOffset = 19,          // source-receiver offset times word# 35
    kReceiverElevation = 21,
    kSourceElevation = 23,
    kDatumElevation = 27,
    kHorizontalMultiplier = 35,  // distances in the header are lengths times this
    kSourceDatumStatic = 50,     // ms
    kReceiverDatumStatic = 51,   // ms
    kAppliedStatic = 52,         // samples
    kDelay = 55,                 // recording delay, ms
    kSampleCount = 58,
    kSampleInterval = 59,  // microseconds
    kSampleType = 60,      // 21930: samples are not 16-bit integers
    kQlookFiltered = 72,
    kNotchFrequency = 73,
    kLowCut = 75,
    kHighCut = 76,
    kMinReceiverStation = 82,
    kMaxReceiverStation = 83,
    kMinSourceSequence = 84,
    kMaxSourceSequence = 85,
    kReceiverStation = 86,
    kShotStation = 87,
    kEndOfRecord = 88,  // 1 on the last trace of its record
    kReceiverStaticAuts = 89,
    kShotStaticAuts = 90,
    kSourceSequence = 92,  // SSN
    kHistoryLength = 93,   // length 1..40 of the history-file name
    kHistoryName = 94,     // name bytes from header byte 186 (words 94..113)
    kFactorLow = 118,      // the kept amplitude factor, a float: low 16 bits
    kFactorHigh = 119,     //   and high 16 bits (common/amplitude.h)
    // A velocity spectrum (word# 1 = 4, one trace per trial velocity):
    kSpectrumVelocity = 16,  // the trace's trial velocity (length units per s)
};

constexpr int kLiveTrace = 1;
constexpr int kDeadTrace = 2;
constexpr int kSeparatorTrace = 9;
constexpr int16_t kFloatSampleMark = 21930;
constexpr int kMaxHistoryName = 40;
constexpr int kHistoryNameByte = 186;

// 0-based array index of word# n.
constexpr int idx(int n) {
    return n - 1;
}
inline int16_t& word(Header& h, int n) {
    return h[static_cast<size_t>(n - 1)];
}
inline int16_t word(const Header& h, int n) {
    return h[static_cast<size_t>(n - 1)];
}

// Record-index codes (word# 1).
enum RecordIndexCode : int {
    kRawFieldData = 0,
    kCdpGatherData = 1,
    kCdpStackData = 2,
    kSortedData = 3,
    kVelocityScanData = 4,
};

// Where the record number and the trace number of a trace are found.
struct RecordWords {
    int record_index;  // 0-based index of the record word
    int trace_index;   // 0-based index of the trace word
};

// The record and trace words for a record-index code; word3 is word# 3 of the
// header (used by code 3 only).  Empty for an invalid code, or for code 3
// whose word# 3 is outside 1..120.
std::optional<RecordWords> record_words(int code, int word3);

// Listing name of the data type, "Raw Field Data", "CDP Data", ...; empty for
// an invalid code.
std::string data_type_name(int code, int word3);

// Bytes occupied by one trace of s samples.
constexpr int64_t trace_bytes(int s) {
    return kHeaderBytes + 2 * static_cast<int64_t>(s);
}

// Host-independent little-endian 16-bit words.
inline int16_t get_le16(const unsigned char* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}
inline void put_le16(unsigned char* p, int16_t v) {
    auto u = static_cast<uint16_t>(v);
    p[0] = static_cast<unsigned char>(u & 0xFF);
    p[1] = static_cast<unsigned char>(u >> 8);
}
void decode_words(const unsigned char* bytes, int16_t* words, size_t n);
void encode_words(const int16_t* words, unsigned char* bytes, size_t n);

// Reads n words; returns the number of whole words read.
size_t read_words(std::FILE* f, int16_t* words, size_t n);
// Writes n words; returns the number of words written.
size_t write_words(std::FILE* f, const int16_t* words, size_t n);

enum class TraceRead {
    kOk,       // header and all word# 58 samples read
    kEnd,      // nothing left (clean end of file)
    kShort,    // the file ends inside the trace
    kTooLong,  // word# 58 is negative or larger than the caller's array
};

// Reads one trace: 120 header words, then word# 58 samples into data.  A
// trace whose word# 58 exceeds data.size() is refused (kTooLong) before any
// sample is read, so the array is never overrun.
TraceRead read_trace(std::FILE* f, Header& h, std::span<int16_t> data);

// Writes the header and the samples; false on a short write.
bool write_trace(std::FILE* f, const Header& h, std::span<const int16_t> data);

// Reads the 120 header words at the stream's position (the samples are not
// read); false when the file does not hold them all.
bool read_header(std::FILE* f, Header& h);

// First and last record of a file, as tremo measures it: the record word of
// the first trace, and the record word of the last trace found
// 2 * (S + 120 - R) bytes before the end of the file.
struct RecordRange {
    enum Status { kOk, kEmpty, kInvalidCode, kNoLastRecord } status = kEmpty;
    Header first{};  // header of the first trace (valid unless kEmpty)
    RecordWords words{0, 0};
    int16_t first_record = 0;
    int16_t last_record = 0;
};
RecordRange find_record_range(std::FILE* f);

// The history-file name carried in words 93 to 113, when word# 93 is 1..40.
std::optional<std::string> history_name(const Header& h);
// Stores a name of at most 40 characters into words 93 onwards (words after
// the name's last byte are left untouched).  False when the name is too long.
bool set_history_name(Header& h, const std::string& name);

// Checks of a file's size against the trace length its first trace states.
// Each returns an empty string when all is well, otherwise one message that
// begins with `file` (how the caller names it, e.g. "Input file x.dat") and
// states the file size, the trace size and where the file went wrong.  A
// reader refuses the file with that message; it never guesses a count.
//
// The file is `file_bytes` long and its first trace's word# 58 is `samples`:
// it must hold a whole, non-zero number of traces of trace_bytes(samples).
std::string trace_file_size_error(const std::string& file, int64_t file_bytes, int samples);
// Trace `index` (0 for the first) of such a file has word# 58 = `found`.
std::string trace_length_error(const std::string& file, int64_t file_bytes, int samples,
                               int64_t index, int found);
// The size check on an open stream: its size (fstat) against word# 58 of
// its first header.  The stream's position is kept.  A read error is
// reported as such, with its byte offset.  Readers then compare each trace's
// word# 58 with trace_length_error() as they read it.
std::string check_trace_file(std::FILE* f, const std::string& file);

// 64-bit file positioning.
int seek64(std::FILE* f, int64_t offset, int whence);
int64_t tell64(std::FILE* f);

}  // namespace seis
