// SEG-2 input: one file per field record.  A file descriptor block (block
// id 0x3A55 in the file's byte order, which fixes the order of every binary
// word of the file), the trace pointers, then per trace a descriptor block
// (id 0x4422) with its keyword strings and a data block in one of five
// sample formats: 16- and 32-bit integers, 20-bit packed floating point,
// IEEE float and double.
//
// Keywords used: SAMPLE_INTERVAL and DELAY (seconds), CHANNEL_NUMBER,
// SHOT_SEQUENCE_NUMBER (the field record; without it the digits of the file
// name, else the file's place in the import), SOURCE_LOCATION and
// RECEIVER_LOCATION (x, or x y z with z an elevation above DATUM),
// SOURCE_STATION_NUMBER, CDP_NUMBER, CDP_TRACE, TRACE_TYPE (DEAD) and
// DESCALING_FACTOR (samples times it are the amplitudes); in the file
// descriptor, UNITS (METERS or FEET) for the geometry cards.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "common/trace_format.h"
#include "seisconv/bytes.h"
#include "seisconv/traces.h"

namespace seisconv {

namespace {

using Strings = std::map<std::string, std::string>;

class Seg2Reader : public TraceReader {
  public:
    ~Seg2Reader() override { release_file(this); }

    bool open(const std::string& path, int fallback_record, std::string& err) {
        if (!parse(path, fallback_record, err)) return false;
        // Only the trace table is kept: the samples are read again, trace by
        // trace, when they are converted, so a line of many files holds one
        // file's table each and no file whole.
        data_.clear();
        data_.shrink_to_fit();
        pointers_.clear();
        pointers_.shrink_to_fit();
        return true;
    }

    bool parse(const std::string& path, int fallback_record, std::string& err) {
        path_ = path;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return fail(err, "cannot open");
        // The file is read whole here to find its traces: a cut under the
        // read is found by its size, measured first.
        struct stat st {};
        const int64_t measured = ::fstat(fileno(f), &st) == 0 ? st.st_size : -1;
        measured_ = measured;
        unsigned char chunk[65536];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            data_.insert(data_.end(), chunk, chunk + got);
        bool bad = std::ferror(f) != 0;
        const int read_errno = errno;
        std::fclose(f);
        if (static_cast<int64_t>(data_.size()) < measured)
            return fail(err, "changed during the run: it ends at byte " +
                                 std::to_string(data_.size()) + ", it held " +
                                 std::to_string(measured) + " bytes");
        if (bad)
            return fail(err, "cannot read at byte " + std::to_string(data_.size()) + ": " +
                                 std::strerror(read_errno));
        if (data_.size() < 32) return fail(err, "truncated SEG-2 file: no file descriptor block");
        if (data_[0] == 0x55 && data_[1] == 0x3A)
            order_ = Endian::kLittle;
        else if (data_[0] == 0x3A && data_[1] == 0x55)
            order_ = Endian::kBig;
        else
            return fail(err, "not a SEG-2 file (no file descriptor block id)");
        uint32_t m = u16(4), n = u16(6);
        if (n == 0)
            return fail(err, "a SEG-2 file with no traces (its trace pointer block lists none)");
        if (4 * n > m) return fail(err, "the trace pointer block holds no traces");
        if (32 + static_cast<size_t>(m) > data_.size())
            return fail(err, "truncated SEG-2 file: the trace pointers run past the end");
        term_ = data_[8] == 2 ? std::string{char(data_[9]), char(data_[10])}
                              : std::string{char(data_[9])};
        for (uint32_t i = 0; i < n; ++i) pointers_.push_back(u32(32 + 4 * i));
        Strings file = strings(32 + m, pointers_[0]);
        if (auto u = file.find("UNITS"); u != file.end()) {
            std::string v;
            for (char c : u->second)
                if (c != ' ') v += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (v.rfind("METER", 0) == 0 || v.rfind("METRE", 0) == 0) summary_.length_unit = 1;
            if (v.rfind("FEET", 0) == 0 || v.rfind("FOOT", 0) == 0) summary_.length_unit = 0;
        }

        record_ = fallback_record;
        traces_.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            Trace t;
            if (!parse_trace(i, t, err)) return false;
            if (i == 0) {
                summary_.samples = t.samples;
                summary_.interval_us = t.interval_us;
            } else if (t.samples != summary_.samples) {
                return fail(err, "traces of unequal length: trace " + std::to_string(i + 1) +
                                     " has " + std::to_string(t.samples) + " samples, the first " +
                                     std::to_string(summary_.samples) +
                                     " (a trace file needs one length)");
            } else if (t.interval_us != summary_.interval_us) {
                return fail(err, "trace " + std::to_string(i + 1) +
                                     " has another sample interval than the first");
            }
            traces_.push_back(std::move(t));
        }
        summary_.traces = n;
        std::string formats;
        std::map<int, bool> seen;
        for (const Trace& t : traces_) seen[t.format] = true;
        for (auto& [code, yes] : seen) {
            if (!formats.empty()) formats += " and ";
            formats += format_name(code);
        }
        summary_.format = std::string("SEG-2, ") + (order_ == Endian::kBig ? "big" : "little") +
                          "-endian, " + formats + " samples";
        return true;
    }

