/*
 * Reads and writes traces as a header of 16-bit words followed by its samples, little-endian in
 * the file whatever the host. The trace functions rest on read_words and write_words, which report
 * whole words moved, so a short count is how they learn of an end or an error. The size checks
 * take the first trace's sample count as the length of every trace and return an empty string when
 * nothing is wrong. find_record_range relies on the same equal length to reach the last trace from
 * the end of the file.
 */
#include "trace_format.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace seis {

// Gives the zero-based header positions of the two words that number a record and a trace within
// it. For sorted data the header itself names the record word, counted from 1, so a word3 of 5
// gives position 4. The range check keeps a value read from a file from indexing outside the
// header.
std::optional<RecordWords> record_words(int code, int word3) {
    switch (code) {
        case kRawFieldData:
            return RecordWords{idx(kSourceSequence), idx(kChannel)};
        case kCdpGatherData:
        case kCdpStackData:
        case kVelocityScanData:
            return RecordWords{idx(kCdp), idx(kTraceNumber)};
        case kSortedData:
            if (word3 < 1 || word3 > kHeaderWords) return std::nullopt;
            return RecordWords{word3 - 1, idx(kTraceNumber)};
        default:
            return std::nullopt;
    }
}

// word3 matters only for sorted data, where it is the number of the key word; an unknown code
// gives an empty name.
std::string data_type_name(int code, int word3) {
    switch (code) {
        case kRawFieldData:
            return "Raw Field Data";
        case kCdpGatherData:
            return "CDP-gather Data";
        case kCdpStackData:
            return "CDP-stack Data";
        case kVelocityScanData:
            return "CDP-velocity scan Data";
        case kSortedData:
            switch (word3) {
                case kFieldFile:
                    return "Common Field-file Data";
                case kChannel:
                    return "Common Channel Data";
                case kCdp:
                    return "CDP Data";
                case kOffset:
                    return "Common Offset Data";
                case kReceiverStation:
                    return "Common Receiver Data";
                case kShotStation:
                    return "Common Shot Data";
                case kSourceSequence:
                    return "Common SSN Data";
                default:
                    return "Seismic data of certain type";
            }
        default:
            return "";
    }
}

void decode_words(const unsigned char* bytes, int16_t* words, size_t n) {
    for (size_t i = 0; i < n; ++i) words[i] = get_le16(bytes + 2 * i);
}

void encode_words(const int16_t* words, unsigned char* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) put_le16(bytes + 2 * i, words[i]);
}

namespace {
constexpr size_t kChunkWords = 8192;
}

size_t read_words(std::FILE* f, int16_t* words, size_t n) {
    if constexpr (std::endian::native == std::endian::little) {
        // The file's byte order is the host's: read in place.
        size_t got = std::fread(words, 1, 2 * n, f);
        // Half a word at the end of the file is dropped: 5 bytes read count as 2 words.
        return got / 2;
    }
    unsigned char buf[2 * kChunkWords];
    size_t done = 0;
    while (done < n) {
        // On other hosts the words pass through a fixed buffer in pieces: 10000 words go as 8192,
        // then 1808.
        size_t want = n - done < kChunkWords ? n - done : kChunkWords;
        size_t got = std::fread(buf, 1, 2 * want, f);
        size_t whole = got / 2;
        decode_words(buf, words + done, whole);
        done += whole;
        if (got < 2 * want) break;
    }
    return done;
}

size_t write_words(std::FILE* f, const int16_t* words, size_t n) {
    if constexpr (std::endian::native == std::endian::little) {
        return std::fwrite(words, 1, 2 * n, f) / 2;
    }
    unsigned char buf[2 * kChunkWords];
    size_t done = 0;
    while (done < n) {
        size_t want = n - done < kChunkWords ? n - done : kChunkWords;
        encode_words(words + done, buf, want);
        size_t put = std::fwrite(buf, 1, 2 * want, f);
        done += put / 2;
        if (put < 2 * want) break;
    }
    return done;
}

// Reads the next trace from where the stream stands; kEnd means no whole word was left. On
// kTooLong the header is already in h and the stream stands at the first sample, which has not
// been read. Elements of data beyond the trace's own count keep their old values.
TraceRead read_trace(std::FILE* f, Header& h, std::span<int16_t> data) {
    size_t got = read_words(f, h.data(), kHeaderWords);
    if (got == 0) return TraceRead::kEnd;
    if (got < static_cast<size_t>(kHeaderWords)) return TraceRead::kShort;
    int s = word(h, kSampleCount);
    // The sign is tested before the cast, which would turn a negative count into a huge one.
    if (s < 0 || static_cast<size_t>(s) > data.size()) return TraceRead::kTooLong;
    if (read_words(f, data.data(), static_cast<size_t>(s)) < static_cast<size_t>(s))
        return TraceRead::kShort;
    return TraceRead::kOk;
}

// Writes as many samples as data holds without looking at the header's count. The caller must keep
// the two equal, since read_trace goes by the header.
bool write_trace(std::FILE* f, const Header& h, std::span<const int16_t> data) {
    if (write_words(f, h.data(), kHeaderWords) < static_cast<size_t>(kHeaderWords)) return false;
    return write_words(f, data.data(), data.size()) == data.size();
}

bool read_header(std::FILE* f, Header& h) {
    return read_words(f, h.data(), kHeaderWords) == static_cast<size_t>(kHeaderWords);
}

namespace {
std::string trace_size_text(int64_t file_bytes, int samples) {
    return std::to_string(file_bytes) + " bytes; its traces are " +
           std::to_string(trace_bytes(samples)) + " bytes (" + std::to_string(samples) +
           " samples, word# 58 of its first trace)";
}
}  // namespace

