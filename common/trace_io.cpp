/*
 * Moves 16-bit trace words between memory and a descriptor at byte offsets worked out from a trace
 * index. The innermost loops finish partial transfers, the word functions around them convert byte
 * order where the host needs it, and the TraceFile methods turn trace k into byte k *
 * trace_size(). Those offsets rest on the measurements stored by check_size() or open_as(), so one
 * of them must succeed before traces are read or written. Reads are bounded by the trace count
 * measured then; writes are not and may extend the file. copy_whole_file() stands apart and works
 * at the descriptors' own positions.
 */
#include "common/trace_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace seis {

namespace {

// On a little-endian host the words in memory already have the file's byte layout and are
// transferred in place; any other host goes through a byte buffer.
constexpr bool kHostIsLittle = std::endian::native == std::endian::little;

// Reads up to n bytes at offset, finishing short reads: the bytes read (fewer
// only at the end of the file), or -1 on an error.  done, when given, is the
// bytes read before the end or the error.
int64_t pread_some(int fd, void* buffer, size_t n, int64_t offset, int64_t* done = nullptr) {
    auto* p = static_cast<unsigned char*>(buffer);
    size_t got = 0;
    int64_t result = 0;
    for (;;) {
        if (got >= n) {
            result = static_cast<int64_t>(got);
            break;
        }
        const ssize_t r =
            ::pread(fd, p + got, n - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
        // A signal that interrupts the call before it moves a byte is no failure, so the same
        // range is asked for again.
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            result = -1;
            break;
        }
        if (r == 0) {
            result = static_cast<int64_t>(got);
            break;
        }
        got += static_cast<size_t>(r);
    }
    // Set on the error path too, where the result is -1 and the count would otherwise be lost.
    if (done) *done = static_cast<int64_t>(got);
    return result;
}

// After false, some leading bytes may already be in the file.
bool pwrite_all(int fd, const void* buffer, size_t n, int64_t offset) {
    const auto* p = static_cast<const unsigned char*>(buffer);
    size_t put = 0;
    while (put < n) {
        const ssize_t w =
            ::pwrite(fd, p + put, n - put, static_cast<off_t>(offset) + static_cast<off_t>(put));
        if (w < 0 && errno == EINTR) continue;
        // A return of 0 counts as failure too, since retrying a write that makes no progress could
        // loop for ever.
        if (w <= 0) return false;
        put += static_cast<size_t>(w);
    }
    return true;
}

// Words read at offset: the whole words read, or -1 on an error.
int64_t pread_words_some(int fd, int16_t* words, size_t n, int64_t offset) {
    if constexpr (kHostIsLittle) {
        const int64_t got = pread_some(fd, words, 2 * n, offset);
        // Halving drops an odd last byte: 7 bytes read count as 3 words.
        return got < 0 ? -1 : got / 2;
    } else {
        std::vector<unsigned char> bytes(2 * n);
        const int64_t got = pread_some(fd, bytes.data(), bytes.size(), offset);
        if (got < 0) return -1;
        decode_words(bytes.data(), words, static_cast<size_t>(got / 2));
        return got / 2;
    }
}

// Writes at the descriptor's own position, which each call advances, so unlike pwrite_all() it
// also serves pipes.
bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

TraceIo pread_words(int fd, int16_t* words, size_t n, int64_t offset) {
    const int64_t got = pread_words_some(fd, words, n, offset);
    if (got < 0) return TraceIo::kError;
    return static_cast<size_t>(got) == n ? TraceIo::kOk : TraceIo::kEnd;
}

TraceIo pread_words(int fd, int16_t* words, size_t n, int64_t offset, int64_t& bytes_done) {
    int64_t got = 0;
    if constexpr (kHostIsLittle) {
        got = pread_some(fd, words, 2 * n, offset, &bytes_done);
    } else {
        std::vector<unsigned char> bytes(2 * n);
        got = pread_some(fd, bytes.data(), bytes.size(), offset, &bytes_done);
        // Decoded before the error test, so that the whole words read ahead of a fault reach the
        // caller as they do on a little-endian host.
        decode_words(bytes.data(), words, static_cast<size_t>(bytes_done / 2));
    }
    if (got < 0) return TraceIo::kError;
    // Here got counts bytes, not words.
    return static_cast<size_t>(got) == 2 * n ? TraceIo::kOk : TraceIo::kEnd;
}

bool pwrite_words(int fd, const int16_t* words, size_t n, int64_t offset) {
    if constexpr (kHostIsLittle) {
        return pwrite_all(fd, words, 2 * n, offset);
    } else {
        std::vector<unsigned char> bytes(2 * n);
        encode_words(words, bytes.data(), n);
        return pwrite_all(fd, bytes.data(), bytes.size(), offset);
    }
}

TraceFile::~TraceFile() {
    close();
}

// Closes the descriptor only if open() or open_as() obtained it; one given to attach() is merely
// forgotten. Zeroing the trace count makes later trace reads stop at their range check, before
// they use the descriptor.
void TraceFile::close() {
    if (fd_ >= 0 && own_) ::close(fd_);
    fd_ = -1;
    own_ = false;
    samples_ = 0;
    words_ = 0;
    traces_ = 0;
    bytes_ = 0;
}

namespace {

// Opens a plain file without waiting: a named pipe without a writer or a
// device gives -1 at once (errno ENODEV for what is not a plain file).
int open_plain(const std::string& path, TraceFile::Mode mode) {
    // O_NONBLOCK keeps the call from waiting for the other end of a named pipe; it is cleared
    // below once fstat has shown a regular file.
    const int flags = (mode == TraceFile::Mode::kRead ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_CLOEXEC;
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        // Set after the close, which could change errno; TraceFile::open() picks its message by
        // this value.
        errno = ENODEV;
        return -1;
    }
    return fd;
}

}  // namespace

std::string TraceFile::open(const std::string& path, Mode mode, const std::string& shown) {
    close();
    const int fd = open_plain(path, mode);
    if (fd < 0)
        return errno == ENODEV ? shown + " is not a plain file"
                               : shown + " cannot be opened (" + std::strerror(errno) + ")";
    // check_size() works on fd_, so the descriptor is stored first; from here close() releases it
    // if the file is refused.
    fd_ = fd;
    own_ = true;
    std::string problem = check_size(shown);
    if (!problem.empty()) close();
    return problem;
}

bool TraceFile::open_as(const std::string& path, Mode mode, int samples) {
    close();
    if (samples < 0) return false;
    const int fd = open_plain(path, mode);
    struct stat st {};
    if (fd < 0) return false;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    own_ = true;
    samples_ = samples;
    words_ = static_cast<size_t>(kHeaderWords + samples);
    bytes_ = static_cast<int64_t>(st.st_size);
    // The division drops an incomplete last trace: at 1000 samples a trace takes 2240 bytes, so a
    // file of 5000 bytes counts as 2 traces.
    traces_ = bytes_ / trace_bytes(samples);
    return true;
}

// The descriptor must not be one this object already owns, because close() would close it before
// it is measured.
std::string TraceFile::attach(int fd, const std::string& shown) {
    close();
    fd_ = fd;
    own_ = false;
    std::string problem = check_size(shown);
    if (!problem.empty()) close();
    return problem;
}

std::string TraceFile::check_size(const std::string& shown) {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return shown + ": cannot find its size (" + std::strerror(errno) + ")";
    const int64_t bytes = static_cast<int64_t>(st.st_size);
    // Too short to hold a whole header, so no sample count is read and 0 is passed instead.
    if (bytes < kHeaderBytes) return trace_file_size_error(shown, bytes, 0);
    Header first{};
    switch (pread_words(fd_, first.data(), first.size(), 0)) {
        case TraceIo::kOk:
            break;
        case TraceIo::kError:
            return shown + ": read error at byte 0 (" + std::strerror(errno) + ")";
        case TraceIo::kEnd:
            // The file shrank between fstat and the read. The size passed, 239 bytes, is one short
            // of a header, so it cannot pass as a whole trace.
            return trace_file_size_error(shown, kHeaderBytes - 1, 0);
    }
    const int samples = word(first, kSampleCount);
    if (std::string problem = trace_file_size_error(shown, bytes, samples); !problem.empty())
        return problem;
    // Assigned only after the last check, which is what leaves an earlier measurement intact when
    // the file is refused.
    samples_ = samples;
    words_ = static_cast<size_t>(kHeaderWords + samples);
    bytes_ = bytes;
    traces_ = bytes / trace_bytes(samples);
    return {};
}

TraceIo TraceFile::read_header(int64_t k, Header& h) const {
    // traces_ dates from the last measurement: traces added to the file since then give kEnd until
    // check_size() runs again.
    if (k < 0 || k >= traces_) return TraceIo::kEnd;
    return pread_words(fd_, h.data(), h.size(), k * trace_size());
}

TraceIo TraceFile::read_word(int64_t k, int n, int16_t& value) const {
    if (k < 0 || k >= traces_ || n < 1 || n > kHeaderWords) return TraceIo::kEnd;
    // With 1000 samples, word# 58 of trace 3 is at byte 3 * 2240 + 114 = 6834.
    return pread_words(fd_, &value, 1, k * trace_size() + 2 * idx(n));
}

// A samples array that is too small also gives kEnd. On a little-endian host h and samples change
// only when the whole trace has arrived; elsewhere the header may be filled although the samples
// fail.
TraceIo TraceFile::read_trace(int64_t k, Header& h, std::span<int16_t> samples) const {
    if (k < 0 || k >= traces_ || samples.size() < static_cast<size_t>(samples_))
        return TraceIo::kEnd;
    if constexpr (kHostIsLittle) {
        // One transfer for header and samples.
        std::vector<int16_t> words(words_);
        const TraceIo r = pread_words(fd_, words.data(), words.size(), k * trace_size());
        if (r != TraceIo::kOk) return r;
        std::memcpy(h.data(), words.data(), kHeaderBytes);
        std::memcpy(samples.data(), words.data() + kHeaderWords, 2 * static_cast<size_t>(samples_));
        return TraceIo::kOk;
    }
    const TraceIo r = pread_words(fd_, h.data(), h.size(), k * trace_size());
    if (r != TraceIo::kOk) return r;
    return pread_words(fd_, samples.data(), static_cast<size_t>(samples_),
                       k * trace_size() + kHeaderBytes);
}

int64_t TraceFile::read_traces(int64_t k, std::span<int16_t> words) const {
    if (k < 0 || k >= traces_ || words_ == 0) return 0;
    // Only whole traces are asked for: 5000 words hold 4 traces of 1120 words, and the last 520
    // words stay untouched.
    int64_t n = static_cast<int64_t>(words.size() / words_);
    if (n > traces_ - k) n = traces_ - k;
    const int64_t got =
        pread_words_some(fd_, words.data(), static_cast<size_t>(n) * words_, k * trace_size());
    // If the file has shrunk since it was measured, a trace cut by the new end is not counted,
    // though its first words may be in the array.
    return got < 0 ? -1 : got / static_cast<int64_t>(words_);
}

TraceIo TraceFile::read_samples(int64_t k, std::span<int16_t> samples) const {
    if (k < 0 || k >= traces_ || samples.size() < static_cast<size_t>(samples_))
        return TraceIo::kEnd;
    return pread_words(fd_, samples.data(), static_cast<size_t>(samples_),
                       k * trace_size() + kHeaderBytes);
}

// k may be at or past traces(), which extends the file but leaves the stored count as it was. The
// length written follows samples(), and word# 58 of h is not compared with it, so the caller must
// keep the two equal.
bool TraceFile::write_trace(int64_t k, const Header& h, std::span<const int16_t> samples) const {
    if (k < 0 || samples.size() < static_cast<size_t>(samples_)) return false;
    std::vector<int16_t> words(words_);
    std::memcpy(words.data(), h.data(), kHeaderBytes);
    std::memcpy(words.data() + kHeaderWords, samples.data(), 2 * static_cast<size_t>(samples_));
    return pwrite_words(fd_, words.data(), words.size(), k * trace_size());
}

// The length must be a multiple of trace_words(), or the batch would end inside a trace; an empty
// span writes nothing and returns true.
bool TraceFile::write_traces(int64_t k, std::span<const int16_t> words) const {
    if (k < 0 || words_ == 0 || words.size() % words_ != 0) return false;
    return pwrite_words(fd_, words.data(), words.size(), k * trace_size());
}

bool TraceFile::write_samples(int64_t k, std::span<const int16_t> samples) const {
    if (k < 0 || samples.size() < static_cast<size_t>(samples_)) return false;
    return pwrite_words(fd_, samples.data(), static_cast<size_t>(samples_),
                        k * trace_size() + kHeaderBytes);
}

std::string copy_whole_file(int in, int out) {
    // The kernel copies the bytes the source holds now without bringing
    // them up; the plain copy then takes whatever is left: nothing, or the
    // rest after a failure, so that the failing side is named.
    struct stat st {};
    // lseek fails on a pipe, which leaves the count at 0 and hands the whole copy to the read
    // loop.
    const off_t here = ::lseek(in, 0, SEEK_CUR);
    int64_t left = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode) && here >= 0
                       ? static_cast<int64_t>(st.st_size) - here
                       : 0;
    while (left > 0) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(left, int64_t{1} << 30));
        // The null offsets make the call use and advance both file positions, so the read loop
        // carries on exactly where this one stops.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, want, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        left -= n;
    }
    // Not cleared first: read() fills what is used.
    constexpr size_t kBuffer = size_t{1} << 20;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBuffer);
    for (;;) {
        const ssize_t n = ::read(in, buffer.get(), kBuffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::string("the input cannot be read: ") + std::strerror(errno);
        if (n == 0) return {};
        if (!write_all(out, buffer.get(), static_cast<size_t>(n)))
            return std::string("the copy cannot be written: ") + std::strerror(errno);
    }
}

// The result is dropped because the call is only a hint; without the macro the function does
// nothing.
void start_writeback(int fd, int64_t offset, int64_t n) {
#ifdef SYNC_FILE_RANGE_WRITE
    (void)::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(n),
                            SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
    (void)offset;
    (void)n;
#endif
}

}  // namespace seis
