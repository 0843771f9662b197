/*
 * Reads the part of a trace file that fits the plot, and picks the amplitude scale for it.
 * load_section checks the first header, then goes through the file twice: once for the record word
 * of each trace to choose the traces, once to read in full just those that a column shows. The
 * first trace's sample count fixes the length of all traces, so trace k is found at k times that
 * length. choose_clip works on the values load_section stored, so it comes after it.
 */
#include "tools/plot/section.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "common/amplitude.h"
#include "common/trace_format.h"

namespace seis::plot {

namespace {
// unique_ptr calls this only for a non-null pointer, so a failed fopen is never passed to fclose,
// and the early returns below still close the file.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

// out is filled step by step, so after a false return it may be partly set. warning is written
// only for a partial trace and can be set even when the call fails later.
bool load_section(const std::string& path, const PlotRequest& req, Section& out, std::string& err,
                  std::string& warning) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        err = "cannot open " + path;
        return false;
    }
    Header first{};
    if (read_words(f.get(), first.data(), kHeaderWords) < static_cast<size_t>(kHeaderWords)) {
        err = path + " holds no trace";
        return false;
    }
    int code = word(first, kRecordIndexCode);
    // Where the record number stands depends on the data type; a code without such a place marks
    // the file as something else.
    auto rw = record_words(code, word(first, kRecordKeyWord));
    if (!rw) {
        err = path + " is not a trace file (word# 1 = " + std::to_string(code) + ")";
        return false;
    }
    if (word(first, kSampleType) == kFloatSampleMark) {
        err = path + ": the samples are not 16-bit integers (word# 60 = 21930)";
        return false;
    }
    int s = word(first, kSampleCount);
    if (s < 1) {
        err = path + ": word# 58 (samples) is " + std::to_string(s);
        return false;
    }
    const int64_t tb = trace_bytes(s);
    if (seek64(f.get(), 0, SEEK_END) != 0) {
        err = "cannot read " + path;
        return false;
    }
    const int64_t size = tell64(f.get());
    const int64_t total = size / tb;
    if (size % tb != 0) warning = path + " ends inside a trace; the partial trace is left out";

    // A velocity spectrum: code 4 with the trial velocity of each trace.
    out.spectrum = code == kVelocityScanData && word(first, kSpectrumVelocity) > 0;
    // Pass 1: the record word of every trace picks the selected ones.
    std::vector<int64_t> selected;
    // Runs parallel to selected. It starts with record numbers; for a spectrum the second pass
    // replaces the entries it shows by velocities.
    std::vector<int> keys;
    for (int64_t k = 0; k < total; ++k) {
        int16_t rec = 0;
        if (seek64(f.get(), k * tb + 2 * rw->record_index, SEEK_SET) != 0 ||
            read_words(f.get(), &rec, 1) != 1) {
            err = "cannot read " + path;
            return false;
        }
        // The scan goes on past records outside the range, so the records need not be in order.
        // first_record and last_record follow file order and are not a minimum and maximum.
        if (req.first_record && rec < *req.first_record) continue;
        if (req.last_record && rec > *req.last_record) continue;
        if (selected.empty()) out.first_record = rec;
        out.last_record = rec;
        selected.push_back(k);
        keys.push_back(rec);
    }
    if (selected.empty()) {
        err = "no trace of " + path + " lies in the record range";
        return false;
    }
    out.data_type = data_type_name(code, word(first, kRecordKeyWord));
    out.traces = static_cast<int64_t>(selected.size());
    out.interval_us = word(first, kSampleInterval);
    int16_t delay = 0;
    if (seek64(f.get(), selected[0] * tb + 2 * idx(kDelay), SEEK_SET) != 0 ||
        read_words(f.get(), &delay, 1) != 1) {
        err = "cannot read " + path;
        return false;
    }
    out.delay_ms = delay;
    // The time window: the samples whose time delay + i x interval lies
    // from the start to the end.
    const double dt = out.interval_us / 1000.0;
    // Without an interval the window is ignored, as it would divide by zero. With a delay of 100
    // ms and 2 ms samples, a window of 205 to 300 gives samples 53 to 100, and the first one drawn
    // lies at 206 ms.
    int i0 = 0, i1 = s - 1;
    if (dt > 0 && req.start_ms)
        i0 = std::max(i0, static_cast<int>(std::ceil((*req.start_ms - out.delay_ms) / dt)));
    if (dt > 0 && req.end_ms)
        i1 = std::min(i1, static_cast<int>(std::floor((*req.end_ms - out.delay_ms) / dt)));
    if (i0 > i1) {
        err = "no sample of " + path + " lies in the time window (the traces run from " +
              std::to_string(out.delay_ms) + " ms, " + std::to_string(s) + " samples of " +
              std::to_string(dt) + " ms)";
        return false;
    }
    out.first_sample = i0;
    out.start_ms = out.delay_ms + i0 * dt;
    out.samples = i1 - i0 + 1;
    const int window = out.samples;

