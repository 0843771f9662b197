/*
 * Reads and writes SU traces, each a 240-byte header followed by 4-byte IEEE floats, in either
 * byte order. Opening takes the sample count from the first header and checks it against the
 * file's size, which fixes one length for all traces; reading then finds a trace by
 * multiplication. The shared SEG-Y header code works on big-endian bytes, so little-endian headers
 * are swapped before decoding and after encoding, while samples are converted one at a time.
 */
#include "seisconv/su.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "seisconv/segy_header.h"
#include "seisconv/traces.h"

namespace seisconv {

namespace {

// Reads share one stream position and buf_, so two threads must not read through the same reader
// at once.
class SuReader : public TraceReader {
  public:
    ~SuReader() override {
        if (f_) std::fclose(f_);
    }

    bool open(const std::string& path, bool big, std::string& err) {
        order_ = big ? Endian::kBig : Endian::kLittle;
        f_ = std::fopen(path.c_str(), "rb");
        if (!f_) return fail(err, "cannot open");
        unsigned char h[kSegyTraceHeader];
        if (std::fread(h, 1, sizeof h, f_) != sizeof h)
            return fail(err, "truncated SU file: no whole header");
        if (seis::seek64(f_, 0, SEEK_END) != 0) return fail(err, "cannot read");
        int64_t size = seis::tell64(f_);
        // Taken from the header still in file order, hence load16 with order_ rather than
        // header_samples, which needs big-endian bytes.
        samples_ = load16(h + 114, order_);
        if (samples_ <= 0 || samples_ > 32767)
            return fail(err, "the first trace has " + std::to_string(samples_) +
                                 " samples (1 to 32767 can be converted)");
        // With 1000 samples a trace takes 240 + 4000 = 4240 bytes.
        tsize_ = kSegyTraceHeader + 4 * static_cast<int64_t>(samples_);
        // A whole header was read, so size is at least 240 and a zero remainder means at least one
        // trace. A file holding a header alone is refused here.
        if (size % tsize_ != 0)
            return fail(err, "truncated SU file: " + std::to_string(size % tsize_) +
                                 " bytes after the last whole trace of " +
                                 std::to_string(samples_) + " samples");
        summary_.traces = size / tsize_;
        size_ = size;
        summary_.samples = samples_;
        summary_.interval_us = load16(h + 116, order_);
        summary_.format =
            std::string("SU, ") + (big ? "big" : "little") + "-endian, IEEE float samples";
        buf_.resize(static_cast<size_t>(tsize_));
        return true;
    }

    const FormatSummary& summary() const override { return summary_; }

    bool read(int64_t i, InputTrace& t, bool with_samples, std::string& err) override {
        // Each read seeks first, so traces can be taken in any order. Without samples only the 240
        // header bytes are read.
        if (seis::seek64(f_, i * tsize_, SEEK_SET) != 0 ||
            std::fread(buf_.data(), 1, with_samples ? buf_.size() : kSegyTraceHeader, f_) !=
                (with_samples ? buf_.size() : kSegyTraceHeader)) {
            // Cut by another program after it was measured: said as such,
            // with the byte it now ends at.
            struct stat st {};
            if (::fstat(fileno(f_), &st) == 0 && st.st_size < size_)
                err = "changed during the run: it ends at byte " + std::to_string(st.st_size) +
                      ", it held " + std::to_string(size_) + " bytes (trace " +
                      std::to_string(i + 1) + " cannot be read)";
            else
                err = "cannot read trace " + std::to_string(i + 1) + " (at byte " +
                      std::to_string(i * tsize_) + ")" +
                      (std::ferror(f_) ? std::string(": ") + std::strerror(errno) : "");
            return false;
        }
        // The header is swapped in a copy; buf_ stays in file order, as load32 expects for the
        // samples below.
        char h[kSegyTraceHeader];
        std::memcpy(h, buf_.data(), sizeof h);
        if (order_ == Endian::kLittle) swap_trace_header(h);
        int ns = header_samples(h);
        // Trace positions are multiples of tsize_, so a differing count would put every later
        // trace at the wrong byte. A count of 0 is refused too.
        if (ns != samples_) {
            err = "traces of unequal length: trace " + std::to_string(i + 1) + " has " +
                  std::to_string(ns) + " samples, the first " + std::to_string(samples_);
            return false;
        }
        decode_trace_header(h, t);
        // SU has no binary header to fall back on for the interval.
        if (t.interval_us == 0) {
            err = "no sample interval in trace " + std::to_string(i + 1);
            return false;
        }
        if (!with_samples) return true;
        t.samples.resize(static_cast<size_t>(samples_));
        const unsigned char* p = buf_.data() + kSegyTraceHeader;
        for (int k = 0; k < samples_; ++k)
            t.samples[static_cast<size_t>(k)] = bits_to_float(load32(p + 4 * k, order_));
        return true;
    }

  private:
    bool fail(std::string& err, const std::string& what) {
        err = what;
        return false;
    }

    std::FILE* f_ = nullptr;
    Endian order_ = Endian::kLittle;
    int samples_ = 0;
    int64_t tsize_ = 0;
    int64_t size_ = 0;  // the file's size when it was measured
    std::vector<unsigned char> buf_;
    FormatSummary summary_;
};

}  // namespace

// On failure the reader is destroyed, which closes the file if it was opened.
std::unique_ptr<TraceReader> open_su(const std::string& path, bool big_endian, std::string& err) {
    auto r = std::make_unique<SuReader>();
    if (!r->open(path, big_endian, err)) return nullptr;
    return r;
}

// The header's sample count comes from w, not from samples.size(), so the two must agree for the
// output to be readable. True means the stream took all the bytes; buffered data can still fail to
// reach the disk at a later flush or close.
bool SuWriter::write(const seis::Header& w, int64_t number, const std::vector<float>& samples) {
    buf_.resize(kSegyTraceHeader + 4 * samples.size());
    char* h = reinterpret_cast<char*>(buf_.data());
    encode_trace_header(w, number, h);
    // From byte 181 SU keeps fields of its own (floats such as d1 and f1):
    // they are left 0.
    std::fill(h + 180, h + kSegyTraceHeader, 0);
    if (order_ == Endian::kLittle) swap_trace_header(h);
    unsigned char* p = buf_.data() + kSegyTraceHeader;
    for (size_t k = 0; k < samples.size(); ++k)
        store32(p + 4 * k, float_to_bits(samples[k]), order_);
    return std::fwrite(buf_.data(), 1, buf_.size(), f_) == buf_.size();
}

}  // namespace seisconv