// The order of the tests matters: a positive sample count is assured before the division by the
// trace size. With traces of 1000 bytes, a file of 2500 has 2 whole traces and 500 bytes left
// over, from byte 2000.
std::string trace_file_size_error(const std::string& file, int64_t file_bytes, int samples) {
    if (file_bytes < kHeaderBytes)
        return file + " is " + std::to_string(file_bytes) + " bytes, less than one trace header (" +
               std::to_string(kHeaderBytes) + " bytes)";
    if (samples <= 0)
        return file + " is " + std::to_string(file_bytes) +
               " bytes; word# 58 of its first trace is " + std::to_string(samples) +
               ", not a sample count";
    const int64_t size = trace_bytes(samples);
    const int64_t whole = file_bytes / size;
    const int64_t rest = file_bytes % size;
    if (whole == 0)
        return file + " is " + trace_size_text(file_bytes, samples) +
               ": the file ends inside its first trace";
    if (rest != 0)
        return file + " is " + trace_size_text(file_bytes, samples) +
               ": not a whole number of traces, " + std::to_string(whole) + " whole traces then " +
               std::to_string(rest) + (rest == 1 ? " byte from byte " : " bytes from byte ") +
               std::to_string(whole * size);
    return {};
}

// index counts from 0, while the message counts traces from 1. The byte given is right only if
// each trace before this one has the length of the first.
std::string trace_length_error(const std::string& file, int64_t file_bytes, int samples,
                               int64_t index, int found) {
    if (found == samples) return {};
    return file + " is " + trace_size_text(file_bytes, samples) + ": trace " +
           std::to_string(index + 1) + " (at byte " + std::to_string(index * trace_bytes(samples)) +
           ") says " + std::to_string(found) + " samples";
}

// Checks only the first header against the file's size, then puts the stream back where it was, so
// it can be called in the middle of reading.
std::string check_trace_file(std::FILE* f, const std::string& file) {
    struct stat st {};
    if (::fstat(fileno(f), &st) != 0)
        return file + ": cannot find its size (" + std::strerror(errno) + ")";
    const int64_t bytes = static_cast<int64_t>(st.st_size);
    const int64_t here = tell64(f);
    Header h{};
    std::string problem;
    std::clearerr(f);
    if (seek64(f, 0, SEEK_SET) != 0 ||
        read_words(f, h.data(), kHeaderWords) < static_cast<size_t>(kHeaderWords)) {
        if (std::ferror(f))
            problem = file + ": read error at byte 0 (" + std::strerror(errno) + ")";
        else
            problem = trace_file_size_error(file, std::min<int64_t>(bytes, kHeaderBytes - 1), 0);
    } else {
        problem = trace_file_size_error(file, bytes, word(h, kSampleCount));
    }
    std::clearerr(f);
    if (here >= 0) seek64(f, here, SEEK_SET);
    return problem;
}

int seek64(std::FILE* f, int64_t offset, int whence) {
    return fseeko(f, static_cast<off_t>(offset), whence);
}

int64_t tell64(std::FILE* f) {
    return static_cast<int64_t>(ftello(f));
}

// Moves the stream and does not put it back. On a status other than kOk, only the fields set
// before that return hold values from the file.
RecordRange find_record_range(std::FILE* f) {
    RecordRange r;
    if (seek64(f, 0, SEEK_SET) != 0 || read_words(f, r.first.data(), kHeaderWords) < kHeaderWords) {
        r.status = RecordRange::kEmpty;
        return r;
    }
    auto w = record_words(word(r.first, kRecordIndexCode), word(r.first, kRecordKeyWord));
    if (!w) {
        r.status = RecordRange::kInvalidCode;
        return r;
    }
    r.words = *w;
    r.first_record = r.first[static_cast<size_t>(w->record_index)];
    // Distance from the end of the file back to the last trace's record word: its samples plus the
    // header from that word on, two bytes each. With 1000 samples and record_index 3 it is 1994
    // bytes plus the header's length.
    int64_t back =
        2 * (static_cast<int64_t>(word(r.first, kSampleCount)) + kHeaderWords - w->record_index);
    int16_t last = 0;
    if (seek64(f, -back, SEEK_END) != 0 || read_words(f, &last, 1) != 1) {
        r.status = RecordRange::kNoLastRecord;
        return r;
    }
    r.last_record = last;
    r.status = RecordRange::kOk;
    return r;
}

// The name's characters lie in the header as file bytes, so the words are encoded again first to
// bring them into the same order on any host. The stored length, not a closing zero, ends the
// name.
std::optional<std::string> history_name(const Header& h) {
    int n = word(h, kHistoryLength);
    if (n < 1 || n > kMaxHistoryName) return std::nullopt;
    unsigned char bytes[kHeaderBytes];
    encode_words(h.data(), bytes, kHeaderWords);
    return std::string(reinterpret_cast<const char*>(bytes) + kHistoryNameByte,
                       static_cast<size_t>(n));
}

// A name too long is refused before h is touched. A shorter name leaves the tail of the old one in
// the bytes after it, which history_name does not read because it goes by the length. An empty
// name stores length 0, which history_name reports as no name.
bool set_history_name(Header& h, const std::string& name) {
    if (name.size() > static_cast<size_t>(kMaxHistoryName)) return false;
    unsigned char bytes[kHeaderBytes];
    encode_words(h.data(), bytes, kHeaderWords);
    std::memcpy(bytes + kHistoryNameByte, name.data(), name.size());
    decode_words(bytes, h.data(), kHeaderWords);
    word(h, kHistoryLength) = static_cast<int16_t>(name.size());
    return true;
}

}  // namespace seis
