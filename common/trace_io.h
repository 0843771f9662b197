// Positioned reads and writes of whole traces.
//
// A TraceFile is a trace file open on a descriptor.  Its sample count and
// trace count come from word# 58 of its first trace and the file's size when
// it is opened, with the size checks of trace_file_size_error(); every read
// and write then names a trace by its 0-based index and is one pread or
// pwrite, so there is no file position to keep and several traces (a batch,
// held one after the other as 120 header words and the samples) go in one
// call.  Short reads and writes are finished or reported, never ignored.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/trace_format.h"

namespace seis {

enum class TraceIo {
    kOk,     // the whole trace (or batch) was transferred
    kEnd,    // the trace is not in the file (past its end, or the file ends inside it)
    kError,  // the system refused the transfer; errno says why
};

class TraceFile {
  public:
    enum class Mode { kRead, kReadWrite };

    TraceFile() = default;
    ~TraceFile();
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // Opens the plain file at `path` (a pipe or device is refused at once,
    // without waiting for it) and measures it.  Empty when it is a trace
    // file; otherwise the file is closed and the message says why, beginning
    // with `shown`: cannot be opened, or trace_file_size_error()'s message.
    std::string open(const std::string& path, Mode mode, const std::string& shown);
    // Opens the plain file at `path` as traces of `samples` samples (a
    // length the caller knows, e.g. that of the file chosen first), with no
    // check of its size: traces() is the whole traces it holds at that
    // length.  False when it cannot be opened or is not a plain file.
    bool open_as(const std::string& path, Mode mode, int samples);
    // The same as open() on a descriptor the caller keeps open and closes.
    std::string attach(int fd, const std::string& shown);
    void close();
    // Measures the open file again as open() does: its trace length from
    // word# 58 of its first trace, its size and trace count.  Empty when it
    // is whole traces, else the message (the file stays open, measured as
    // before).
    std::string check_size(const std::string& shown);

    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    int samples() const { return samples_; }       // word# 58 of the first trace
    int64_t traces() const { return traces_; }     // whole traces at open
    int64_t file_bytes() const { return bytes_; }  // size at open
    size_t trace_words() const { return words_; }  // 120 + samples()
    int64_t trace_size() const { return trace_bytes(samples_); }

    // Trace k's header.
    TraceIo read_header(int64_t k, Header& h) const;
    // One header word (word# n) of trace k.
    TraceIo read_word(int64_t k, int n, int16_t& value) const;
    // Trace k: its header into h, its samples into the first samples() of
    // `samples` (which must hold that many).
    TraceIo read_trace(int64_t k, Header& h, std::span<int16_t> samples) const;
    // Traces k, k+1, ... into `words`, trace_words() a trace, as many as it
    // holds whole, up to the end of the file.  The count read (0 at the end)
    // or -1 on an error.
    int64_t read_traces(int64_t k, std::span<int16_t> words) const;
    // The samples alone of trace k (the first samples() of `samples`).
    TraceIo read_samples(int64_t k, std::span<int16_t> samples) const;

    // Writes trace k: h and the first samples() of `samples`.
    bool write_trace(int64_t k, const Header& h, std::span<const int16_t> samples) const;
    // Writes whole traces from `words` (trace_words() each) from trace k on.
    bool write_traces(int64_t k, std::span<const int16_t> words) const;
    // Writes the samples alone of trace k.
    bool write_samples(int64_t k, std::span<const int16_t> samples) const;

  private:
    int fd_ = -1;
    bool own_ = false;
    int samples_ = 0;
    size_t words_ = 0;
    int64_t traces_ = 0;
    int64_t bytes_ = 0;
};

// Reads `n` words at byte `offset` of fd, finishing short reads: kOk, kEnd
// when the file ends first, kError.
TraceIo pread_words(int fd, int16_t* words, size_t n, int64_t offset);
// The same, also giving the bytes read before the end or the error, so that a
// fault can be reported at its byte.
TraceIo pread_words(int fd, int16_t* words, size_t n, int64_t offset, int64_t& bytes_done);
// Writes `n` words at byte `offset`, finishing short writes; false on an error.
bool pwrite_words(int fd, const int16_t* words, size_t n, int64_t offset);

// Copies the whole of `in` from its position to `out` at its position:
// copy_file_range for the bytes a plain source holds, read and write for
// anything else (a pipe, another file system, a kernel without it, what is
// left after a failure, what the source gained meanwhile), so a fault is
// reported by the side it happened on.  Empty when
// done, else "the input cannot be read: ..." or "the copy cannot be
// written: ...".
std::string copy_whole_file(int in, int out);

// Starts writing the n bytes at offset of fd to the disk without waiting (n
// = 0: up to the end of the file).  A hint only: the final sync still decides
// whether the result is kept, and reports any failure.
void start_writeback(int fd, int64_t offset, int64_t n);

}  // namespace seis
