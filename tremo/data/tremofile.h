// Trace files as tremo opens them: an input measured for its record range, an
// output, and an output read back.  Positions are 64-bit, so files beyond
// 2 GB work.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/large_buffer.h"
#include "common/trace_format.h"
#include "tremo/control/card.h"

class ProcTrace;
class Trace;

class TremoFile {
  public:
    explicit TremoFile(const std::string& name);
    virtual ~TremoFile();
    TremoFile(const TremoFile&) = delete;
    TremoFile& operator=(const TremoFile&) = delete;

    virtual void openfile() {}
    // Closes the stream (a borrowed one is left open).  An input waits first
    // for its read-ahead: no read outlives the descriptor it reads.
    virtual void closefile();
    void rewindfile();
    int seekfile(int64_t offset, int whence);
    void setfile(int access);
    const std::string& name() const { return filename; }

  protected:
    // Gives the open stream a large buffer of its own.
    void buffer_stream();

    int64_t fileposition = 0;
    int previous_access = SET;
    std::FILE* stream = nullptr;
    bool borrowed_stream = false;  // owned by a result of the run: never closed here
    std::string filename;
    seis::LargeArray<char> iobuffer;  // outlives the stream: closed in closefile()
};

class InputFile : public TremoFile {
  public:
    explicit InputFile(const std::string& name);
    // name for messages, path to read (a result of this run under its temporary name).
    InputFile(const std::string& name, const std::string& path);
    ~InputFile() override;
    void openfile() override;
    void closefile() override;
    // Samples of the file's traces (word# 58 of its first trace): fewer than
    // the run's for a file an earlier phase wrote with a shorter record.
    int16_t samples_per_trace() const { return file_samples; }
    // What the file was measured to hold when it was opened: its first
    // header, its record range and the 0-based indexes of its record and
    // trace words.
    const seis::Header& first_header() const { return first; }
    int16_t first_record() const { return first_rec; }
    int16_t last_record() const { return last_rec; }
    int16_t record_index() const { return record_word; }
    int16_t trace_index() const { return trace_word; }
    // Reads up to count words; a read error is an error, a short count the end.
    size_t readfile(int16_t* buffer, size_t count);
    // Reads the next trace (or the trace chosen by read_next_at) into t.
    bool gettrace(ProcTrace& t);
    int resetfile(int16_t record);
    // Trace `index` (0 for the first) says `found` samples: anything but the
    // first trace's word# 58 is an error stating the file and trace sizes.
    void check_samples(int64_t index, int found) const;
    // The sort operations choose the trace to read next: the next
    // gettrace() reads the trace that starts at this byte, and leaves the
    // stream where it is.
    void read_next_at(int64_t position) { next_position = position; }
    // The chosen position, withdrawn (-1: none), so that sequential reads
    // in between can run and the choice be restored afterwards.
    int64_t take_next_position() {
        const int64_t p = next_position;
        next_position = -1;
        return p;
    }
    // The byte positions of the traces a sort will choose, in its order.
    // The traces chosen in that order are then read a batch at a time, the
    // near ones of a batch in one read; a choice off the plan is read alone.
    // What is read and every message are the same either way.
    void plan_reads(std::vector<int64_t> positions);
    // The 0-based index of the trace read last.
    int64_t last_index() const { return last_read; }
    // The traces from trace `from` (0-based) to the end whose record word
    // (0-based word_index) lies in low..high, and the first place after
    // `from` where record numbers decrease.  Read through a stream of its
    // own: the input's position and plans are left alone.
    struct RecordsAfter {
        int64_t unread = 0;
        int64_t decrease = -1;  // index of the trace whose record is lower
        int16_t before = 0, after = 0;
    };
    RecordsAfter records_after(int64_t from, int16_t word_index, int16_t low, int16_t high) const;
    // Whether the records left unread have been reported (once per file).
    bool unread_reported = false;

