/*
 * Plots the amplitude spectrum of one trace from the input, the output or both, with a column of
 * labels beside each plot, then waits for a key. For each plot, show_one() picks a loader by data
 * type, cuts the time window out of the samples, and draws the curve and its labels. The loaders
 * also copy the cuts they find in the file into the shared params. The labels print them from
 * there, and they stay changed after the display ends.
 */
#include "qlook/app/spectrum_display.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "common/trace_io.h"
#include "qlook/app/state.h"
#include "qlook/display/spectrum_plot.h"
#include "qlook/dsp/spectrum.h"
#include "qlook/platform/dos_files.h"
#include "qlook/platform/pc.h"

namespace qlook {
namespace {

#ifdef QLOOK_CGA
constexpr bool kEga = false;
#else
constexpr bool kEga = true;
#endif

constexpr int kLabelColumn = 55;

// The trace to show: its samples (a whole data block for the acquisition
// file), its header and the trace number shown.
struct Trace {
    seis::Header header{};
    std::vector<int16_t> samples;
    int shown_number = 0;
};

// Takes the whole block of channels and leaves the trace's header zero, so no label may be drawn
// from that header. Trailer words 63 and 64 are where filter_acquisition() stores the cuts; a zero
// there keeps the value already in params.
bool read_acquisition(const char* name, Trace& t) {
    AcquisitionFile a;
    if (!read_acquisition_file(name, a)) return false;
    t.samples = std::move(a.block);
    if (a.trailer[63] != 0) params.low_cut = a.trailer[63];
    if (a.trailer[64] != 0) params.high_cut = a.trailer[64];
    t.shown_number = params.trace_number;
    return true;
}

bool read_trace_file(const char* name, Trace& t) {
    const long index = first_selected_trace(params, ranges, record_map, params.trace_number);
    const int samples = std::max<int>(params.sample_count, 0);
    t.samples.assign(static_cast<size_t>(samples), 0);
    seis::TraceFile f;
    if (!f.open_as(resolve_dos_name(name), seis::TraceFile::Mode::kRead, samples) ||
        f.read_trace(index, t.header, t.samples) != seis::TraceIo::kOk)
        return false;
    const seis::Header& h = t.header;
    if (seis::word(h, seis::kLowCut) != 0) params.low_cut = seis::word(h, seis::kLowCut);
    if (seis::word(h, seis::kHighCut) != 0) params.high_cut = seis::word(h, seis::kHighCut);
    t.shown_number = params.trace_number;
    if (params.data_type == 1) t.shown_number = seis::word(h, seis::kTraceNumber);
    if (params.data_type == 3) {
        // Here the header itself names the word holding the trace number; a key outside 1 to
        // kHeaderWords falls back to kTraceNumber.
        const int key = seis::word(h, seis::kTraceKeyWord);
        t.shown_number = key > 0 && key <= seis::kHeaderWords ? seis::word(h, key)
                                                              : seis::word(h, seis::kTraceNumber);
    }
    return true;
}

void label(int row, const char* format, int value) {
    set_cursor(row, kLabelColumn);
    screen_printf(format, value);
}

// False when the trace cannot be read (the panel then says so).
bool show_one(const char* name, int panel, int a, bool output) {
    const bool acquisition = params.data_type == kAcquisitionType;
    Trace t;
    if (!(acquisition ? read_acquisition(name, t) : read_trace_file(name, t))) {
        print_at(a, 20, "Error: the trace cannot be read.");
        put_char('\a');
        return false;
    }
    print_at(a, 20, " Please, wait ......");
    // The window in samples at any rate (whole samples per ms would make it
    // sample 0 alone for data sampled at 4 ms).
    const int first = ms_to_sample(params.window_start, params.sample_rate);
    const int last = ms_to_sample(params.window_end, params.sample_rate);
    // Trace 3 gives channel 2, whose samples start at 2 * kAcquisitionSamples; numbers outside 1
    // to 24 are pulled to the nearer end.
    const size_t channel =
        acquisition ? static_cast<size_t>(std::clamp<int>(params.trace_number, 1, 24) - 1) : 0;
    // subspan() is undefined for an offset past the end, so a block too short for the channel is
    // taken from its start.
    const auto block = std::span<const int16_t>(t.samples).subspan(
        channel * kAcquisitionSamples > t.samples.size() ? 0 : channel * kAcquisitionSamples);
    // An acquisition block runs on into the next channels, so it is cut to one channel's samples
    // before the transform.
    const std::vector<int16_t> curve = compute_spectrum(
        acquisition ? block.first(std::min<size_t>(block.size(), kAcquisitionSamples)) : block,
        first, last, params.vertical_scale == 0);
    print_at(a, 20, std::string(20, ' '));
    plot_spectrum(params.sample_rate, params.vertical_scale == 0, panel, curve);

    print_at(a - 2, kLabelColumn, name);
    const seis::Header& h = t.header;
    // Acquisition data has no trace header to label from: -1 matches no case and the line is left
    // out.
    switch (acquisition ? -1 : params.data_type) {
        case 0:
            label(a - 1, "FILE NUMBER = %d", seis::word(h, seis::kSourceSequence));
            break;
        case 1:
        case 2:
            label(a - 1, "CDP NUMBER = %d", seis::word(h, seis::kCdp));
            break;
        case 3:
            label(a - 1, "RECORD NUMBER = %d", h[static_cast<size_t>(ranges.record_word)]);
            break;
        default:
            break;
    }
    label(a, "TRACE NUMBER= %d    ", t.shown_number);
    label(a + 1, "SAMPLE RATE = %d(Hz)", params.sample_rate);
    label(a + 2, "SAMPLE SIZE = %d    ", params.sample_count);
    label(a + 3, "START TIME  = %d(Ms)", params.window_start);
    label(a + 4, "END   TIME  = %d(Ms)", params.window_end);
    // The loader has just replaced these cuts with the file's non-zero ones, so the read must come
    // before the labels.
    if (output) {
        label(a + 5, "LOW  CUT    = %d(Hz)", params.low_cut);
        label(a + 6, "HIGH CUT    = %d(Hz)", params.high_cut);
    }
    return true;
}

}  // namespace

uint8_t spectrum_display(bool* all_read) {
    graphics_mode();
    bool read = true;
    if (!kEga) {
        // One panel only in this build: any display_file other than 0 shows the output.
        if (params.display_file == 0)
            read = show_one(input_name, 3, 5, false);
        else
            read = show_one(output_name, 3, 5, true);
    } else if (params.display_file == 2) {
        // Labels run from row a - 2 to a + 6, so anchors 5 and 15 use rows 3 to 11 and 13 to 21
        // without overlap.
        read = show_one(input_name, 0, 5, false);
        // The call stands left of && so that the output is drawn even when the input could not be
        // read.
        read = show_one(output_name, 1, 15, true) && read;
    } else if (params.display_file == 1) {
        read = show_one(output_name, 2, 5, true);
    } else {
        read = show_one(input_name, 2, 5, false);
    }
    if (all_read) *all_read = read;
    for (;;) {
        const uint8_t k = get_key();
        if (k != 'p' && k != 'P') return k;
        print_screen(1);
    }
}

}  // namespace qlook
