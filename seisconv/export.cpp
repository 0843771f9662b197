// seisconv export: a trace file of ours to SEG-Y rev 1 (through libsegyio)
// or SU, chosen by the output's extension (.sgy, .segy or .su).
//
// Amplitudes: each sample times the trace's kept factor (words 118 and 119,
// common/amplitude.h), so data brought in by import, and the stacks tremo
// makes of them, leave with their true amplitudes; 16-bit integer SEG-Y
// keeps the counts as they are.  A stacked trace (word# 1 = 2) is written at
// offset 0 with its fold and its CDP as the ensemble (seisconv/segy_header.h).  The
// textual header names the input, its data type and as much of its
// processing history (the history file named in words 93 to 113) as fits.
#include <fcntl.h>
#include <segyio/segy.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "common/foreign_format.h"
#include "common/parallel.h"
#include "common/safe_output.h"
#include "common/same_file.h"
#include "common/trace_format.h"
#include "seisconv/batch_io.h"
#include "seisconv/commands.h"
#include "seisconv/ibm_float.h"
#include "seisconv/progress.h"
#include "seisconv/scaling.h"
#include "seisconv/segy_header.h"
#include "seisconv/su.h"

namespace seisconv {

namespace {

struct ExportOptions {
    std::string in, out;
    int format = SEGY_IBM_FLOAT_4_BYTE;
    bool format_given = false;
    std::optional<Endian> endian;
    bool replace_protected = false;
};

int usage(const std::string& what) {
    report(what + " (seisconv --help shows the usage)");
    return 2;
}

bool ends_with(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i])
            return false;
    return true;
}

bool parse(const std::vector<std::string>& args, ExportOptions& o, std::string& err) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool has = i + 1 < args.size();
        if (a == "-o" || a == "--output" || a == "--format" || a == "--endian") {
            if (!has) {
                err = a + " needs a value";
                return false;
            }
            const std::string& v = args[++i];
            if (a == "--format") {
                o.format_given = true;
                if (v == "ibm")
                    o.format = SEGY_IBM_FLOAT_4_BYTE;
                else if (v == "ieee")
                    o.format = SEGY_IEEE_FLOAT_4_BYTE;
                else if (v == "int16")
                    o.format = SEGY_SIGNED_SHORT_2_BYTE;
                else {
                    err = "--format takes ibm, ieee or int16, not \"" + v + "\"";
                    return false;
                }
            } else if (a == "--endian") {
                if (v == "big")
                    o.endian = Endian::kBig;
                else if (v == "little")
                    o.endian = Endian::kLittle;
                else {
                    err = "--endian takes big or little, not \"" + v + "\"";
                    return false;
                }
            } else {
                o.out = v;
            }
        } else if (a == seis::kReplaceProtectedOption) {
            o.replace_protected = true;
        } else if (!a.empty() && a[0] == '-') {
            err = "unknown option " + a;
            return false;
        } else if (o.in.empty()) {
            o.in = a;
        } else {
            err = "one input file only (" + o.in + ", then " + a + ")";
            return false;
        }
    }
    if (o.in.empty())
        err = "no input file";
    else if (o.out.empty())
        err = "no output file (-o OUT.sgy or -o OUT.su)";
    return err.empty();
}