    const FormatSummary& summary() const override { return summary_; }

    bool read(int64_t i, InputTrace& out, bool with_samples, std::string& err) override {
        const Trace& t = traces_[static_cast<size_t>(i)];
        out = t.header;
        if (!with_samples) return true;
        out.samples.resize(static_cast<size_t>(t.samples));
        if (!fetch(t.data, bytes_for(t.format, t.samples), err)) return false;
        const unsigned char* p = samples_.data();
        for (int k = 0; k < t.samples; ++k) {
            double v = 0;
            switch (t.format) {
                case 1:
                    v = static_cast<int16_t>(load16(p + 2 * k, order_));
                    break;
                case 2:
                    v = static_cast<int32_t>(load32(p + 4 * k, order_));
                    break;
                case 3:
                    v = packed20(p, k);
                    break;
                case 4:
                    v = bits_to_float(load32(p + 4 * k, order_));
                    break;
                case 5:
                    v = bits_to_double(load64(p + 8 * k, order_));
                    break;
            }
            out.samples[static_cast<size_t>(k)] = v * t.descale;
        }
        (void)err;
        return true;
    }

  private:
    // The one SEG-2 file held open for reading samples, shared by the
    // readers of an import (a line may have more files than a process may
    // have open): taken over by the reader that reads next.
    struct OpenFile {
        std::mutex m;
        const Seg2Reader* owner = nullptr;
        int fd = -1;
    };
    static OpenFile& open_file() {
        static OpenFile f;
        return f;
    }
    static void release_file(const Seg2Reader* r) {
        OpenFile& f = open_file();
        std::lock_guard lock(f.m);
        if (f.owner != r) return;
        ::close(f.fd);
        f.fd = -1;
        f.owner = nullptr;
    }

    // Reads n bytes from byte `at` of the file into samples_.  A file now
    // shorter than when it was opened is an error naming both sizes.
    bool fetch(size_t at, size_t n, std::string& err) {
        OpenFile& f = open_file();
        std::lock_guard lock(f.m);
        if (f.owner != this) {
            if (f.fd >= 0) ::close(f.fd);
            f.owner = nullptr;
            f.fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
            if (f.fd < 0)
                return fail(err, std::string("cannot open again: ") + std::strerror(errno));
            f.owner = this;
        }
        samples_.resize(n);
        size_t got = 0;
        while (got < n) {
            const ssize_t k =
                ::pread(f.fd, samples_.data() + got, n - got, static_cast<off_t>(at + got));
            if (k < 0 && errno == EINTR) continue;
            if (k < 0)
                return fail(err, "cannot read at byte " + std::to_string(at + got) + ": " +
                                     std::strerror(errno));
            if (k == 0) break;
            got += static_cast<size_t>(k);
        }
        if (got == n) return true;
        struct stat st {};
        const long long now = ::fstat(f.fd, &st) == 0 ? static_cast<long long>(st.st_size)
                                                      : static_cast<long long>(at + got);
        return fail(err, "changed during the run: it ends at byte " + std::to_string(now) +
                             ", it held " + std::to_string(measured_) + " bytes");
    }

    struct Trace {
        InputTrace header;
        int samples = 0;
        int interval_us = 0;
        int format = 0;
        size_t data = 0;  // offset of the data block
        double descale = 1;
    };

    static const char* format_name(int code) {
        switch (code) {
            case 1:
                return "16-bit integer";
            case 2:
                return "32-bit integer";
            case 3:
                return "20-bit packed";
            case 4:
                return "IEEE float";
            default:
                return "IEEE double";
        }
    }

    static size_t bytes_for(int format, int64_t n) {
        switch (format) {
            case 1:
                return static_cast<size_t>(2 * n);
            case 3:
                return static_cast<size_t>((n + 3) / 4 * 10);
            case 5:
                return static_cast<size_t>(8 * n);
            default:
                return static_cast<size_t>(4 * n);
        }
    }

    // Sample k of 20-bit packed data: groups of four samples in ten bytes, a
    // word of four 4-bit exponents (sample 1 in the lowest bits) and four
    // 16-bit mantissas in one's complement; the value is mantissa * 2^exponent.
    double packed20(const unsigned char* p, int k) const {
        const unsigned char* g = p + 10 * (k / 4);
        int j = k % 4;
        int e = (load16(g, order_) >> (4 * j)) & 0xF;
        uint16_t w = load16(g + 2 + 2 * j, order_);
        int m = (w & 0x8000) ? -static_cast<int>(static_cast<uint16_t>(~w) & 0x7FFF)
                             : static_cast<int>(w);
        return std::ldexp(static_cast<double>(m), e);
    }

