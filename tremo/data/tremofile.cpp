#include "tremo/data/tremofile.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/foreign_format.h"
#include "common/trace_format.h"
#include "tremo/control/print.h"
#include "tremo/data/params.h"
#include "tremo/data/trace.h"

using seis::word;

namespace {
// Large stream buffers: the whole run is sequential I/O.
constexpr size_t kStreamBuffer = 1 << 20;
}  // namespace

void TremoFile::buffer_stream() {
    if (!iobuffer) iobuffer = std::make_unique<char[]>(kStreamBuffer);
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
    if (stream) std::fclose(stream);
    stream = nullptr;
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

bool read_trace_into(std::FILE* stream, const std::string& name, Trace& t, int16_t capacity) {
    size_t got = seis::read_words(stream, t.header.data(), seis::kHeaderWords);
    if (got == 0) return false;
    if (got < static_cast<size_t>(seis::kHeaderWords)) {
        print(WARNING, "Input file %s ends inside a trace header; the incomplete trace is ignored",
              name.c_str());
        return false;
    }
    int s = t.word(seis::kSampleCount);
    if (s < 0 || s > capacity)
        fatal(ERROR, "Input file %s: a trace of %d samples does not fit the %d samples of its first trace",
              name.c_str(), s, capacity);
    if (seis::read_words(stream, t.data.get(), static_cast<size_t>(s)) < static_cast<size_t>(s)) {
        print(WARNING, "Input file %s ends inside a trace; the incomplete trace is ignored",
              name.c_str());
        return false;
    }
    // A shorter trace leaves nothing of the trace before it behind.
    std::fill(t.data.get() + s, t.data.get() + capacity, int16_t{0});
    return true;
}

// ---------------------------------------------------------------- InputFile

InputFile::InputFile(const std::string& name) : TremoFile(name) {
    print(DEBUG, "Inputfile(%s) ", filename.c_str());
    openfile();
    const seis::RecordRange range = seis::find_record_range(stream);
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
            fatal(ERROR, "Cannot find last record in input file %s", filename.c_str());
            break;
        case seis::RecordRange::kOk:
            break;
    }
    reelheader = range.first;
    record_index = static_cast<int16_t>(range.words.record_index);
    trace_index = static_cast<int16_t>(range.words.trace_index);
    inp_first_rec = proc_first_rec = range.first_record;
    inp_last_rec = proc_last_rec = range.last_record;
    file_samples = word(reelheader, seis::kSampleCount);
    if (inp_first_rec > inp_last_rec)
        fatal(ERROR, "Input file %s has First Record# (%d) > Last Record# (%d)", filename.c_str(),
              inp_first_rec, inp_last_rec);
    closefile();
}

InputFile::~InputFile() {
    unmap();
    print(DEBUG, "~Inputfile(%s) ", filename.c_str());
}

void InputFile::unmap() {
    if (map_base) ::munmap(const_cast<unsigned char*>(map_base), map_size);
    map_base = nullptr;
    map_size = 0;
    map_tried = false;
    mapped_reads = 0;
}

void InputFile::openfile() {
    closefile();
    stream = std::fopen(filename.c_str(), "rb");
    if (!stream) fatal(ERROR, "Input file %s does not exist", filename.c_str());
    buffer_stream();
    next_position = -1;
    unmap();
}

size_t InputFile::readfile(int16_t* buffer, size_t count) {
    return seis::read_words(stream, buffer, count);
}

bool InputFile::gettrace() {
    if (next_position >= 0) {
        const int64_t at = next_position;
        next_position = -1;
        return gettrace_at(at);
    }
    return read_trace_into(stream, filename, *trace, trace->sample_size);
}

bool InputFile::gettrace_at(int64_t position) {
    // The input is mapped read-only at the first positioned read; a trace
    // then costs no system call.  Every kDropEvery traces the pages touched so
    // far are given back (they stay in the page cache), so the program's
    // memory stays bounded whatever the size of the file.
    constexpr int kDropEvery = 4096;
    if (!map_tried) {
        map_tried = true;
        struct stat st {};
        if (::fstat(fileno(stream), &st) == 0 && st.st_size > 0) {
            void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE,
                             fileno(stream), 0);
            if (p != MAP_FAILED) {
                map_base = static_cast<const unsigned char*>(p);
                map_size = static_cast<size_t>(st.st_size);
            }
        }
    }
    if (map_base && ++mapped_reads % kDropEvery == 0)
        ::madvise(const_cast<unsigned char*>(map_base), map_size, MADV_DONTNEED);

    const size_t want = static_cast<size_t>(seis::trace_bytes(trace->sample_size));
    const unsigned char* bytes = nullptr;
    size_t got = 0;
    if (map_base) {
        if (position >= 0 && static_cast<uint64_t>(position) < map_size) {
            bytes = map_base + position;
            got = std::min(want, map_size - static_cast<size_t>(position));
        }
    } else {
        raw.resize(want);
        bytes = raw.data();
        while (got < want) {
            ssize_t n = ::pread(fileno(stream), raw.data() + got, want - got,
                                static_cast<off_t>(position + static_cast<int64_t>(got)));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fatal(ERROR, "Cannot read input file %s", filename.c_str());
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
    }
    if (got == 0) return false;
    if (got < static_cast<size_t>(seis::kHeaderBytes)) {
        print(WARNING, "Input file %s ends inside a trace header; the incomplete trace is ignored",
              filename.c_str());
        return false;
    }
    seis::decode_words(bytes, trace->header.data(), seis::kHeaderWords);
    const int s = trace->word(seis::kSampleCount);
    if (s < 0 || s > trace->sample_size)
        fatal(ERROR, "Input file %s: a trace of %d samples does not fit the %d samples of its first trace",
              filename.c_str(), s, trace->sample_size);
    if (got < static_cast<size_t>(seis::trace_bytes(s))) {
        print(WARNING, "Input file %s ends inside a trace; the incomplete trace is ignored",
              filename.c_str());
        return false;
    }
    seis::decode_words(bytes + seis::kHeaderBytes, trace->data.get(), static_cast<size_t>(s));
    std::fill(trace->data.get() + s, trace->data.get() + trace->sample_size, int16_t{0});
    return true;
}

