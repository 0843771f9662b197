#include "kelda/scan.h"

#include <algorithm>
#include <array>
#include <memory>

#include "common/amplitude.h"
#include "common/convert.h"
#include "common/parallel.h"
#include "common/trace_io.h"
#include "dsp/scan_moveout.h"
#include "kelda/delay.h"

namespace kelda {

using namespace seis::scan;

using seis::Header;
using seis::word;

namespace {

// Input and work arrays of one batch stay near this size: enough traces to
// give every thread a share, little memory.
constexpr size_t kBatchBytes = size_t{4} << 20;
constexpr size_t kMaxBatchTraces = 1024;
// Output bytes between two starts of their write-back.
constexpr int64_t kWritebackStep = int64_t{16} << 20;

// Live traces of a panel read in one go, moved out together and written in
// the order they were read.
struct Batch {
    size_t count = 0;                // live traces held
    std::vector<Header> headers;     // their headers, the delay accounted
    std::vector<int16_t> amp;        // input samples, msam a trace
    std::vector<float> values;       // moved-out values, nsamp a trace (panels with stack)
    std::vector<int16_t> truncated;  // output samples, nsamp a trace (panels without stack)
    std::vector<std::shared_ptr<const MoveoutPlaces>> places;
};

// The state of one panel: the header last read, the stack being summed and
// the batches.  The panel's traces pass through three stages: read (the
// file in order), work (the moveout of every trace of a batch, on all
// threads) and write (the output and the stack, in order), so the output is
// the same whatever the number of threads.
class Panel {
  public:
    Panel(std::FILE* inp, const InputData& d, std::FILE* out, const ScanParams& p,
          std::FILE* progress)
        : inp_(inp),
          d_(d),
          out_(out),
          p_(p),
          progress_(progress),
          msam_(static_cast<size_t>(d.msam)),
          nsamp_(static_cast<size_t>(p.nsamp)),
          // No larger than the file: a small file does not pay for clearing
          // three full batches.
          batch_traces_(std::clamp<size_t>(
              std::min<size_t>(kBatchBytes / (6 * msam_ + 8 * nsamp_ + 1),
                               static_cast<size_t>(std::max<int64_t>(d.traces, 1))),
              1, kMaxBatchTraces)),
          dnew_(nsamp_),
          neew_(nsamp_),
          blank_(nsamp_, 0),
          dt_(sample_interval_seconds(d.sample_interval())),
          places_(d.msam, p.nsamp, p.factor) {
        for (Batch& b : batches_) {
            b.headers.resize(batch_traces_);
            b.amp.resize(batch_traces_ * msam_);
            if (p.stack)
                b.values.resize(batch_traces_ * nsamp_);
            else
                b.truncated.resize(batch_traces_ * nsamp_);
            b.places.resize(batch_traces_);
        }
    }

    // One panel: the group's traces at one velocity, then the separator.
    std::string run(int first, int limit, int velocity) {
        const int64_t start = d_.trace_offset[static_cast<size_t>(first - d_.cdpfs_data)];
        if (seis::seek64(inp_, start * d_.trace_length(), SEEK_SET) != 0) return read_error();
        std::fprintf(progress_, "\n%7d:", velocity);

        limit_ = limit;
        velocity_ = velocity;
        ended_ = read_failed_ = write_failed_ = false;
        cur_ = 0;
        count_ = 0;
        seis::run_pipeline({[this](int slot) { return read(batches_[static_cast<size_t>(slot)]); },
                            [this](int slot) { work(batches_[static_cast<size_t>(slot)]); },
                            [this](int slot) { write(batches_[static_cast<size_t>(slot)]); }},
                           p_.threads);
        // A failed write comes before a failed read of a later trace.
        if (write_failed_) return write_error();
        if (read_failed_) {
            const std::string cut = cut_error(inp_, d_);
            return cut.empty() ? read_error() : cut;
        }
        if (count_ > 0 && !write_stack(cur_, count_, trh_)) return write_error();

        Header h = trh_;
        word(h, seis::kCdp) = static_cast<int16_t>(velocity);
        word(h, seis::kTraceId) = seis::kSeparatorTrace;
        seis::reset_kept_factor(h);  // no amplitudes
        if (p_.delay) word(h, seis::kDelay) = 0;
        word(h, seis::kEndOfRecord) = 1;
        if (!write(h, blank_)) return write_error();
        std::fflush(progress_);
        return {};
    }

  private:
    // Reads the next live traces of the group into b; false when there are
    // none.  The group ends at the first trace of a later CDP, at the end of
    // the file or at a read error (a read error is no end of the data: the
    // scan would look whole); the traces before it are still moved out and
    // written.
    bool read(Batch& b) {
        b.count = 0;
        while (!ended_ && !write_failed_ && b.count < batch_traces_) {
            const std::span<int16_t> amp(b.amp.data() + b.count * msam_, msam_);
            const seis::TraceRead r = seis::read_trace(inp_, trh_, amp);
            // The end of the file is the end of the data only where it was
            // measured to be.
            if (r == seis::TraceRead::kEnd && !std::ferror(inp_) && cut_error(inp_, d_).empty()) {
                ended_ = true;
            } else if (r != seis::TraceRead::kOk) {
                ended_ = read_failed_ = true;
            } else if (word(trh_, seis::kCdp) >= limit_) {
                ended_ = true;
            } else if (word(trh_, seis::kTraceId) == seis::kLiveTrace) {
                if (p_.delay) account_delay(trh_, amp);
                b.headers[b.count++] = trh_;
            }
        }
        return b.count > 0;
    }

