#include "tremo/data/tremofile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <vector>

#include "common/foreign_format.h"
#include "common/parallel.h"
#include "common/trace_format.h"
#include "common/trace_io.h"
#include "tremo/control/print.h"
#include "tremo/control/results.h"
#include "tremo/control/tempname.h"
#include "tremo/data/trace.h"

using seis::word;

namespace {
// Large stream buffers: the whole run is sequential I/O.
constexpr size_t kStreamBuffer = 2 << 20;  // one huge page
// A result's written pages are sent to the disk every this many bytes.
constexpr int64_t kWritebackStep = int64_t{16} << 20;

// Ends the run when the last read of stream failed (as against reaching the
// end of the file): a read error is never taken for the end of the data.
void check_read(std::FILE* stream, const std::string& name) {
    if (!std::ferror(stream)) return;
    const int code = errno;
    fatal(ERROR, "Cannot read file %s at byte %lld: %s", name.c_str(),
          static_cast<long long>(seis::tell64(stream)), std::strerror(code));
}

// A file that was measured to hold a whole trace at byte `at` and now ends
// inside it ("inside") or at or before it ("before") has been cut (or grown)
// under the run.
[[noreturn]] void changed_under_run(std::FILE* stream, const std::string& name, int64_t at,
                                    const char* where) {
    struct stat st {};
    const long long size =
        ::fstat(fileno(stream), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
    fatal(ERROR,
          "Input file %s changed during the run: it ends %s the trace at byte %lld (file size "
          "now %lld bytes)",
          name.c_str(), where, static_cast<long long>(at), size);
}

// A seek, even to where the stream is, makes the stream keep count of its
// position: each trace read then asks for it without a system call.
void know_position(std::FILE* stream) {
    seis::seek64(stream, 0, SEEK_CUR);
}
}  // namespace

std::FILE* open_regular_input(const std::string& name) {
    // Opened without waiting: a FIFO without a writer would block the run.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        const char* kind = S_ISDIR(st.st_mode)    ? "a folder"
                           : S_ISFIFO(st.st_mode) ? "a FIFO"
                           : S_ISSOCK(st.st_mode) ? "a socket"
                                                  : "a device";
        fatal(ERROR, "Input file %s is %s, not a regular file", name.c_str(), kind);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) ::close(fd);
    return f;
}

bool has_end_of_record_mark(const std::string& name, int16_t samples, int16_t record_index,
                            int16_t first, int16_t last) {
    std::FILE* f = open_regular_input(name);
    if (!f) fatal(ERROR, "Cannot open input file %s: %s", name.c_str(), std::strerror(errno));
    const int fd = fileno(f);
    const int64_t length = seis::trace_bytes(samples);
    seis::Header h{};
    bool found = false;
    for (int64_t at = 0;; at += length) {
        int64_t got = 0;
        const seis::TraceIo r =
            seis::pread_words(fd, h.data(), static_cast<size_t>(seis::kHeaderWords), at, got);
        if (r == seis::TraceIo::kError) {
            const int code = errno;
            std::fclose(f);
            fatal(ERROR, "Cannot read file %s at byte %lld: %s", name.c_str(),
                  static_cast<long long>(at + got), std::strerror(code));
        }
        if (r == seis::TraceIo::kEnd) break;
        const int16_t record = h[static_cast<size_t>(record_index)];
        if (record >= first && record <= last && word(h, seis::kEndOfRecord) == 1) {
            found = true;
            break;
        }
    }
    std::fclose(f);
    return found;
}

void TremoFile::buffer_stream() {
    if (!iobuffer) iobuffer = seis::large_array<char>(kStreamBuffer);
    std::setvbuf(stream, iobuffer.get(), _IOFBF, kStreamBuffer);
}

// ---------------------------------------------------------------- TremoFile

TremoFile::TremoFile(const std::string& name) : filename(name) {
    print(DEBUG, "Tremofile(%s) ", filename.c_str());
}

TremoFile::~TremoFile() {
    closefile();
    print(DEBUG, "~Tremofile(%s) ", filename.c_str());
}

void TremoFile::closefile() {
    if (stream && !borrowed_stream) std::fclose(stream);
    stream = nullptr;
    borrowed_stream = false;
}

void TremoFile::rewindfile() {
    if (stream) std::rewind(stream);
}

int TremoFile::seekfile(int64_t offset, int whence) {
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        fatal(CODE_ERROR, "TremoFile::seekfile: Wrong argument");
    return seis::seek64(stream, offset, whence);
}

