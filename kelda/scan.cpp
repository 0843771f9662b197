#include "kelda/scan.h"

#include <algorithm>

#include "common/convert.h"
#include "kelda/delay.h"
#include "kelda/moveout.h"

namespace kelda {

using seis::Header;
using seis::word;

namespace {

// The state of one panel: the header and samples last read, the work arrays.
class Panel {
  public:
    Panel(std::FILE* inp, const InputData& d, std::FILE* out, const ScanParams& p,
          std::FILE* progress)
        : inp_(inp),
          d_(d),
          out_(out),
          p_(p),
          progress_(progress),
          amp_(static_cast<size_t>(d.msam)),
          values_(static_cast<size_t>(p.nsamp)),
          dnew_(static_cast<size_t>(p.nsamp)),
          neew_(static_cast<size_t>(p.nsamp)),
          blank_(static_cast<size_t>(p.nsamp), 0),
          dt_(sample_interval_seconds(d.sample_interval())),
          places_(d.msam, p.nsamp, p.factor) {}

    // One panel: the group's traces at one velocity, then the separator.
    std::string run(int first, int limit, int velocity) {
        const int64_t start = d_.trace_offset[static_cast<size_t>(first - d_.cdpfs_data)];
        if (seis::seek64(inp_, start * d_.trace_length(), SEEK_SET) != 0) return read_error();
        std::fprintf(progress_, "\n%7d:", velocity);

        int cur = 0;    // CDP being stacked
        int count = 0;  // live traces summed into it
        for (;;) {
            seis::TraceRead r = seis::read_trace(inp_, trh_, amp_);
            // A read error is no end of the data: the scan would look whole.
            if (r == seis::TraceRead::kEnd && std::ferror(inp_)) return read_error();
            if (r == seis::TraceRead::kEnd) break;
            if (r != seis::TraceRead::kOk) return read_error();
            const int cdp = word(trh_, seis::kCdp);
            if (cdp >= limit) break;
            if (word(trh_, seis::kTraceId) != seis::kLiveTrace) continue;
            if (p_.delay) account_delay(trh_, amp_);
            apply_moveout(amp_, values_,
                          places_.places(zero_time_moveout(word(trh_, seis::kOffset),
                                                           word(trh_, seis::kHorizontalMultiplier),
                                                           dt_, velocity)));
            if (!p_.stack) {
                truncate_samples(values_, neew_);
                Header h = trh_;
                word(h, seis::kRecordIndexCode) = seis::kCdpGatherData;
                if (!write(h, neew_)) return write_error();
                std::fprintf(progress_, "%4d", cdp);
                continue;
            }
            if (count > 0 && cdp != cur) {
                if (!write_stack(cur, count)) return write_error();
                count = 0;
            }
            if (count == 0) std::fill(dnew_.begin(), dnew_.end(), 0.0f);
            cur = cdp;
            ++count;
            for (size_t i = 0; i < dnew_.size(); ++i) dnew_[i] += values_[i];
        }
        if (count > 0 && !write_stack(cur, count)) return write_error();

        Header h = trh_;
        word(h, seis::kCdp) = static_cast<int16_t>(velocity);
        word(h, seis::kTraceId) = seis::kSeparatorTrace;
        if (p_.delay) word(h, seis::kDelay) = 0;
        word(h, seis::kEndOfRecord) = 1;
        if (!write(h, blank_)) return write_error();
        std::fflush(progress_);
        return {};
    }

  private:
    // The stacked trace carries the header last read, marked as a live stack
    // of its own CDP.
    bool write_stack(int cdp, int count) {
        for (size_t i = 0; i < dnew_.size(); ++i) dnew_[i] /= static_cast<float>(count);
        truncate_samples(dnew_, neew_);
        Header h = trh_;
        word(h, seis::kRecordIndexCode) = seis::kCdpStackData;
        word(h, seis::kCdp) = static_cast<int16_t>(cdp);
        if (p_.delay) word(h, seis::kDelay) = 0;  // the header read last may be the next CDP's
        word(h, seis::kTraceId) = seis::kLiveTrace;
        word(h, seis::kEndOfRecord) = 1;
        if (!write(h, neew_)) return false;
        std::fprintf(progress_, "%4d", cdp);
        return true;
    }

    bool write(Header& h, std::span<const int16_t> samples) {
        word(h, seis::kSampleCount) = static_cast<int16_t>(p_.nsamp);
        return seis::write_trace(out_, h, samples);
    }

    static std::string read_error() { return "\nERROR: Cannot read the input data!"; }
    static std::string write_error() { return "\nERROR: Cannot write the output data!"; }

    std::FILE* inp_;
    const InputData& d_;
    std::FILE* out_;
    const ScanParams& p_;
    std::FILE* progress_;
    Header trh_{};
    std::vector<int16_t> amp_;
    std::vector<float> values_;
    std::vector<float> dnew_;
    std::vector<int16_t> neew_;
    std::vector<int16_t> blank_;
    float dt_;
    MoveoutCache places_;  // the moveout of every offset and velocity met, worked out once
};

}  // namespace

std::string scan(std::FILE* inp, const InputData& d, std::FILE* out, const ScanParams& p,
                 std::FILE* progress) {
    Panel panel(inp, d, out, p, progress);
    for (int g = 0; g < p.groups; ++g) {
        const int first = p.group_first(g);
        const int limit = first + p.group_size;
        std::fprintf(progress, "\nVELOCITY: CDPs");
        for (int v : p.velocities) {
            std::string err = panel.run(first, limit, v);
            if (!err.empty()) return err;
        }
        std::fprintf(progress, "\n");
    }
    return {};
}

}  // namespace kelda