    // The moveout of every trace of b: the places not yet kept are worked
    // out first, each once, then every trace is moved out; both on all
    // threads, each trace or g wholly in one.
    void work(Batch& b) {
        std::vector<float> missing;          // each g without places, once
        std::vector<size_t> which(b.count);  // a trace's g in missing
        for (size_t t = 0; t < b.count; ++t) {
            const Header& h = b.headers[t];
            const float g = zero_time_moveout(word(h, seis::kOffset),
                                              word(h, seis::kHorizontalMultiplier), dt_, velocity_);
            b.places[t] = places_.find(g);
            if (b.places[t]) continue;
            auto at = std::find(missing.begin(), missing.end(), g);
            which[t] = static_cast<size_t>(at - missing.begin());
            if (at == missing.end()) missing.push_back(g);
        }
        if (!missing.empty()) {
            std::vector<MoveoutPlaces> fresh(missing.size());
            seis::parallel_for(
                missing.size(),
                [&](size_t lo, size_t hi) {
                    for (size_t k = lo; k < hi; ++k) fresh[k] = places_.work_out(missing[k]);
                },
                p_.threads);
            std::vector<std::shared_ptr<const MoveoutPlaces>> kept(missing.size());
            for (size_t k = 0; k < missing.size(); ++k)
                kept[k] = places_.keep(missing[k], std::move(fresh[k]));
            for (size_t t = 0; t < b.count; ++t)
                if (!b.places[t]) b.places[t] = kept[which[t]];
        }
        seis::parallel_for(
            b.count,
            [&](size_t lo, size_t hi) {
                // Without a stack the values of one trace at a time, in a
                // buffer that stays in the cache.
                std::vector<float> one(p_.stack ? 0 : nsamp_);
                for (size_t t = lo; t < hi; ++t) {
                    const std::span<float> values(
                        p_.stack ? b.values.data() + t * nsamp_ : one.data(), nsamp_);
                    apply_moveout({b.amp.data() + t * msam_, msam_}, values, *b.places[t]);
                    if (!p_.stack)
                        truncate_samples(values, {b.truncated.data() + t * nsamp_, nsamp_});
                }
            },
            p_.threads);
    }

    // Writes the traces of b, or sums them into the stack of their CDP, in
    // order.  A stack is written when the first live trace of the next CDP
    // comes, and carries that trace's header.
    void write(Batch& b) {
        for (size_t t = 0; t < b.count && !write_failed_; ++t) {
            const Header& trace = b.headers[t];
            const int cdp = word(trace, seis::kCdp);
            if (!p_.stack) {
                Header h = trace;
                word(h, seis::kRecordIndexCode) = seis::kCdpGatherData;
                if (!write(h, {b.truncated.data() + t * nsamp_, nsamp_})) {
                    write_failed_ = true;
                    return;
                }
                std::fprintf(progress_, "%4d", cdp);
                continue;
            }
            if (count_ > 0 && cdp != cur_) {
                if (!write_stack(cur_, count_, trace)) {
                    write_failed_ = true;
                    return;
                }
                count_ = 0;
            }
            if (count_ == 0) {
                std::fill(dnew_.begin(), dnew_.end(), 0.0f);
                factors_.start(nsamp_);
            }
            cur_ = cdp;
            ++count_;
            const float* values = b.values.data() + t * nsamp_;
            // Traces of one kept factor are summed as counts; traces of
            // different factors as amplitudes (common/amplitude.h).
            const float f = seis::kept_factor(trace);
            if (factors_.take(f, dnew_))
                for (size_t i = 0; i < nsamp_; ++i) dnew_[i] += values[i];
            else
                factors_.add(std::span<const float>(values, nsamp_), f);
        }
    }

    // The stacked trace carries the header last read, marked as a live stack
    // of its own CDP, and the kept factor of its samples: the factor of its
    // traces when they share one (the mean of their counts, truncated), else
    // a new one for the mean of their amplitudes, requantised.
    bool write_stack(int cdp, int count, const Header& last) {
        Header h = last;
        if (factors_.mixed()) {
            const std::span<double> a = factors_.amplitudes();
            for (double& v : a) v /= count;
            seis::set_kept_factor(h, seis::requantise(a, seis::kRequantisePeak, neew_));
        } else {
            for (size_t i = 0; i < dnew_.size(); ++i) dnew_[i] /= static_cast<float>(count);
            truncate_samples(dnew_, neew_);
            if (factors_.factor() == 1.0f)
                seis::reset_kept_factor(h);
            else
                seis::set_kept_factor(h, factors_.factor());
        }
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
        if (!seis::write_trace(out_, h, samples)) return false;
        // The pages written so far go to the disk while the scan goes on, so
        // that the final sync has little left to wait for.  Only a hint: a
        // failure of the disk is found by that sync, as without it.
        unsent_ += seis::trace_bytes(p_.nsamp);
        if (unsent_ >= kWritebackStep) {
            unsent_ = 0;
            seis::start_writeback(fileno(out_), 0, 0);
        }
        return true;
    }

    static std::string read_error() { return "\nERROR: Cannot read the input data!"; }
    static std::string write_error() { return "\nERROR: Cannot write the output data!"; }

    std::FILE* inp_;
    const InputData& d_;
    std::FILE* out_;
    const ScanParams& p_;
    std::FILE* progress_;
    const size_t msam_, nsamp_, batch_traces_;
    // The panel under way.
    int limit_ = 0, velocity_ = 0;
    bool ended_ = false, read_failed_ = false, write_failed_ = false;
    Header trh_{};        // the header read last
    int64_t unsent_ = 0;  // output bytes written since the last write-back
    int cur_ = 0;         // CDP being stacked
    int count_ = 0;       // live traces summed into it
    std::vector<float> dnew_;
    seis::FactorSum factors_;  // the kept factors of the stack being summed
    std::vector<int16_t> neew_;
    std::vector<int16_t> blank_;
    std::array<Batch, 3> batches_;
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