// The lines of the input's history file, looked for as named and in the
// input's folder; empty when there is none.
std::vector<std::string> history_lines(const std::string& input, const std::string& name,
                                       std::string& found) {
    std::vector<std::string> lines;
    std::vector<std::string> tries{name};
    size_t slash = input.find_last_of('/');
    if (slash != std::string::npos && (name.empty() || name[0] != '/'))
        tries.push_back(input.substr(0, slash + 1) + name);
    for (const std::string& path : tries) {
        std::ifstream f(path);
        if (!f) continue;
        found = path;
        std::string line;
        while (std::getline(f, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        break;
    }
    return lines;
}

// The lines of a history that fit `room` lines: the processing history (its
// title and the operation cards) first, the data cards (geometry cards and
// the like) in their places only as far as room is left, and a last line
// counting what was left out.
std::vector<std::string> history_within(const std::vector<std::string>& history, size_t room) {
    if (history.size() <= room) return history;
    auto operation = [&](size_t i) {
        const size_t at = history[i].find_first_not_of(' ');
        return i == 0 || (at != std::string::npos && history[i][at] == '*');
    };
    std::vector<bool> keep(history.size(), false);
    size_t kept = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < history.size() && kept + 1 < room; ++i) {
            if (keep[i] || operation(i) != (pass == 0)) continue;
            keep[i] = true;
            ++kept;
        }
    std::vector<std::string> out;
    for (size_t i = 0; i < history.size(); ++i)
        if (keep[i]) out.push_back(history[i]);
    const size_t left = history.size() - kept;
    out.push_back("... " + std::to_string(left) + " MORE LINE" + (left == 1 ? "" : "S") +
                  " OF HISTORY (DATA CARDS FIRST)");
    return out;
}

// The 40 lines of 80 characters of the textual header.
std::string textual_header(const ExportOptions& o, const seis::Header& first, int64_t traces) {
    std::vector<std::string> lines;
    auto add = [&](const std::string& s) { lines.push_back(s); };
    add("TRACE FILE " + o.in + " EXPORTED BY SEISCONV");
    int code = seis::word(first, seis::kRecordIndexCode);
    add("DATA TYPE: " + seis::data_type_name(code, seis::word(first, seis::kRecordKeyWord)) +
        " (RECORD-INDEX CODE " + std::to_string(code) + ")");
    add(std::to_string(traces) + " TRACES OF " +
        std::to_string(seis::word(first, seis::kSampleCount)) + " SAMPLES, INTERVAL " +
        std::to_string(static_cast<uint16_t>(seis::word(first, seis::kSampleInterval))) +
        " MICROSECONDS");
    add(o.format == SEGY_SIGNED_SHORT_2_BYTE ? "AMPLITUDES: THE 16-BIT COUNTS OF THE TRACE FILE"
                                             : "AMPLITUDES: COUNTS TIMES EACH TRACE'S KEPT FACTOR");
    std::optional<std::string> name = seis::history_name(first);
    std::string found;
    std::vector<std::string> history;
    if (name) history = history_lines(o.in, *name, found);
    if (!name)
        add("NO PROCESSING HISTORY FILE IS NAMED");
    else if (found.empty())
        add("PROCESSING HISTORY FILE " + *name + " NOT FOUND");
    else
        add("PROCESSING HISTORY (" + found + "):");
    const size_t room = 39 - lines.size();
    for (const std::string& line : history_within(history, room)) add(line);
    while (lines.size() < 39) add("");
    add("END TEXTUAL HEADER");
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        char num[24];
        std::snprintf(num, sizeof num, "C%2zu ", i + 1);
        std::string line = num + lines[i];
        for (char& c : line)
            if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = ' ';
        line.resize(80, ' ');
        text += line;
    }
    return text;
}

class TraceFileReader {
  public:
    explicit TraceFileReader(std::FILE* f) : f_(f), data_(32767) {}
    seis::TraceRead next() { return seis::read_trace(f_, header, data_); }
    seis::Header header{};
    std::span<const int16_t> samples() const {
        return {data_.data(), static_cast<size_t>(seis::word(header, seis::kSampleCount))};
    }

  private:
    std::FILE* f_;
    std::vector<int16_t> data_;
};

// One trace of ours, its bytes as in the file, as a SEG-Y trace at dst:
// header fields and samples in the file's byte order, the samples times the
// trace's kept factor (16-bit integers keep the counts).  amplitudes has
// room for the samples.  A pure function of its trace: batches are
// converted in pieces at once.
void to_segy_trace(const unsigned char* src, int samples, int64_t number, int format, bool big,
                   char* dst, float* amplitudes) {
    seis::Header h;
    seis::decode_words(src, h.data(), h.size());
    const unsigned char* c = src + seis::kHeaderBytes;
    const auto n = static_cast<size_t>(samples);
    encode_trace_header(h, number, dst);
    if (!big) swap_trace_header(dst);
    auto* data = reinterpret_cast<unsigned char*>(dst + SEGY_TRACE_HEADER_SIZE);
    if (format == SEGY_SIGNED_SHORT_2_BYTE) {
        for (size_t k = 0; k < n; ++k) {
            auto u = static_cast<uint16_t>(seis::get_le16(c + 2 * k));
            u = big ? static_cast<uint16_t>((u << 8) | (u >> 8)) : u;
            std::memcpy(data + 2 * k, &u, 2);
        }
        return;
    }
    const float f = kept_factor(h);
    for (size_t k = 0; k < n; ++k)
        amplitudes[k] = static_cast<float>(seis::get_le16(c + 2 * k)) * f;
    if (format == SEGY_IBM_FLOAT_4_BYTE) {
        floats_to_ibm(amplitudes, n, big, data);
        return;
    }
    for (size_t k = 0; k < n; ++k) {
        uint32_t u;
        std::memcpy(&u, &amplitudes[k], 4);
        u = big ? byteswap32(u) : u;
        std::memcpy(data + 4 * k, &u, 4);
    }
}

