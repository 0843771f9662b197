#include "qlook/app/operations.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "common/parallel.h"
#include "common/safe_output.h"
#include "common/trace_io.h"
#include "qlook/app/fields.h"
#include "qlook/app/output_run.h"
#include "qlook/app/state.h"
#include "qlook/data/trace_walk.h"
#include "qlook/dsp/bandpass.h"
#include "qlook/platform/dos_files.h"
#include "qlook/platform/pc.h"

namespace qlook {
namespace {

constexpr int kFilterTransform = 128;
constexpr int kAcquisitionOperator = 31;

void clear_progress() {
    print_at(22, 15, std::string(50, ' '));
}

}  // namespace

void print_clock(int row, const char* label) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    set_cursor(row, 60);
    screen_printf("%s%2d:%2d:%2d", label, t.tm_hour, t.tm_min, t.tm_sec);
}

const char* filter_trace_file() {
    const int low = params.low_cut, high = params.high_cut, notch = params.notch;
    const std::vector<float> coef =
        design_band_pass(low, high, params.sample_rate, kFilterTransform, notch, filter_length);
    print_clock(0, "Start time=");
    print_clock(1, "End time  =");

    const int samples = std::max<int>(params.sample_count, 0);
    seis::TraceFile out;
    const bool open =
        out.open_as(resolve_dos_name(output_file()), seis::TraceFile::Mode::kReadWrite, samples);
    const long first = first_selected_trace(params, ranges, record_map, 1);
    if (!open) return "Error: The output file cannot be written.";
    if (first < 0) return "Error: The first record chosen is not in the file.";
    const SelectionBounds selection = selection_bounds(params, ranges);

    // The selection is filtered in place in the run's file, batches of
    // traces on every thread the run may use.
    TraceWalk walk;
    walk.in = &out;
    walk.out = &out;
    walk.first = first;
    walk.selection = selection;
    walk.threads = seis::thread_count();
    walk.batch_traces = batch_for(out.trace_size());
    const BandPassOperator filter(coef, filter_length);
    walk.work = [&](seis::Header& h, std::span<int16_t> x) {
        seis::word(h, seis::kQlookFiltered) = 1;
        seis::word(h, seis::kNotchFrequency) = static_cast<int16_t>(notch == 1 ? 60 : 0);
        seis::word(h, seis::kLowCut) = static_cast<int16_t>(low);
        seis::word(h, seis::kHighCut) = static_cast<int16_t>(high);
        filter.apply(x);
        return false;
    };
    walk.progress = [&](const seis::Header& h) {
        print_at(22, 15, progress_text(h, params.data_type, ranges.record_word));
        print_clock(1, "End time  =");
    };
    const WalkResult r = walk_selection(walk);
    if (r.read_any) header_buffer = r.last;
    clear_progress();
    if (r.write_error) return "Error: The output file cannot be written.";
    // A read error is no end of the selection: the run would look done.
    if (r.read_error) return "Error: The output file cannot be read.";
    // The first trace read is not of the selection: the file's records do
    // not follow one another as its first header says.
    if (r.done == 0) return "Error: No trace of the selection is in the file.";
    return nullptr;
}

const char* filter_acquisition() {
    const int low = params.low_cut, high = params.high_cut, notch = params.notch != 0 ? 1 : 0;
    const std::vector<float> coef =
        design_band_pass(low, high, params.sample_rate, kFilterTransform, notch, filter_length);
    print_clock(0, "Start time=");

    // The acquisition file and its copy: the names the program gives them.
    AcquisitionFile a;
    if (!read_acquisition_file("SAMPLE.DAT", a))
        return "Error: SAMPLE.DAT is not a whole acquisition file.";
    const size_t samples = std::min<size_t>(
        static_cast<size_t>(std::max<int>(params.sample_count, 0)), kAcquisitionSamples);
    const BandPassOperator filter(coef, kAcquisitionOperator);
    for (int c = 1; c <= kAcquisitionChannels; ++c) {
        if (params.trace_select != 0 && params.trace_select != c) continue;
        set_cursor(22, 15);
        screen_printf("PROCESSING ON TRACE ..... %d", c);
        filter.apply(
            std::span(a.block).subspan(static_cast<size_t>(c - 1) * kAcquisitionSamples, samples));
        put_char('\a');
        print_clock(1, "End time  =");
    }
    a.header[201] = kAcquisitionType;
    a.trailer[62] = static_cast<int16_t>(notch);
    a.trailer[63] = static_cast<int16_t>(low);
    a.trailer[64] = static_cast<int16_t>(high);
    // The copy replaces OUTPUT.DAT only once it is whole.
    seis::SafeOutput out;
    std::string err;
    FILE* f = out.open(resolve_dos_name("OUTPUT.DAT"), err) ? out.stream() : nullptr;
    if (!f || std::fwrite(a.header.data(), 1, a.header.size(), f) != a.header.size() ||
        seis::write_words(f, a.block.data(), a.block.size()) != a.block.size() ||
        seis::write_words(f, a.trailer.data(), a.trailer.size()) != a.trailer.size() ||
        !out.commit(err))
        return "Error: OUTPUT.DAT cannot be written.";
    write_text("\n");
    return nullptr;
}

const char* run_filter() {
    if (params.data_type == kAcquisitionType) return filter_acquisition();
    // A batch form has opened the run on a copy of the input; the menus
    // filter a copy of the output, which replaces it once the run is done.
    const bool own = !run_open();
    if (own) {
        if (const char* refusal = output_refusal()) return refusal;
        std::string err;
        if (!open_run(output_name, err)) return "Error: The output file cannot be written.";
    }
    if (const char* m = filter_trace_file()) {
        if (own) discard_run();
        return m;
    }
    std::string err;
    if (own && !commit_run(err)) return "Error: The output file cannot be written.";
    return nullptr;
}

}  // namespace qlook