  private:
    bool gettrace_at(int64_t position, ProcTrace& t);
    // The planned trace `index` out of the batch, false when it is not there
    // (the batch read failed or ended before it).
    bool take_planned(size_t index, int64_t position, ProcTrace& t);
    // Waits for the batch being read ahead, if any.
    void finish_read_ahead();
    void fill_trace(const int16_t* words, int64_t position, ProcTrace& t) const;
    std::string path;           // what is opened; filename is what messages say
    int16_t file_samples = 0;   // word# 58 of the file's first trace
    int64_t measured_size = 0;  // bytes when the file was measured: shorter later is a cut
    seis::Header first{};
    int16_t first_rec = 0, last_rec = 0;
    int16_t record_word = 0, trace_word = 0;
    int64_t next_position = -1;
    int64_t last_read = -1;
    std::vector<int16_t> raw;  // one trace of a positioned read
    // The sort's plan, the batch taken from and the batch after it, read
    // ahead by `reader` while this one is taken from.
    std::vector<int64_t> plan;
    size_t plan_next = 0;
    struct Batch {
        bool valid = false;
        size_t first = 0;         // plan[first ...] are held
        std::vector<int64_t> at;  // the word of plan[first + i] in words, -1: not read
        // The traces read, not cleared before a read fills them; room for
        // `room` words, kept from batch to batch.
        seis::LargeArray<int16_t> words;
        size_t room = 0;
        bool holds(size_t index) const {
            return valid && index >= first && index - first < at.size();
        }
    };
    // Reads plan[first ...] of the file on fd into b.
    static void read_batch(int fd, const std::vector<int64_t>& plan, int64_t length, size_t first,
                           Batch& b);
    Batch batch, next_batch;
    std::thread reader;

  public:
    // Test hook: called on the read-ahead thread, with the descriptor it
    // reads, before the batch is read.
    static void (*read_ahead_hook)(int fd);
};

class OutputFile : public TremoFile {
  public:
    // A result (an *OUTF file) is written under a temporary name and put in
    // place at the end of the run; otherwise name is a scratch file reserved
    // by this run (see tempname.h).
    OutputFile(const std::string& name, bool lastoutf, bool result = false);
    ~OutputFile() override;
    void openfile() override;
    // Writes t with proc_samp samples; record_index names the run's record
    // word (for messages and the records shown).
    void writetrace(ProcTrace& t, int16_t proc_samp, int16_t record_index);
    size_t writefile(const int16_t* buffer, size_t count);
    // Sets word# 88 of the trace written last (of proc_samp samples) to 1
    // (the dead trace after it is dropped).
    void mark_previous_end_of_record(int16_t proc_samp);
    // Flushes and closes; a write that fails at the end is an error.
    void close_output();
    int64_t traces() const { return traces_written; }

  protected:
    int16_t recordnumber = -32768;
    bool lastoutf;
    bool result;
    int64_t traces_written = 0;

  private:
    // A result is synced to the disk before it is put in place: its pages
    // are sent to the disk while the run goes on, so that the sync at the
    // end waits only for the last of them.
    void start_writeback(int64_t bytes);
    int64_t bytes_since_writeback = 0;
};

class OutInpFile : public OutputFile {
  public:
    OutInpFile(const std::string& name, bool lastoutf);
    ~OutInpFile() override;
    void openfile() override;
    size_t readfile(int16_t* buffer, size_t count);
    bool gettrace(ProcTrace& t);
    bool gettrace(Trace& t);
};

// Reads one trace of stream into t (array of capacity samples); name is for
// messages.  True when complete, false at the end of the file.  A read
// error, a trace longer than the array, a trace whose word# 58 is not
// `expected` (unless it is -1) and a file ending inside a trace are errors.
bool read_trace_into(std::FILE* stream, const std::string& name, Trace& t, int16_t capacity,
                     int expected);

// True when a trace of the trace file `name` (traces of `samples` samples)
// whose record word (0-based `record_index`) lies in [first, last] carries
// the end-of-record mark (word# 88 = 1).  A read error is an error.
bool has_end_of_record_mark(const std::string& name, int16_t samples, int16_t record_index,
                            int16_t first, int16_t last);

// Opens an input file for reading, without waiting on a FIFO; a name that is
// not a regular file is an error.  nullptr when it cannot be opened.
std::FILE* open_regular_input(const std::string& name);