// The SEG-Y traces of the whole input, written from trace0 on: batches of
// about 4 MB read with one positioned read, converted in pieces at once and
// written with one positioned write each, handed to the disk at once;
// reading and writing overlap the conversion.  The output's bytes do not
// depend on the thread count.  Empty when done, else what went wrong.
// The error of an input that is now shorter than the `expected` bytes it
// was measured to hold (cut under the run); empty while it is whole.
std::string cut_input(int fd, const std::string& name, int64_t expected) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size >= expected) return {};
    return name + " changed during the run: it ends at byte " + std::to_string(st.st_size) +
           ", it held " + std::to_string(expected) + " bytes";
}

std::string write_segy_traces(int in_fd, const std::string& in_name, int out_fd,
                              const std::string& out_name, int64_t traces, int samples, int format,
                              bool big, int64_t trace0, Progress& progress) {
    const int64_t in_bytes = seis::trace_bytes(samples);
    const auto out_bytes =
        static_cast<int64_t>(SEGY_TRACE_HEADER_SIZE) + segy_trsize(format, samples);
    const int64_t batch_traces = std::max<int64_t>(1, (int64_t{4} << 20) / out_bytes);
    const unsigned threads = seis::thread_count();
    struct Slot {
        int64_t first = 0, count = 0;
        std::vector<char> in, out;
    };
    Slot slots[3];
    int64_t next = 0;
    Writeback writeback(out_fd, trace0);
    std::string error;
    bool failed = false;  // set by the reading and writing stage only
    seis::PipelineStages stages;
    stages.read = [&](int k) {
        if (failed || next >= traces) return false;
        Slot& s = slots[k];
        s.first = next;
        s.count = std::min(batch_traces, traces - next);
        s.in.resize(static_cast<size_t>(s.count * in_bytes));
        s.out.resize(static_cast<size_t>(s.count * out_bytes));
        if (!read_at(in_fd, s.in.data(), s.in.size(), s.first * in_bytes)) {
            error = cut_input(in_fd, in_name, traces * in_bytes);
            if (error.empty()) error = in_name + ": cannot read: " + std::strerror(errno);
            failed = true;
            return false;
        }
        for (int64_t i = 0; i < s.count; ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(s.in.data() + i * in_bytes);
            if (seis::get_le16(p + 2 * (seis::kSampleCount - 1)) != samples) {
                error =
                    in_name + ": trace " + std::to_string(s.first + i + 1) + " has another length";
                failed = true;
                return false;
            }
        }
        next += s.count;
        return true;
    };
    stages.work = [&](int k) {
        Slot& s = slots[k];
        seis::parallel_for(
            static_cast<size_t>(s.count),
            [&](size_t begin, size_t end) {
                std::vector<float> amplitudes(static_cast<size_t>(samples));
                for (size_t i = begin; i < end; ++i)
                    to_segy_trace(
                        reinterpret_cast<const unsigned char*>(s.in.data()) + i * in_bytes, samples,
                        s.first + static_cast<int64_t>(i) + 1, format, big,
                        s.out.data() + i * out_bytes, amplitudes.data());
            },
            threads);
    };
    stages.write = [&](int k) {
        Slot& s = slots[k];
        if (failed) return;
        const int64_t at = trace0 + s.first * out_bytes;
        if (!write_at(out_fd, s.out.data(), s.out.size(), at)) {
            error = "cannot write " + out_name + ": " + std::strerror(errno);
            failed = true;
            return;
        }
        writeback.written(at + static_cast<int64_t>(s.out.size()));
        progress.update(s.first + s.count);
    };
    seis::run_pipeline(stages, threads);
    return error;
}

}  // namespace