void TremoFile::setfile(int access) {
    if (access != SET && access != GET)
        fatal(CODE_ERROR, "TremoFile::set_tremofile_position: Wrong accesstype argument");
    if (access == previous_access)
        fatal(CODE_ERROR, "TremoFile::set_tremofile_position: Repeated accesstype argument");
    previous_access = access;
    if (access == GET)
        fileposition = seis::tell64(stream);
    else
        seis::seek64(stream, fileposition, SEEK_SET);
}

// ---------------------------------------------------------------- reading

bool read_trace_into(std::FILE* stream, const std::string& name, Trace& t, int16_t capacity,
                     int expected) {
    // The trace's first byte, for the messages.
    const int64_t at = seis::tell64(stream);
    const seis::TraceRead r = seis::read_trace(
        stream, t.header, std::span<int16_t>(t.data.get(), static_cast<size_t>(capacity)));
    if (r == seis::TraceRead::kEnd) {
        check_read(stream, name);
        return false;
    }
    if (r == seis::TraceRead::kShort && seis::tell64(stream) - at < seis::kHeaderBytes) {
        check_read(stream, name);
        changed_under_run(stream, name, at, "inside");
    }
    // The whole header was read: its sample count is checked before any
    // fault in the samples is reported.
    const int s = t.word(seis::kSampleCount);
    if (expected >= 0 && s != expected) {
        struct stat st {};
        const int64_t size =
            ::fstat(fileno(stream), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
        const std::string message = seis::trace_length_error("Input file " + name, size, expected,
                                                             at / seis::trace_bytes(expected), s);
        fatal(ERROR, "%s", message.c_str());
    }
    if (r == seis::TraceRead::kTooLong)
        fatal(ERROR,
              "Input file %s: a trace of %d samples does not fit the %d samples of its first trace",
              name.c_str(), s, capacity);
    if (r == seis::TraceRead::kShort) {
        check_read(stream, name);
        changed_under_run(stream, name, at, "inside");
    }
    // A shorter trace leaves nothing of the trace before it behind.
    std::fill(t.data.get() + s, t.data.get() + capacity, int16_t{0});
    return true;
}

// ---------------------------------------------------------------- InputFile

InputFile::InputFile(const std::string& name) : InputFile(name, name) {}

InputFile::InputFile(const std::string& name, const std::string& read_path)
    : TremoFile(name), path(read_path) {
    print(DEBUG, "Inputfile(%s) ", filename.c_str());
    openfile();
    const seis::RecordRange range = seis::find_record_range(stream);
    check_read(stream, filename);
    // A SEG-Y, SU or SEG-2 file is named as such, with the command that converts it.
    struct stat st {};
    const bool whole = range.status == seis::RecordRange::kOk && fstat(fileno(stream), &st) == 0 &&
                       word(range.first, seis::kSampleCount) > 0 &&
                       st.st_size % seis::trace_bytes(word(range.first, seis::kSampleCount)) == 0;
    if (!whole || range.first_record > range.last_record) {
        const std::string hint = seis::foreign_format_hint(filename);
        if (!hint.empty()) fatal(ERROR, "%s", hint.c_str());
    }
    switch (range.status) {
        case seis::RecordRange::kEmpty:
            fatal(ERROR, "Input file %s exhausted", filename.c_str());
            break;
        case seis::RecordRange::kInvalidCode:
            fatal(ERROR, "Input file %s has invalid record-index (header word#1 = %d)",
                  filename.c_str(), word(range.first, seis::kRecordIndexCode));
            break;
        case seis::RecordRange::kNoLastRecord:
        case seis::RecordRange::kOk:
            break;
    }
    // A file that is not a whole number of traces of its first trace's
    // length cannot be addressed: refused before any record range is taken.
    const std::string problem = seis::check_trace_file(stream, "Input file " + filename);
    if (!problem.empty()) fatal(ERROR, "%s", problem.c_str());
    if (range.status == seis::RecordRange::kNoLastRecord)
        fatal(ERROR, "Cannot find last record in input file %s", filename.c_str());
    first = range.first;
    record_word = static_cast<int16_t>(range.words.record_index);
    trace_word = static_cast<int16_t>(range.words.trace_index);
    first_rec = range.first_record;
    last_rec = range.last_record;
    file_samples = word(first, seis::kSampleCount);
    measured_size = ::fstat(fileno(stream), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
    if (first_rec > last_rec)
        fatal(ERROR, "Input file %s has First Record# (%d) > Last Record# (%d)", filename.c_str(),
              first_rec, last_rec);
    closefile();
}

InputFile::~InputFile() {
    finish_read_ahead();
    print(DEBUG, "~Inputfile(%s) ", filename.c_str());
}

void InputFile::closefile() {
    finish_read_ahead();
    TremoFile::closefile();
}

void (*InputFile::read_ahead_hook)(int fd) = nullptr;

void InputFile::openfile() {
    plan_reads({});
    closefile();
    stream = open_regular_input(path);
    if (!stream) fatal(ERROR, "Input file %s does not exist", filename.c_str());
    buffer_stream();
    know_position(stream);
    next_position = -1;
}

size_t InputFile::readfile(int16_t* buffer, size_t count) {
    const size_t got = seis::read_words(stream, buffer, count);
    if (got < count) check_read(stream, filename);
    return got;
}

void InputFile::check_samples(int64_t index, int found) const {
    if (found == file_samples) return;
    struct stat st {};
    const int64_t size =
        stream && ::fstat(fileno(stream), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
    const std::string message =
        seis::trace_length_error("Input file " + filename, size, file_samples, index, found);
    fatal(ERROR, "%s", message.c_str());
}

bool InputFile::gettrace(ProcTrace& t) {
    if (next_position >= 0) {
        const int64_t at = next_position;
        next_position = -1;
        last_read = at / seis::trace_bytes(file_samples);
        return gettrace_at(at, t);
    }
    const int64_t at = seis::tell64(stream);
    last_read = at / seis::trace_bytes(file_samples);
    if (read_trace_into(stream, filename, t, t.sample_size, file_samples)) return true;
    // The end of the data comes where the file was measured to end, never
    // earlier.
    if (at < measured_size) changed_under_run(stream, filename, at, "before");
    return false;
}

InputFile::RecordsAfter InputFile::records_after(int64_t from, int16_t word_index, int16_t low,
                                                 int16_t high) const {
    RecordsAfter r;
    std::FILE* f = open_regular_input(path);
    if (!f) return r;
    const int64_t length = seis::trace_bytes(file_samples);
    int16_t previous = 0;
    for (int64_t k = from;; ++k) {
        int16_t record = 0;
        if (seis::seek64(f, k * length + 2 * static_cast<int64_t>(word_index), SEEK_SET) != 0 ||
            seis::read_words(f, &record, 1) != 1)
            break;
        if (k > from && record < previous && r.decrease < 0) {
            r.decrease = k;
            r.before = previous;
            r.after = record;
        }
        if (record >= low && record <= high) ++r.unread;
        previous = record;
    }
    std::fclose(f);
    return r;
}

bool InputFile::gettrace_at(int64_t position, ProcTrace& t) {
    if (plan_next < plan.size() && plan[plan_next] == position) {
        if (take_planned(plan_next++, position, t)) return true;
    }
    // One positioned read for the trace.  The file is read, not mapped: a
    // file cut under the run is then a short read and an error with a
    // message, never a bus error.
    const size_t want = static_cast<size_t>(seis::kHeaderWords) + static_cast<size_t>(file_samples);
    raw.resize(want);
    int64_t got = 0;
    const seis::TraceIo r = seis::pread_words(fileno(stream), raw.data(), want, position, got);
    if (r == seis::TraceIo::kError) {
        const int code = errno;
        fatal(ERROR, "Cannot read file %s at byte %lld: %s", filename.c_str(),
              static_cast<long long>(position + got), std::strerror(code));
    }
    if (r == seis::TraceIo::kEnd) {
        // A trace chosen from the measured file is there unless the file
        // was cut.
        if (got == 0 && position >= measured_size) return false;
        changed_under_run(stream, filename, position, got == 0 ? "before" : "inside");
    }
    fill_trace(raw.data(), position, t);
    return true;
}

void InputFile::fill_trace(const int16_t* words, int64_t position, ProcTrace& t) const {
    std::copy(words, words + seis::kHeaderWords, t.header.begin());
    const int s = t.word(seis::kSampleCount);
    check_samples(position / seis::trace_bytes(file_samples), s);
    if (s > t.sample_size)
        fatal(ERROR,
              "Input file %s: a trace of %d samples does not fit the %d samples of its first trace",
              filename.c_str(), s, t.sample_size);
    std::copy(words + seis::kHeaderWords, words + seis::kHeaderWords + s, t.data.get());
    std::fill(t.data.get() + s, t.data.get() + t.sample_size, int16_t{0});
}

void InputFile::plan_reads(std::vector<int64_t> positions) {
    finish_read_ahead();
    plan = std::move(positions);
    plan_next = 0;
    batch = Batch{};
    next_batch = Batch{};
}

void InputFile::finish_read_ahead() {
    if (reader.joinable()) reader.join();
}

bool InputFile::take_planned(size_t index, int64_t position, ProcTrace& t) {
    if (!batch.holds(index)) {
        const int64_t length = seis::trace_bytes(file_samples);
        finish_read_ahead();
        if (next_batch.holds(index))
            std::swap(batch, next_batch);
        else
            read_batch(fileno(stream), plan, length, index, batch);
        next_batch.valid = false;
        // The batch after this one is read while this one is taken from:
        // the same reads, only earlier (not when the run is told to keep to
        // one thread).
        const size_t after = batch.first + batch.at.size();
        if (after < plan.size() && seis::thread_count() > 1)
            reader = std::thread([this, fd = fileno(stream), length, after] {
                if (read_ahead_hook) read_ahead_hook(fd);
                read_batch(fd, plan, length, after, next_batch);
            });
    }
    const int64_t at = batch.at[index - batch.first];
    if (at < 0) return false;
    fill_trace(batch.words.get() + at, position, t);
    return true;
}

namespace {
// A batch holds about this many bytes of the traces asked for, and reads at
// most as many again of traces between them: reading past a short gap costs
// less than one more system call.
constexpr int64_t kBatchBytes = int64_t{8} << 20;
constexpr int64_t kBridgedGap = int64_t{32} << 10;
}  // namespace

void InputFile::read_batch(int fd, const std::vector<int64_t>& plan, int64_t length, size_t from,
                           Batch& b) {
    const size_t count = std::min(plan.size() - from,
                                  static_cast<size_t>(std::max<int64_t>(1, kBatchBytes / length)));
    b.valid = true;
    b.first = from;
    b.at.assign(count, -1);
    // The batch's traces in file order, each position once.
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t x, size_t y) { return plan[from + x] < plan[from + y]; });
    // Runs of traces no more than a short gap apart, read one run at a time;
    // the gaps of a batch together at most its own bytes.
    struct Run {
        int64_t start, stop;  // bytes of the file
        size_t begin, end;    // of order
    };
    std::vector<Run> runs;
    int64_t gaps = 0;
    const int64_t gap_budget = static_cast<int64_t>(count) * length;
    for (size_t k = 0; k < count; ++k) {
        const int64_t p = plan[from + order[k]];
        if (p < 0 || p % length != 0) continue;  // read alone, as chosen
        if (!runs.empty() && p < runs.back().stop) {
            runs.back().end = k + 1;  // the same trace again
            continue;
        }
        const int64_t gap = runs.empty() ? -1 : p - runs.back().stop;
        if (gap >= 0 && gap <= kBridgedGap && gaps + gap <= gap_budget) {
            gaps += gap;
            runs.back().stop = p + length;
            runs.back().end = k + 1;
        } else {
            runs.push_back({p, p + length, k, k + 1});
        }
    }
    int64_t total = 0;
    for (const Run& r : runs) total += r.stop - r.start;
    if (static_cast<size_t>(total / 2) > b.room) {
        b.words = seis::large_array<int16_t>(static_cast<size_t>(total / 2));
        b.room = static_cast<size_t>(total / 2);
    }
    int64_t at = 0;  // words into b.words
    for (const Run& r : runs) {
        int64_t got = 0;
        const seis::TraceIo io = seis::pread_words(
            fd, b.words.get() + at, static_cast<size_t>((r.stop - r.start) / 2), r.start, got);
        // A failed or short read leaves the traces it did not bring whole to
        // be read alone, with the messages of a single read.
        const int64_t whole = io == seis::TraceIo::kOk ? r.stop : r.start + got;
        for (size_t k = r.begin; k < r.end; ++k) {
            const int64_t p = plan[from + order[k]];
            if (p % length != 0 || p < r.start || p + length > whole) continue;
            b.at[order[k]] = at + (p - r.start) / 2;
        }
        if (io == seis::TraceIo::kError) break;
        at += (r.stop - r.start) / 2;
    }
}

int InputFile::resetfile(int16_t record) {
    if (first_rec >= record) return 0;
    // The record word of each trace is read in turn: from the word just read
    // to the same word of the next trace is one trace less that word, and
    // back from after it to the trace's start is the words up to it.
    const int64_t word_bytes = 2;
    seekfile(word_bytes * record_word, SEEK_SET);
    int count = 0;
    // The file's own trace length: the run's sample count may have been
    // changed by resampling since the file was measured.
    const int64_t step = seis::trace_bytes(file_samples) - word_bytes;
    const int64_t back = word_bytes * (static_cast<int64_t>(record_word) + 1);
    for (;;) {
        int16_t r = 0;
        if (readfile(&r, 1) != 1)
            fatal(ERROR, "Starting record# %d is not input seismic data", record);
        if (r == record) {
            seekfile(-back, SEEK_CUR);
            return count;
        }
        if (record < r) {
            print(WARNING, "%s%d%s\n%s%d\n", "Record# ", record,
                  " is missing in input seismic data set", "Processing will begin at record# ", r);
            seekfile(-back, SEEK_CUR);
            return count;
        }
        seekfile(step, SEEK_CUR);
        ++count;
    }
}

// ---------------------------------------------------------------- OutputFile

OutputFile::OutputFile(const std::string& name, bool last, bool is_result)
    : TremoFile(name), lastoutf(last), result(is_result) {
    print(DEBUG, "Outputfile(%s, %s", filename.c_str(), lastoutf ? "TRUE) " : "FALSE) ");
}

OutputFile::~OutputFile() {
    print(DEBUG, "~Outputfile(%s) ", filename.c_str());
}

void OutputFile::close_output() {
    if (!stream) return;
    const bool failed = std::ferror(stream) != 0;
    int flushed = std::fflush(stream);
    // A result stays open until the run puts it in place.
    int closed = borrowed_stream ? 0 : std::fclose(stream);
    stream = nullptr;
    borrowed_stream = false;
    if (failed || flushed != 0 || closed != 0)
        fatal(ERROR, "While output to file %s\nRan out of disk space", filename.c_str());
}

void OutputFile::openfile() {
    closefile();
    if (result) {
        stream = open_result(filename, ResultKind::kTraces, "output file").stream();
        borrowed_stream = true;
    } else {
        stream = open_reserved(filename, false);
    }
    if (!stream) fatal(ERROR, "Cannot open output file %s", filename.c_str());
    if (!borrowed_stream) buffer_stream();
    traces_written = 0;
    bytes_since_writeback = 0;
}

size_t OutputFile::writefile(const int16_t* buffer, size_t count) {
    return seis::write_words(stream, buffer, count);
}

void OutputFile::writetrace(ProcTrace& t, int16_t proc_samp, int16_t record_index) {
    t.word(seis::kSampleCount) = proc_samp;
    int16_t record = t.record_number(record_index);
    if (!seis::write_trace(stream, t.header,
                           std::span<const int16_t>(t.data.get(), static_cast<size_t>(proc_samp))))
        fatal(ERROR, "While output to file %s\nRan out of disk space @Record# %d Trace# %d",
              filename.c_str(), record, t.word(seis::kTraceNumber));
    ++traces_written;
    start_writeback(seis::trace_bytes(proc_samp));
    if (lastoutf && record != recordnumber) {
        recordnumber = record;
        print(ALL, "%-4d", record);
    }
}

void OutputFile::start_writeback(int64_t bytes) {
    if (!result) return;
    bytes_since_writeback += bytes;
    if (bytes_since_writeback < kWritebackStep) return;
    bytes_since_writeback = 0;
    // Only starts the transfer of the pages the stream has handed over; a
    // failure of the disk is found by the sync at the end, as without it.
    seis::start_writeback(fileno(stream), 0, 0);
}

void OutputFile::mark_previous_end_of_record(int16_t proc_samp) {
    if (traces_written == 0) return;
    const int16_t one = 1;
    // From the end of the file back to word# 88 of its last trace.
    const int64_t back = seis::trace_bytes(proc_samp) - 2 * seis::idx(seis::kEndOfRecord);
    if (seekfile(-back, SEEK_END) != 0 || writefile(&one, 1) != 1 || seekfile(0, SEEK_END) != 0)
        fatal(ERROR, "While output to file %s\nCannot mark the end of record", filename.c_str());
}

// ---------------------------------------------------------------- OutInpFile

OutInpFile::OutInpFile(const std::string& name, bool last) : OutputFile(name, last) {
    print(DEBUG, "OutInpfile(%s) ", filename.c_str());
}

OutInpFile::~OutInpFile() {
    print(DEBUG, "~OutInpfile(%s) ", filename.c_str());
}

void OutInpFile::openfile() {
    closefile();
    stream = open_reserved(filename, true);
    if (!stream) fatal(ERROR, "Cannot open output-input file %s", filename.c_str());
    buffer_stream();
    know_position(stream);
    traces_written = 0;
}

size_t OutInpFile::readfile(int16_t* buffer, size_t count) {
    const size_t got = seis::read_words(stream, buffer, count);
    if (got < count) check_read(stream, filename);
    return got;
}

bool OutInpFile::gettrace(ProcTrace& t) {
    return read_trace_into(stream, filename, t, t.sample_size, -1);
}

bool OutInpFile::gettrace(Trace& t) {
    return read_trace_into(stream, filename, t, t.capacity, -1);
}
