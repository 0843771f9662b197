// SEG-Y input through libsegyio: revision 0, 1 and 2 files in either byte
// order, samples in IBM float, IEEE float, 32-, 16- or 8-bit integers, the
// textual header in EBCDIC or ASCII and any extended textual headers skipped
// (segyio's first-trace offset counts them).  segyio addresses traces by a
// fixed size: the binary header's sample count where the file's size fits
// it (trace headers that say otherwise are counted in a warning), else the
// first trace header's where the size fits that; a file that fits neither is
// refused.
//
// The traces are read through a bounded window of the file (whole traces by
// positioned reads), never a mapping of all of it: the memory stays the
// same whatever the file's size, and a file cut under the run is a short
// read, reported with the byte it now ends at.
#include <fcntl.h>
#include <segyio/segy.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "seisconv/batch_io.h"
#include "seisconv/bytes.h"
#include "seisconv/ibm_float.h"
#include "seisconv/segy_header.h"
#include "seisconv/traces.h"

namespace seisconv {

namespace {

const char* format_name(int code) {
    switch (code) {
        case SEGY_IBM_FLOAT_4_BYTE:
            return "IBM float";
        case SEGY_SIGNED_INTEGER_4_BYTE:
            return "32-bit integer";
        case SEGY_SIGNED_SHORT_2_BYTE:
            return "16-bit integer";
        case SEGY_IEEE_FLOAT_4_BYTE:
            return "IEEE float";
        case SEGY_SIGNED_CHAR_1_BYTE:
            return "8-bit integer";
        default:
            return nullptr;
    }
}

// The window's size: enough whole traces that a positioned read costs
// little per trace, little memory.
constexpr size_t kWindowBytes = size_t{1} << 20;

class SegyReader : public TraceReader {
  public:
    ~SegyReader() override {
        if (fp_) segy_close(fp_);
        if (fd_ >= 0) ::close(fd_);
    }