int run_export(const std::vector<std::string>& args) {
    ExportOptions o;
    std::string err;
    if (!parse(args, o, err)) return usage(err);
    bool su = ends_with(o.out, ".su");
    if (!su && !ends_with(o.out, ".sgy") && !ends_with(o.out, ".segy"))
        return usage(o.out + ": the output's extension chooses the format: .sgy, .segy or .su");
    if (su && o.format_given)
        return usage("--format is for SEG-Y output; SU samples are IEEE floats");
    // Refused before anything is touched: an output that is the input (under
    // any spelling), a name no result may replace, a file its owner protected.
    seis::RunFileSet files;
    files.input("the input", o.in);
    files.output("the output", o.out);
    if (const std::string clash = files.clash(); !clash.empty()) {
        report(clash);
        return 1;
    }
    if (!seis::check_output_name(o.out, err)) {
        report(err);
        return 1;
    }
    if (const std::string why = seis::protected_output(o.out, o.replace_protected); !why.empty()) {
        report(why + " (" + seis::kReplaceProtectedOption + " replaces it)");
        return 1;
    }

    // Check the input whole before anything is written: whole traces of one
    // length and a valid record-index code.
    std::FILE* in = std::fopen(o.in.c_str(), "rb");
    if (!in) {
        report(o.in + ": cannot open: " + std::strerror(errno));
        return 1;
    }
    std::vector<char> inbuf(1 << 20);
    std::setvbuf(in, inbuf.data(), _IOFBF, inbuf.size());
    TraceFileReader reader(in);
    seis::Header first{};
    int64_t traces = 0;
    int samples = 0;
    {
        seis::TraceRead r = reader.next();
        if (std::ferror(in)) {
            const int code = errno;
            std::fclose(in);
            report("cannot read " + o.in + " (its first trace, at byte 0): " + std::strerror(code));
            return 1;
        }
        std::string hint = seis::foreign_format_hint(o.in);
        if (r != seis::TraceRead::kOk) {
            std::fclose(in);
            report(o.in + ": " +
                   (!hint.empty() ? hint : "not a trace file (no whole first trace)"));
            return 1;
        }
        first = reader.header;
        samples = seis::word(first, seis::kSampleCount);
        if (samples <= 0 || !seis::record_words(seis::word(first, seis::kRecordIndexCode),
                                                seis::word(first, seis::kRecordKeyWord))) {
            std::fclose(in);
            report(o.in + ": " +
                   (!hint.empty() ? hint
                                  : "not a trace file (bad record-index code or sample count)"));
            return 1;
        }
        seis::seek64(in, 0, SEEK_END);
        int64_t size = seis::tell64(in);
        if (size % seis::trace_bytes(samples) != 0) {
            std::fclose(in);
            report(o.in + ": not a whole number of traces of " + std::to_string(samples) +
                   " samples");
            return 1;
        }
        traces = size / seis::trace_bytes(samples);
        seis::seek64(in, 0, SEEK_SET);
    }
    if (traces > INT32_MAX) {
        std::fclose(in);
        report(o.in + ": too many traces for SEG-Y");
        return 1;
    }

    // The stream's buffer outlives the output, whose destructor closes it.
    std::vector<char> buffer(su ? 1 << 20 : 0);
    seis::SafeOutput out;
    if (!out.open(o.out, err)) {
        std::fclose(in);
        report(err);
        return 1;
    }
    Endian order = o.endian.value_or(su ? Endian::kLittle : Endian::kBig);
    segy_file* fp = nullptr;
    long trace0 = SEGY_TEXT_HEADER_SIZE + SEGY_BINARY_HEADER_SIZE;
    int trsize = segy_trsize(o.format, samples);
    auto fail = [&](const std::string& what) {
        if (fp) segy_close(fp);
        std::fclose(in);
        report(what);
        return 1;
    };
    if (!su) {
        // The file gets its whole size, its blocks allocated, first: a full
        // disk is found here, before any work.  segyio opens the temporary
        // file by its name and writes the textual and binary headers; the
        // traces follow in large batches through our descriptor, and
        // commit() then syncs and renames the file.
        const int64_t size =
            trace0 + traces * (SEGY_TRACE_HEADER_SIZE + static_cast<int64_t>(trsize));
        if (int e = ::posix_fallocate(out.fd(), 0, static_cast<off_t>(size)); e != 0)
            return fail("cannot write " + o.out + ": " + std::strerror(e));
        fp = segy_open(out.temp_name().c_str(), "r+b");
        if (!fp) return fail("cannot write " + o.out);
        if (segy_set_format(fp, o.format | (order == Endian::kLittle ? SEGY_LSB : SEGY_MSB)) !=
            SEGY_OK)
            return fail("cannot write " + o.out);
        std::string text = textual_header(o, first, traces);
        char bin[SEGY_BINARY_HEADER_SIZE] = {};
        segy_set_bfield(bin, SEGY_BIN_JOB_ID, 1);
        segy_set_bfield(bin, SEGY_BIN_LINE_NUMBER, 1);
        segy_set_bfield(bin, SEGY_BIN_REEL_NUMBER, 1);
        segy_set_bfield(bin, SEGY_BIN_TRACES, seis::word(first, seis::kChannels));
        segy_set_bfield(bin, SEGY_BIN_INTERVAL,
                        static_cast<uint16_t>(seis::word(first, seis::kSampleInterval)));
        segy_set_bfield(bin, SEGY_BIN_INTERVAL_ORIG,
                        static_cast<uint16_t>(seis::word(first, seis::kSampleInterval)));
        segy_set_bfield(bin, SEGY_BIN_SAMPLES, samples);
        segy_set_bfield(bin, SEGY_BIN_SAMPLES_ORIG, samples);
        segy_set_bfield(bin, SEGY_BIN_FORMAT, o.format);
        int code = seis::word(first, seis::kRecordIndexCode);
        segy_set_bfield(bin, SEGY_BIN_SORTING_CODE, code == 0 ? 1 : code == 2 ? 4 : 2);
        segy_set_bfield(bin, SEGY_BIN_MEASUREMENT_SYSTEM, 1);
        segy_set_bfield(bin, SEGY_BIN_SEGY_REVISION, 0x0100);
        segy_set_bfield(bin, SEGY_BIN_TRACE_FLAG, 1);
        segy_set_bfield(bin, SEGY_BIN_EXT_HEADERS, 0);
        if (segy_write_textheader(fp, 0, text.c_str()) != SEGY_OK ||
            segy_write_binheader(fp, bin) != SEGY_OK || segy_flush(fp, false) != SEGY_OK)
            return fail("cannot write " + o.out);
        int rc = segy_close(fp);
        fp = nullptr;
        if (rc != SEGY_OK) return fail("cannot write " + o.out);
    }

    Progress progress("export", traces);
    if (su) {
        std::FILE* stream = out.stream();
        if (!stream || std::setvbuf(stream, buffer.data(), _IOFBF, buffer.size()) != 0)
            return fail("cannot write " + o.out);
        SuWriter suw(stream, order);
        std::vector<float> amplitudes(static_cast<size_t>(samples));
        const int64_t su_bytes = 240 + 4 * static_cast<int64_t>(samples);
        for (int64_t i = 0; i < traces; ++i) {
            progress.update(i);
            const int64_t at = i * seis::trace_bytes(samples);
            const seis::TraceRead r = reader.next();
            // A read error is named with the system's reason and the byte; a
            // trace that is not whole or has another length is a fault of the
            // file, or of another program that cut it under the run.
            if (std::ferror(in))
                return fail("cannot read " + o.in + " (trace " + std::to_string(i + 1) +
                            ", at byte " + std::to_string(at) + "): " + std::strerror(errno));
            if (r != seis::TraceRead::kOk ||
                seis::word(reader.header, seis::kSampleCount) != samples) {
                const std::string cut =
                    cut_input(fileno(in), o.in, traces * seis::trace_bytes(samples));
                return fail(!cut.empty() ? cut
                                         : o.in + ": trace " + std::to_string(i + 1) +
                                               " cannot be read whole or has another length");
            }
            std::span<const int16_t> c = reader.samples();
            float f = kept_factor(reader.header);
            for (size_t k = 0; k < c.size(); ++k) amplitudes[k] = static_cast<float>(c[k]) * f;
            if (!suw.write(reader.header, i + 1, amplitudes))
                return fail("cannot write " + o.out + " (trace " + std::to_string(i + 1) +
                            ", at byte " + std::to_string(i * su_bytes) +
                            "): " + std::strerror(errno));
        }
    } else {
        std::string what = write_segy_traces(fileno(in), o.in, out.fd(), o.out, traces, samples,
                                             o.format, order == Endian::kBig, trace0, progress);
        if (!what.empty()) return fail(what);
    }
    progress.finish();
    std::fclose(in);
    if (!out.commit(err)) {
        report(err);
        return 1;
    }
    std::printf("seisconv export: %lld traces of %d samples from %s into %s; %.1f s\n",
                static_cast<long long>(traces), samples, o.in.c_str(), o.out.c_str(),
                progress.seconds());
    return 0;
}

}  // namespace seisconv
