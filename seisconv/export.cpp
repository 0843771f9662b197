// seisconv export: a trace file of ours to SEG-Y rev 1 (through libsegyio)
// or SU, chosen by the output's extension (.sgy, .segy or .su).
//
// Amplitudes: each sample times the trace's kept factor (words 118 and 119,
// seisconv/scaling.h), so data brought in by import leave with their true
// amplitudes; 16-bit integer SEG-Y keeps the counts as they are.  The
// textual header names the input, its data type and as much of its
// processing history (the history file named in words 93 to 113) as fits.
#include <fcntl.h>
#include <segyio/segy.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "common/foreign_format.h"
#include "common/safe_output.h"
#include "common/trace_format.h"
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
    for (size_t i = 0; i < history.size() && i < room; ++i) {
        if (i + 1 == room && history.size() > room) {
            add("... " + std::to_string(history.size() - i) + " MORE LINES OF HISTORY");
            break;
        }
        add(history[i]);
    }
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

// Writes all n bytes at offset; false with errno set on failure.
bool write_at(int fd, const char* p, size_t n, int64_t offset) {
    while (n > 0) {
        ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(offset));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
        offset += w;
    }
    return true;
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
    if (o.in == o.out) {
        report(o.in + ": the output would replace the input");
        return 1;
    }
    if (!seis::check_output_name(o.out, err)) {
        report(err);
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

    std::FILE* stream = su ? out.stream() : nullptr;
    if (su && (!stream || std::setvbuf(stream, buffer.data(), _IOFBF, buffer.size()) != 0))
        return fail("cannot write " + o.out);
    SuWriter suw(stream, order);
    std::vector<float> amplitudes(static_cast<size_t>(samples));
    // SEG-Y traces go out in batches of about 4 MB, each written at its
    // place in the file with one system call.
    const size_t trace_bytes =
        SEGY_TRACE_HEADER_SIZE + static_cast<size_t>(trsize > 0 ? trsize : 0);
    const int64_t batch_traces =
        std::max<int64_t>(1, static_cast<int64_t>((size_t{4} << 20) / trace_bytes));
    std::vector<char> batch(su ? 0 : static_cast<size_t>(batch_traces) * trace_bytes);
    int64_t batch_first = 0;
    Progress progress("export", traces);
    for (int64_t i = 0; i < traces; ++i) {
        progress.update(i);
        if (reader.next() != seis::TraceRead::kOk ||
            seis::word(reader.header, seis::kSampleCount) != samples)
            return fail(o.in + ": trace " + std::to_string(i + 1) +
                        " cannot be read whole or has another length");
        std::span<const int16_t> c = reader.samples();
        float f = kept_factor(reader.header);
        if (su) {
            for (size_t k = 0; k < c.size(); ++k) amplitudes[k] = static_cast<float>(c[k]) * f;
            if (!suw.write(reader.header, i + 1, amplitudes)) return fail("cannot write " + o.out);
            continue;
        }
        // The trace header and samples go into the batch as segyio lays
        // them out: fields and samples in the file's byte order.
        char* dst = batch.data() + static_cast<size_t>(i - batch_first) * trace_bytes;
        encode_trace_header(reader.header, i + 1, dst);
        if (order == Endian::kLittle) swap_trace_header(dst);
        auto* data = reinterpret_cast<unsigned char*>(dst + SEGY_TRACE_HEADER_SIZE);
        const bool big = order == Endian::kBig;
        if (o.format == SEGY_SIGNED_SHORT_2_BYTE) {
            for (size_t k = 0; k < c.size(); ++k) {
                auto u = static_cast<uint16_t>(c[k]);
                u = big ? static_cast<uint16_t>((u << 8) | (u >> 8)) : u;
                std::memcpy(data + 2 * k, &u, 2);
            }
        } else {
            for (size_t k = 0; k < c.size(); ++k) amplitudes[k] = static_cast<float>(c[k]) * f;
            if (o.format == SEGY_IBM_FLOAT_4_BYTE) {
                floats_to_ibm(amplitudes.data(), c.size(), big, data);
            } else {
                for (size_t k = 0; k < c.size(); ++k) {
                    uint32_t u;
                    std::memcpy(&u, &amplitudes[k], 4);
                    u = big ? byteswap32(u) : u;
                    std::memcpy(data + 4 * k, &u, 4);
                }
            }
        }
        if (i + 1 - batch_first == batch_traces || i + 1 == traces) {
            const size_t bytes = static_cast<size_t>(i + 1 - batch_first) * trace_bytes;
            if (!write_at(out.fd(), batch.data(), bytes,
                          trace0 + static_cast<int64_t>(batch_first) * trace_bytes))
                return fail("cannot write " + o.out + ": " + std::strerror(errno));
            batch_first = i + 1;
        }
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