    bool open(const std::string& path, bool big, std::string& err) {
        path_ = path;
        big_ = big;
        // The textual header's code: EBCDIC "C" (0xC3) or ASCII.
        unsigned char first = 0;
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            if (std::fread(&first, 1, 1, f) != 1) first = 0;
            std::fclose(f);
        }
        fp_ = segy_open(path.c_str(), "rb");
        if (!fp_) return fail(err, "cannot open");
        if (!big && segy_set_format(fp_, SEGY_LSB) != SEGY_OK)
            return fail(err, "cannot set the byte order");
        char bin[SEGY_BINARY_HEADER_SIZE];
        if (segy_binheader(fp_, bin) != SEGY_OK)
            return fail(err, "truncated SEG-Y file: no binary header");
        format_ = segy_format(bin);
        const char* fname = format_name(format_);
        if (!fname) return fail(err, "unknown sample format code " + std::to_string(format_));
        if (segy_set_format(fp_, format_ | (big ? SEGY_MSB : SEGY_LSB)) != SEGY_OK)
            return fail(err, "cannot use sample format code " + std::to_string(format_));
        // The sample count: the binary header's where the file's size fits
        // it, else the first trace header's where the size fits that.
        const int binary_samples = segy_samples(bin);
        trace0_ = segy_trace0(bin);
        struct stat st {};
        const long long size = ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
        const long long data = size - trace0_;
        int header_count = 0;
        if (data >= SEGY_TRACE_HEADER_SIZE) {
            char h[SEGY_TRACE_HEADER_SIZE];
            if (segy_traceheader(fp_, 0, h, trace0_, 0) == SEGY_OK)
                header_count = header_samples(h);
        }
        auto fits = [&](int ns) {
            if (ns <= 0 || ns > 32767) return false;
            const long long trace = SEGY_TRACE_HEADER_SIZE + segy_trsize(format_, ns);
            return data >= trace && data % trace == 0;
        };
        int32_t rev = 0, interval = 0;
        segy_get_bfield(bin, SEGY_BIN_SEGY_REVISION, &rev);
        segy_get_bfield(bin, SEGY_BIN_INTERVAL, &interval);
        int32_t measurement = 0;
        segy_get_bfield(bin, SEGY_BIN_MEASUREMENT_SYSTEM, &measurement);
        if (measurement == 1) summary_.length_unit = 1;
        if (measurement == 2) summary_.length_unit = 0;
        summary_.interval_us = static_cast<uint16_t>(interval);
        int major = (static_cast<uint32_t>(rev) >> 8) & 0xFF;
        summary_.format = "SEG-Y rev " + std::to_string(major) + ", " + (big ? "big" : "little") +
                          "-endian, " + fname + " samples, " +
                          (first == 0xC3 ? "EBCDIC" : "ASCII") + " textual header";
        summary_.samples = binary_samples;
        if (fits(binary_samples)) {
            samples_ = binary_samples;
        } else if (fits(header_count)) {
            samples_ = header_count;
            if (binary_samples != 0)
                summary_.warnings.push_back(
                    "the binary header gives " + std::to_string(binary_samples) +
                    " samples per trace, the trace headers and the file's size " +
                    std::to_string(header_count) + ": read by the trace headers");
        } else if (binary_samples <= 0 || binary_samples > 32767) {
            return late("the binary header gives " + std::to_string(binary_samples) +
                        " samples per trace (1 to 32767 can be converted)");
        } else if (data < SEGY_TRACE_HEADER_SIZE + segy_trsize(format_, binary_samples)) {
            return late("truncated SEG-Y file: no whole trace (" + std::to_string(size) +
                        " bytes)");
        } else if (header_count != 0 && header_count != binary_samples) {
            return late("traces of unequal length: trace 1 has " + std::to_string(header_count) +
                        " samples, the binary header " + std::to_string(binary_samples) +
                        ", and the file's " + std::to_string(data) +
                        " bytes of traces are a whole number of traces of neither "
                        "(file size " +
                        std::to_string(size) + " bytes)");
        } else {
            samples_ = binary_samples;
        }
        summary_.samples = samples_;
        trsize_ = segy_trsize(format_, samples_);
        int traces = 0;
        int rc = segy_traces(fp_, &traces, trace0_, trsize_);
        if (rc == SEGY_TRACE_SIZE_MISMATCH) {
            // A trace header that says another length names the trace;
            // else the file is cut.
            const long long whole = data / (SEGY_TRACE_HEADER_SIZE + trsize_);
            for (long long i = 0; i < whole; ++i) {
                char h[SEGY_TRACE_HEADER_SIZE];
                if (segy_traceheader(fp_, static_cast<int>(i), h, trace0_, trsize_) != SEGY_OK)
                    break;
                const int ns = header_samples(h);
                if (ns == 0 || ns == samples_) continue;
                return late("traces of unequal length: trace " + std::to_string(i + 1) + " has " +
                            std::to_string(ns) + " samples, the binary header " +
                            std::to_string(binary_samples) + ", and the file's " +
                            std::to_string(data) +
                            " bytes of traces are a whole number of neither (file "
                            "size " +
                            std::to_string(size) + " bytes)");
            }
            return late("truncated SEG-Y file: the " + std::to_string(data) +
                        " bytes after the headers are not a whole number of " +
                        std::to_string(samples_) + "-sample traces (" +
                        std::to_string(data % (SEGY_TRACE_HEADER_SIZE + trsize_)) +
                        " bytes left over)");
        }
        if (rc != SEGY_OK || traces <= 0) return late("truncated SEG-Y file: no whole trace");
        summary_.traces = traces;
        buf_.resize(static_cast<size_t>(trsize_));
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return fail(err, "cannot open");
        bytes_ = trace0_ + static_cast<int64_t>(traces) * stride();
        // Trace headers that say another sample count than the one read by:
        // counted once, in one warning.
        int64_t disagree = 0;
        int said = 0;
        for (int i = 0; i < traces; ++i) {
            char h[SEGY_TRACE_HEADER_SIZE];
            std::string why;
            if (!header(i, h, why)) break;
            const int ns = header_samples(h);
            if (ns == 0 || ns == samples_) continue;
            if (disagree++ == 0) said = ns;
        }
        if (disagree > 0)
            summary_.warnings.push_back(std::to_string(disagree) + " of " + std::to_string(traces) +
                                        " trace headers give another sample count (" +
                                        std::to_string(said) + (disagree > 1 ? " first" : "") +
                                        ") than the binary header and the file's size (" +
                                        std::to_string(samples_) + "): read by the binary header");
        // A big-endian file is read through the window alone: segyio's own
        // stream is closed, so an import of many files holds one descriptor
        // a file.
        if (big_) {
            segy_close(fp_);
            fp_ = nullptr;
        }
        return true;
    }