int InputFile::resetfile(int16_t record) {
    if (inp_first_rec >= record) return 0;
    seekfile(2 * record_index, SEEK_SET);
    int count = 0;
    // The file's own trace length: the run's sample count may have been
    // changed by resampling since the file was measured.
    const int64_t step = 2 * (static_cast<int64_t>(file_samples) + 119);
    const int64_t back = 2 * static_cast<int64_t>(record_index) + 2;
    for (;;) {
        int16_t r = 0;
        if (readfile(&r, 1) != 1)
            fatal(ERROR, "Starting record# %d is not input seismic data", record);
        if (r == record) {
            seekfile(-back, SEEK_CUR);
            return count;
        }
        if (record < r) {
            print(WARNING, "%s%d%s\n%s%d\n", "Record# ", record, " is missing in input seismic data set",
                  "Processing will begin at record# ", r);
            seekfile(-back, SEEK_CUR);
            return count;
        }
        seekfile(step, SEEK_CUR);
        ++count;
    }
}

// ---------------------------------------------------------------- OutputFile

OutputFile::OutputFile(const std::string& name, bool last) : TremoFile(name), lastoutf(last) {
    print(DEBUG, "Outputfile(%s, %s", filename.c_str(), lastoutf ? "TRUE) " : "FALSE) ");
}

OutputFile::~OutputFile() { print(DEBUG, "~Outputfile(%s) ", filename.c_str()); }

void OutputFile::close_output() {
    if (!stream) return;
    int flushed = std::fflush(stream);
    int closed = std::fclose(stream);
    stream = nullptr;
    if (flushed != 0 || closed != 0)
        fatal(ERROR, "While output to file %s\nRan out of disk space", filename.c_str());
}

void OutputFile::openfile() {
    closefile();
    stream = std::fopen(filename.c_str(), "wb");
    if (!stream) fatal(ERROR, "Cannot open output file %s", filename.c_str());
    buffer_stream();
    traces_written = 0;
}

size_t OutputFile::writefile(const int16_t* buffer, size_t count) {
    return seis::write_words(stream, buffer, count);
}

void OutputFile::writetrace() {
    trace->word(seis::kSampleCount) = proc_samp;
    int16_t record = trace->record_number();
    bool ok = writefile(trace->header.data(), seis::kHeaderWords) ==
              static_cast<size_t>(seis::kHeaderWords);
    ok = ok && writefile(trace->data.get(), static_cast<size_t>(proc_samp)) ==
                   static_cast<size_t>(proc_samp);
    if (!ok)
        fatal(ERROR, "While output to file %s\nRan out of disk space @Record# %d Trace# %d",
              filename.c_str(), record, trace->word(seis::kTraceNumber));
    ++traces_written;
    if (lastoutf && record != recordnumber) {
        recordnumber = record;
        print(ALL, "%-4d", record);
    }
}

void OutputFile::mark_previous_end_of_record() {
    if (traces_written == 0) return;
    const int16_t one = 1;
    const int64_t back = 2 * static_cast<int64_t>(proc_samp) + 66;
    if (seekfile(-back, SEEK_END) != 0 || writefile(&one, 1) != 1 || seekfile(0, SEEK_END) != 0)
        fatal(ERROR, "While output to file %s\nCannot mark the end of record", filename.c_str());
}

// ---------------------------------------------------------------- OutInpFile

OutInpFile::OutInpFile(const std::string& name, bool last) : OutputFile(name, last) {
    print(DEBUG, "OutInpfile(%s) ", filename.c_str());
}

OutInpFile::~OutInpFile() { print(DEBUG, "~OutInpfile(%s) ", filename.c_str()); }

void OutInpFile::openfile() {
    closefile();
    stream = std::fopen(filename.c_str(), "w+b");
    if (!stream) fatal(ERROR, "Cannot open output-input file %s", filename.c_str());
    buffer_stream();
    traces_written = 0;
}

size_t OutInpFile::readfile(int16_t* buffer, size_t count) {
    return seis::read_words(stream, buffer, count);
}

bool OutInpFile::gettrace() { return read_trace_into(stream, filename, *trace, trace->sample_size); }

bool OutInpFile::gettrace(Trace& t) {
    return read_trace_into(stream, filename, t, t.capacity);
}
