#include "qlook/app/decon_run.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "common/convert.h"
#include "common/parallel.h"
#include "common/trace_io.h"
#include "dsp/decon.h"
#include "qlook/app/operations.h"
#include "qlook/app/output_run.h"
#include "qlook/app/state.h"
#include "qlook/data/trace_walk.h"
#include "qlook/platform/dos_files.h"
#include "qlook/platform/pc.h"

namespace qlook {

using seis::decon_trace;
using seis::DeconDesign;
using seis::DeconStatus;
using seis::DeconTrace;
using seis::kDeconMaxLength;
using seis::kDeconMaxSamples;
using seis::kDeconMaxWindow;
using seis::toeplitz_product;

namespace {

constexpr int kWhite = 15;
constexpr int kRows = 350;

int window_sample(int ms) {
    return ms_to_sample(ms, params.sample_rate);
}

// One step curve at base column x: the axis, ticks every 50 rows, and per
// sample a bar to value/16 (a single pixel for negative values).
void draw_curve(int x, std::span<const int16_t> v) {
    vline(x, 0, kRows - 1, kWhite);
    for (int y = 0; y <= kRows; y += 50) hline(x, y, x + 20, kWhite);
    for (int i = 0; i < kRows && i < static_cast<int>(v.size()); ++i) {
        const int d = v[static_cast<size_t>(i)] / 16;
        if (d >= 0)
            hline(x, i, x + d, kWhite);
        else
            put_pixel(x + d, i, kWhite);
    }
}

// The record text of step 5 for the header just read.
void print_trace_line(const seis::Header& h) {
    const auto w = [&](int n) { return static_cast<int>(seis::word(h, n)); };
    const int record = h[static_cast<size_t>(ranges.record_word)];
    set_cursor(22, 25);
    switch (params.data_type) {
        case 0:
            screen_printf("trace %4d on SSN %4d", w(seis::kChannel), w(seis::kSourceSequence));
            break;
        case 1:
            screen_printf("trace %4d of CDP %4d", w(seis::kTraceNumber), w(seis::kCdp));
            break;
        case 2:
            screen_printf(" CDP %4d", w(seis::kCdp));
            break;
        default: {
            const int tw = w(seis::kTraceKeyWord);
            const int trace = tw >= 1 && tw <= seis::kHeaderWords ? w(tw) : w(seis::kTraceNumber);
            screen_printf("trace %4d of RECORD %4d", trace, record);
        }
    }
}

void show_steps_before(std::span<const int16_t> x) {
    graphics_mode();
    print_at(20, 50, "original data");
    draw_curve(50, x);
}

void show_steps_after(const DeconTrace& t, std::span<const int16_t> y, int w, int length) {
    // The autocorrelation (scaled to 256 at lag 0) as a curve over the trace.
    std::vector<int16_t> curve(y.size(), 0);
    for (int j = 0; j < w && j < static_cast<int>(curve.size()); ++j)
        curve[static_cast<size_t>(j)] = seis::clamp16(seis::trunc32(t.r[static_cast<size_t>(j)]));
    print_at(0, 50, "autocorr data");
    draw_curve(100, curve);
    if (t.status == DeconStatus::kDone || t.status == DeconStatus::kSingular) {
        set_cursor(23, 40);
        screen_printf("Null point = %d", t.alpha);
        set_cursor(9, 50);
        screen_printf("alpha,filterlength= %d,%d", t.alpha, length);
    }
    if (t.status == DeconStatus::kDone) {
        // What the filter leaves of the right-hand side.
        const std::vector<float> tp = toeplitz_product(length, t.a, t.r);
        for (int i = 0; i < length && t.alpha + i < static_cast<int>(curve.size()); ++i) {
            int16_t& c = curve[static_cast<size_t>(t.alpha + i)];
            c = seis::clamp16(seis::trunc32(static_cast<float>(c) - tp[static_cast<size_t>(i)]));
        }
        print_at(0, 50, "tpltz    data");
        draw_curve(150, curve);
    }
    print_at(0, 50, "decon data");
    draw_curve(200, y);
}

}  // namespace

const char* decon_refusal(int length) {
    if (params.data_type == kAcquisitionType)
        return "Error: Decon works on trace files, not on the acquisition file.";
    if (params.sample_count > kDeconMaxSamples)
        return "Error: Decon takes traces of at most 1024 samples.";
    const int w = window_sample(params.window_end) - window_sample(params.window_start);
    if (w > kDeconMaxWindow) return "Error: The decon window holds more than 1024 samples.";
    if (length > kDeconMaxLength) return "Error: The decon filter length is above 200.";
    return nullptr;
}

namespace {

const char* decon_traces(int length, double white, int alpha, int steps) {
    DeconDesign design;
    design.ws = window_sample(params.window_start);
    design.w = window_sample(params.window_end) - design.ws;
    design.length = length;
    design.white = white;
    design.mode = alpha;
    design.scale = steps == 1;

    const int samples = std::max<int>(params.sample_count, 0);
    seis::TraceFile in, out;
    const bool in_open =
        in.open_as(resolve_dos_name(input_name), seis::TraceFile::Mode::kRead, samples);
    const bool out_open =
        out.open_as(resolve_dos_name(output_file()), seis::TraceFile::Mode::kReadWrite, samples);
    const long first = first_selected_trace(params, ranges, record_map, 1);
    if (!in_open) return "Error: The input file cannot be read.";
    if (!out_open) return "Error: The output file cannot be written.";
    if (first < 0) return "Error: The first record chosen is not in the file.";

    print_at(22, 0, std::string(70, ' '));
    print_at(22, 10, "Processing on ");
    print_clock(0, "Start time=");
    print_at(1, 60, "End time  =");

    // The selection, deconvolved from the input into the run's file: batches
    // of traces on every thread the run may use, or with the step displays
    // one trace at a time, drawn as it is worked on.
    const bool show = steps == 1;
    bool shown = false;  // written by the one thread of a run with the steps
    TraceWalk walk;
    walk.in = &in;
    walk.out = &out;
    walk.first = first;
    walk.selection = selection_bounds(params, ranges);
    walk.threads = show ? 1 : seis::thread_count();
    walk.batch_traces = show ? 1 : batch_for(in.trace_size());
    walk.work = [&](seis::Header& h, std::span<int16_t> x) {
        if (show) {
            print_trace_line(h);
            show_steps_before(x);
            shown = true;
        }
        const DeconTrace t = decon_trace(x, design);
        if (show) show_steps_after(t, x, design.w, length);
        return t.status != DeconStatus::kDone;
    };
    walk.progress = [&](const seis::Header& h) {
        if (!show) print_trace_line(h);
        print_clock(1, "End time  =");
    };
    print_clock(1, "End time  =");
    const WalkResult r = walk_selection(walk);
    if (r.read_any) header_buffer = r.last;
    // The last trace's steps stay until a key is pressed.
    if (shown) get_key();
    print_at(22, 0, std::string(70, ' '));
    if (r.write_error) return "Error: The output file cannot be written.";
    // A read error is no end of the selection: the run would look done.
    if (r.read_error) return "Error: The input file cannot be read.";
    // The first trace read is not of the selection: the file's records do
    // not follow one another as its first header says.
    if (r.done == 0) return "Error: No trace of the selection is in the file.";
    const int64_t kept = r.counted;
    if (kept > 0) {
        set_cursor(22, 0);
        screen_printf("%ld trace(s) kept as read: dead window, no zero crossing or no solution.",
                      static_cast<long>(kept));
    }
    return nullptr;
}

}  // namespace

const char* decon_run(int length, double white, int alpha, int steps) {
    if (const char* refusal = decon_refusal(length)) return refusal;
    // A batch form has opened the run on a copy of the input; the menus
    // deconvolve into a copy of the output, which replaces it once done.
    const bool own = !run_open();
    if (own) {
        if (const char* refusal = output_refusal()) return refusal;
        std::string err;
        if (!open_run(output_name, err)) return "Error: The output file cannot be written.";
    }
    if (const char* m = decon_traces(length, white, alpha, steps)) {
        if (own) discard_run();
        return m;
    }
    std::string err;
    if (own && !commit_run(err)) return "Error: The output file cannot be written.";
    return nullptr;
}

}  // namespace qlook