    const FormatSummary& summary() const override { return summary_; }

    bool read(int64_t i, InputTrace& t, bool with_samples, std::string& err) override {
        char h[SEGY_TRACE_HEADER_SIZE];
        if (!header(i, h, err) || (with_samples && !read_raw(i, buf_.data(), err))) return false;
        decode_trace_header(h, t);
        if (t.interval_us == 0) t.interval_us = summary_.interval_us;
        if (t.interval_us == 0) {
            err = "no sample interval in trace " + std::to_string(i + 1) +
                  " nor in the binary header";
            return false;
        }
        if (!with_samples) return true;
        return convert(t.samples);
    }

    bool read_samples(int64_t i, std::vector<double>& samples, std::string& err) override {
        if (!read_raw(i, buf_.data(), err)) return false;
        return convert(samples);
    }

    size_t raw_bytes() const override { return static_cast<size_t>(trsize_); }

    // The samples as segyio hands them over: big-endian, whatever the
    // file's order (a little-endian file's samples are turned round).
    bool read_raw(int64_t i, char* raw, std::string& err) override {
        const char* at = window_at(i, err);
        if (!at) return false;
        std::memcpy(raw, at + SEGY_TRACE_HEADER_SIZE, static_cast<size_t>(trsize_));
        if (!big_) to_big_endian(raw);
        return true;
    }

    // The samples as segyio reads them into reals: IBM floats by bit
    // arithmetic (seisconv/ibm_float.h), the other formats put in the host's
    // order by segy_to_native in a copy.  Touches nothing of the reader's
    // own.
    void decode(const char* raw, double* out) const override {
        const size_t n = static_cast<size_t>(samples_);
        if (format_ == SEGY_IBM_FLOAT_4_BYTE) {
            // segyio hands the samples over big-endian, as in the file.
            float chunk[512];
            for (size_t k0 = 0; k0 < n; k0 += 512) {
                const size_t m = std::min<size_t>(512, n - k0);
                ibm_to_floats(reinterpret_cast<const unsigned char*>(raw) + 4 * k0, m, true, chunk);
                for (size_t k = 0; k < m; ++k) out[k0 + k] = chunk[k];
            }
            return;
        }
        std::vector<char> b(raw, raw + trsize_);
        segy_to_native(format_, samples_, b.data());
        to_reals(b.data(), out);
    }

  private:
    int64_t stride() const { return SEGY_TRACE_HEADER_SIZE + static_cast<int64_t>(trsize_); }

    // Trace i's header as segyio reads it: a big-endian file's bytes as they
    // are, taken from the window; a little-endian file's through segyio,
    // which turns each field round.
    bool header(int64_t i, char* h, std::string& err) {
        if (!big_) {
            if (segy_traceheader(fp_, static_cast<int>(i), h, trace0_, trsize_) == SEGY_OK)
                return true;
            return cut_or_unread(i, err);
        }
        const char* at = window_at(i, err);
        if (!at) return false;
        std::memcpy(h, at, SEGY_TRACE_HEADER_SIZE);
        return true;
    }

    // Where trace i (header and samples) lies in the window, the window
    // moved on to it when it lies outside: whole traces from i on, within
    // the traces measured at the start.  Reading on from the window fills
    // it (as many traces as fit, at least one); a jump elsewhere (records
    // taken out of the file's order) reads the one trace, so that scattered
    // traces cost no more than themselves.
    const char* window_at(int64_t i, std::string& err) {
        if (i < first_ || i >= first_ + held_) {
            const bool onward = held_ == 0 || i == first_ + held_;
            const int64_t fit = std::max<int64_t>(1, static_cast<int64_t>(kWindowBytes) / stride());
            const int64_t count = std::min(onward ? fit : 1, summary_.traces - i);
            if (i < 0 || count <= 0) {
                err = "no trace " + std::to_string(i + 1);
                return nullptr;
            }
            window_.resize(static_cast<size_t>(count * stride()));
            held_ = 0;
            if (!read_at(fd_, window_.data(), window_.size(), trace0_ + i * stride())) {
                cut_or_unread(i, err);
                return nullptr;
            }
            first_ = i;
            held_ = count;
        }
        return window_.data() + (i - first_) * stride();
    }