    const int64_t n = out.traces;
    // 800 traces at 4 pixels ask for 3200 columns and get max_width, 2000 by default. The 64-bit
    // product keeps large trace counts from overflowing.
    int64_t w = req.width > 0 ? req.width : n * std::max(1, req.trace_width);
    out.plot_w = static_cast<int>(std::clamp<int64_t>(w, 1, std::max(1, req.max_width)));
    int h = req.height > 0 ? req.height : window;
    out.plot_h = std::clamp(h, 1, std::max(1, req.max_height));

    // Pass 2: the traces that some column shows, sampled at the rows.
    out.column_slot.assign(static_cast<size_t>(out.plot_w), -1);
    out.column_key.assign(static_cast<size_t>(out.plot_w), 0);
    out.values.clear();
    std::vector<int16_t> data(static_cast<size_t>(s));
    int64_t last_ordinal = -1;
    int slot = -1;
    for (int c = 0; c < out.plot_w; ++c) {
        // The ordinal never falls as c grows, so comparing with the last one is enough to read a
        // trace once. 3 traces on 7 columns give 0 0 0 1 1 2 2; 5 traces on 3 columns give 0 1 3,
        // and the others are not read.
        int64_t ordinal = static_cast<int64_t>(c) * n / out.plot_w;
        if (ordinal != last_ordinal) {
            Header trace_header{};
            if (seek64(f.get(), selected[static_cast<size_t>(ordinal)] * tb, SEEK_SET) != 0 ||
                read_trace(f.get(), trace_header, data) != TraceRead::kOk) {
                err = "cannot read " + path;
                return false;
            }
            if (out.spectrum)
                keys[static_cast<size_t>(ordinal)] = word(trace_header, kSpectrumVelocity);
            // Amplitudes: counts times the kept factor of words 118-119
            // (a migrated or imported trace); none kept: the counts.
            const double factor = kept_factor(trace_header);
            for (int r = 0; r < out.plot_h; ++r) {
                // Picks one sample per row without averaging: 1000 samples on 400 rows take
                // offsets 0, 2, 5 and so on up to 997.
                int k = i0 + static_cast<int>(static_cast<int64_t>(r) * window / out.plot_h);
                out.values.push_back(
                    static_cast<float>(data[static_cast<size_t>(k)] * factor * req.gain));
            }
            // Moves on only after a whole block of plot_h values is stored, so block slot starts
            // at slot * plot_h in values.
            ++slot;
            last_ordinal = ordinal;
        }
        out.column_slot[static_cast<size_t>(c)] = slot;
        out.column_key[static_cast<size_t>(c)] = keys[static_cast<size_t>(ordinal)];
    }
    return true;
}

double choose_clip(const Section& s, const PlotRequest& req) {
    if (req.clip) return *req.clip;
    // A copy, because nth_element reorders what it works on and the section must keep its layout.
    std::vector<float> a(s.values.size());
    for (size_t i = 0; i < a.size(); ++i) a[i] = std::fabs(s.values[i]);
    if (a.empty()) return 1.0;
    double p = std::clamp(req.percentile, 0.0, 100.0);
    auto rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(a.size())));
    // Turns a rank counted from 1 into an index: 99 percent of 250 values is 247.5, so rank 248
    // and index 247. At 0 percent the rank is raised to 1, the smallest value.
    rank = std::clamp<size_t>(rank, 1, a.size()) - 1;
    std::nth_element(a.begin(), a.begin() + static_cast<long>(rank), a.end());
    double clip = a[rank];
    // The percentile is 0 when most values are zero; the maximum then still shows the few that are
    // not. With all values zero the result is 1, so render does not divide by zero.
    if (clip > 0) return clip;
    clip = *std::max_element(a.begin(), a.end());
    return clip > 0 ? clip : 1.0;
}

}  // namespace seis::plot