    bool parse_trace(uint32_t i, Trace& t, std::string& err) {
        std::string which = "trace " + std::to_string(i + 1);
        size_t at = pointers_[i];
        if (at + 32 > data_.size())
            return fail(err, "truncated SEG-2 file: " + which + " lies past the end");
        if (u16(at) != 0x4422) return fail(err, which + " has no trace descriptor block id");
        uint32_t size = u16(at + 2);
        uint32_t ns = u32(at + 8);
        t.format = data_[at + 12];
        if (t.format < 1 || t.format > 5)
            return fail(err,
                        "unknown sample format code " + std::to_string(t.format) + " in " + which);
        if (size < 32 || at + size > data_.size())
            return fail(err,
                        "truncated SEG-2 file: the descriptor of " + which + " runs past the end");
        if (ns == 0 || ns > 32767)
            return fail(err, which + " has " + std::to_string(ns) +
                                 " samples (1 to 32767 can be converted)");
        t.samples = static_cast<int>(ns);
        t.data = at + size;
        if (t.data + bytes_for(t.format, ns) > data_.size())
            return fail(err, "truncated SEG-2 file: the data of " + which + " run past the end");
        Strings s = strings(at + 32, at + size);
        InputTrace& h = t.header;
        double interval = number(s, "SAMPLE_INTERVAL", 0);
        if (!(interval > 0)) return fail(err, which + " has no SAMPLE_INTERVAL");
        t.interval_us = static_cast<int>(std::lround(interval * 1e6));
        h.interval_us = t.interval_us;
        h.delay_ms = number(s, "DELAY", 0) * 1000.0;
        h.channel = static_cast<int32_t>(number(s, "CHANNEL_NUMBER", i + 1));
        h.record = static_cast<int32_t>(number(s, "SHOT_SEQUENCE_NUMBER", record_));
        h.cdp = static_cast<int32_t>(number(s, "CDP_NUMBER", 0));
        h.cdp_trace = static_cast<int32_t>(number(s, "CDP_TRACE", 0));
        h.shot_point = static_cast<int32_t>(number(s, "SOURCE_STATION_NUMBER", 0));
        h.trace_id =
            s.count("TRACE_TYPE") && s["TRACE_TYPE"].find("DEAD") != std::string::npos ? 2 : 1;
        double datum = number(s, "DATUM", 0);
        std::vector<double> src = numbers(s, "SOURCE_LOCATION"),
                            rcv = numbers(s, "RECEIVER_LOCATION");
        if (!src.empty()) h.source_x = src[0];
        if (!rcv.empty()) h.receiver_x = rcv[0];
        if (src.size() >= 3) h.source_elevation = src[2] + datum;
        if (rcv.size() >= 3) h.receiver_elevation = rcv[2] + datum;
        h.offset = std::fabs(h.receiver_x - h.source_x);
        t.descale = number(s, "DESCALING_FACTOR", 1);
        return true;
    }

    // The keyword strings from begin up to the zero offset that ends them (or
    // end): keyword, blank, value; the value stops at the string terminator.
    Strings strings(size_t begin, size_t end) const {
        Strings s;
        size_t at = begin;
        while (at + 2 <= end && at + 2 <= data_.size()) {
            uint32_t len = u16(at);
            if (len < 2 || at + len > data_.size()) break;
            std::string text(reinterpret_cast<const char*>(data_.data()) + at + 2, len - 2);
            size_t stop = text.find(term_);
            if (stop != std::string::npos) text.erase(stop);
            size_t blank = text.find_first_of(" \t");
            if (blank != std::string::npos) {
                size_t v = text.find_first_not_of(" \t", blank);
                s[text.substr(0, blank)] = v == std::string::npos ? "" : text.substr(v);
            }
            at += len;
        }
        return s;
    }

    static std::vector<double> numbers(const Strings& s, const std::string& key) {
        std::vector<double> v;
        auto it = s.find(key);
        if (it == s.end()) return v;
        std::istringstream in(it->second);
        double x;
        while (in >> x) v.push_back(x);
        return v;
    }
    static double number(const Strings& s, const std::string& key, double dflt) {
        std::vector<double> v = numbers(s, key);
        return v.empty() ? dflt : v[0];
    }

    uint32_t u16(size_t at) const { return load16(data_.data() + at, order_); }
    uint32_t u32(size_t at) const { return load32(data_.data() + at, order_); }

    bool fail(std::string& err, const std::string& what) {
        err = what;
        return false;
    }

    std::vector<unsigned char> data_;     // the whole file while it is parsed
    std::vector<unsigned char> samples_;  // the data block of the trace read last
    std::string path_;
    int64_t measured_ = 0;  // the file's size when it was opened
    Endian order_ = Endian::kLittle;
    std::string term_;
    std::vector<uint32_t> pointers_;
    std::vector<Trace> traces_;
    int record_ = 0;
    FormatSummary summary_;
};

}  // namespace

std::unique_ptr<TraceReader> open_seg2(const std::string& path, int fallback_record,
                                       std::string& err) {
    auto r = std::make_unique<Seg2Reader>();
    if (!r->open(path, fallback_record, err)) return nullptr;
    return r;
}

}  // namespace seisconv