    // The error of a trace that could not be read: the file cut under the
    // run (the byte it now ends at and the bytes it held), else the trace
    // and its byte.
    bool cut_or_unread(int64_t i, std::string& err) const {
        const int64_t at = trace0_ + i * stride();
        struct stat st {};
        if (::fstat(fd_, &st) == 0 && st.st_size < bytes_)
            err = "changed during the run: it ends at byte " + std::to_string(st.st_size) +
                  ", it held " + std::to_string(bytes_) + " bytes (trace " + std::to_string(i + 1) +
                  " at byte " + std::to_string(at) + ")";
        else
            err = "cannot read trace " + std::to_string(i + 1) + " at byte " + std::to_string(at);
        return false;
    }

    // Turns each sample of raw (trsize_ bytes, little-endian) round.
    void to_big_endian(char* raw) const {
        const size_t width = format_ == SEGY_SIGNED_SHORT_2_BYTE  ? 2
                             : format_ == SEGY_SIGNED_CHAR_1_BYTE ? 1
                                                                  : 4;
        if (width == 1) return;
        for (size_t k = 0; k + width <= static_cast<size_t>(trsize_); k += width)
            std::reverse(raw + k, raw + k + width);
    }

    // The samples of buf_ as reals: segy_to_native leaves floats and
    // integers in the host's order.
    bool convert(std::vector<double>& out) {
        out.resize(static_cast<size_t>(samples_));
        if (format_ == SEGY_IBM_FLOAT_4_BYTE) {
            // segyio hands the samples over big-endian, as in the file.
            floats_.resize(out.size());
            ibm_to_floats(reinterpret_cast<const unsigned char*>(buf_.data()), out.size(), true,
                          floats_.data());
            for (size_t k = 0; k < out.size(); ++k) out[k] = floats_[k];
            return true;
        }
        segy_to_native(format_, samples_, buf_.data());
        to_reals(buf_.data(), out.data());
        return true;
    }

    // Samples in the host's order as reals.
    void to_reals(const char* b, double* out) const {
        const size_t n = static_cast<size_t>(samples_);
        switch (format_) {
            case SEGY_SIGNED_INTEGER_4_BYTE:
                for (size_t k = 0; k < n; ++k) {
                    int32_t v;
                    std::memcpy(&v, b + 4 * k, 4);
                    out[k] = v;
                }
                break;
            case SEGY_SIGNED_SHORT_2_BYTE:
                for (size_t k = 0; k < n; ++k) {
                    int16_t v;
                    std::memcpy(&v, b + 2 * k, 2);
                    out[k] = v;
                }
                break;
            case SEGY_SIGNED_CHAR_1_BYTE:
                for (size_t k = 0; k < n; ++k) out[k] = static_cast<signed char>(b[k]);
                break;
            default:
                for (size_t k = 0; k < n; ++k) {
                    float v;
                    std::memcpy(&v, b + 4 * k, 4);
                    out[k] = v;
                }
        }
    }

    // A file whose headers were read but whose traces cannot be: the reader
    // stays, for info to show what it read, with the problem in its summary.
    bool late(const std::string& what) {
        summary_.problem = what;
        summary_.traces = 0;
        return true;
    }

    bool fail(std::string& err, const std::string& what) {
        err = what;
        return false;
    }

    std::string path_;
    bool big_ = true;
    segy_file* fp_ = nullptr;
    int fd_ = -1;
    int64_t bytes_ = 0;  // the file's size as measured: the last trace's end
    // The window: traces first_ to first_ + held_ - 1, whole.
    std::vector<char> window_;
    int64_t first_ = 0, held_ = 0;
    int format_ = 0;
    int samples_ = 0;
    long trace0_ = 0;
    int trsize_ = 0;
    std::vector<char> buf_;
    std::vector<float> floats_;
    FormatSummary summary_;
};

}  // namespace

std::unique_ptr<TraceReader> open_segy(const std::string& path, bool big_endian, std::string& err) {
    auto r = std::make_unique<SegyReader>();
    if (!r->open(path, big_endian, err)) return nullptr;
    return r;
}

}  // namespace seisconv
