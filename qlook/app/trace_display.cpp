#include "qlook/app/trace_display.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/amplitude.h"
#include "common/convert.h"
#include "common/trace_io.h"
#include "qlook/app/fields.h"
#include "qlook/app/output_run.h"
#include "qlook/app/state.h"
#include "qlook/app/trace_screen.h"
#include "qlook/display/trace_plot.h"
#include "qlook/platform/dos_files.h"
#include "qlook/platform/keys.h"
#include "qlook/platform/pc.h"

namespace qlook {
namespace {

constexpr int kHalfTraces = 26;  // traces that fit in one half of the screen
constexpr int kTickColour = 13;
constexpr int kStackLabelStep = 5;
constexpr int kOffsetStep = 50;
constexpr int kShownSamples = 300;
constexpr int kMaxTimeZoom = 8;
constexpr int kMaxTraceZoom = 4;

// Distance of neighbouring traces' zero lines under the zoom across traces.
int spacing() {
    return kTraceSpacing * trace_zoom;
}

uint8_t pending_key = 0;

// Reads traces by index from one file.
class TraceReader {
  public:
    // Both files of the display are read as traces of the input's length.
    explicit TraceReader(const char* name) {
        file_.open_as(resolve_dos_name(name), seis::TraceFile::Mode::kRead,
                      std::max<int>(params.sample_count, 0));
    }
    bool read(long index, seis::Header& h, std::vector<int16_t>& x) {
        x.resize(static_cast<size_t>(std::max<int>(params.sample_count, 0)));
        return file_.is_open() && file_.read_trace(index, h, x) == seis::TraceIo::kOk;
    }

  private:
    seis::TraceFile file_;
};

// One drawing of the screen: the common scale, the kept amplitude factor of
// the trace it was taken from, and whether a key cut it short.
struct Drawing {
    TraceScale scale;
    float reference = 1.0f;
    bool aborted = false;

    // Draws one trace whose kept factor is `factor`; false once the drawing
    // is abandoned.  Under the common scale traces compare by amplitude
    // (common/amplitude.h): a trace whose factor differs from the
    // reference's is drawn with its samples times the ratio of the two.
    bool show(const std::vector<int16_t>& x, int x0, float factor = 1.0f) {
        if (aborted) return false;
        const TraceScale s = common_scale == 0 ? scale_for(x, display_gain) : scale;
        std::vector<int16_t> scaled;
        if (common_scale != 0 && factor != reference) {
            const double r = static_cast<double>(factor) / reference;
            for (int16_t v : x) scaled.push_back(seis::clamp16(seis::round32(v * r)));
        }
        if (const uint8_t k =
                draw_trace(scaled.empty() ? x : scaled, start_offset, x0, s, time_zoom)) {
            pending_key = k;
            aborted = true;
        }
        return !aborted;
    }
};

// The common scale from trace `index` of `name`, and its factor.
void first_trace_scale(Drawing& d, const char* name, long index) {
    seis::Header h{};
    std::vector<int16_t> x;
    TraceReader(name).read(index, h, x);
    d.scale = scale_for(x, display_gain);
    d.reference = seis::kept_factor(h);
}

// Field records: one record of `name` in a half of the screen.
void draw_field_record(Drawing& d, const char* name, long first, int zero, int label_column) {
    TraceReader reader(name);
    seis::Header h{};
    std::vector<int16_t> x;
    const int traces = std::min<int>(ranges.traces_per_record, kHalfTraces / trace_zoom);
    for (int k = 0; k < traces; ++k) {
        if (!reader.read(first + k, h, x)) return;
        if (k == 0) {
            set_cursor(0, label_column);
            screen_printf("SSN %d (file# %d)", seis::word(h, seis::kSourceSequence),
                          seis::word(h, seis::kFieldFile));
            if (seis::word(h, seis::kQlookFiltered) == 1) {
                set_cursor(1, label_column + 3);
                screen_printf("LC=%d, HC=%d,", seis::word(h, seis::kLowCut),
                              seis::word(h, seis::kHighCut));
                write_text(seis::word(h, seis::kNotchFrequency) != 0 ? " Notch(in),"
                                                                     : " Notch(out),");
            }
        }
        if (!d.show(x, zero + spacing() * k, seis::kept_factor(h))) return;
    }
}

void draw_field_records(Drawing& d, int mode) {
    const long first = first_selected_trace(params, ranges, record_map, 1);
    first_trace_scale(d, output_file(), first);
    if (mode == kCompareDisplay) {
        draw_field_record(d, input_name, first, kLeftZero, 5);
        draw_field_record(d, output_file(), first, kRightZero, 45);
    } else {
        draw_field_record(d, output_file(), first, kLeftZero, 5);
        draw_field_record(d, output_file(), first + ranges.traces_per_record, kRightZero, 45);
    }
}

// Gathers and stacks: the first `count` of the screen's traces, read from
// `name` and drawn at the places from `first_column` on.
void draw_gather_part(Drawing& d, const char* name, const std::vector<MapTrace>& traces, int count,
                      int first_column) {
    TraceReader reader(name);
    seis::Header h{};
    std::vector<int16_t> x;
    for (int p = 0; p < count && p < static_cast<int>(traces.size()); ++p) {
        const MapTrace& t = traces[static_cast<size_t>(p)];
        const RecordMapEntry& e = record_map.entries[static_cast<size_t>(t.entry)];
        if (!reader.read(e.first_trace + t.index, h, x)) return;
        const int c = first_column + p;
        if (t.index == 0 && (params.data_type != 2 || p % kStackLabelStep == 0)) {
            set_cursor(1, trace_column(c) / 8);
            screen_printf("%d", h[static_cast<size_t>(ranges.record_word)]);
            trace_vline(trace_column(c), 28, 30, kTickColour);
        }
        if (!d.show(x, trace_column(c), seis::kept_factor(h))) return;
    }
}

void draw_gathers(Drawing& d, int mode) {
    const int entry = find_record(record_map, params.start_record);
    if (entry < 0) return;
    const std::vector<MapTrace> traces = map_traces(entry, screen_traces());
    first_trace_scale(d, output_file(), record_map.entries[static_cast<size_t>(entry)].first_trace);
    if (mode == kCompareDisplay) {
        print_at(1, 0, std::string("FILE : ") + input_name);
        // The output's name over the screen's right half, whatever the zoom.
        set_cursor(0, (kLeftZero + kTraceSpacing * 26) / 8);
        screen_printf("FILE  : %s", output_name);
        // The output's half starts at the place nearest the screen's middle.
        const int half = (kScreenTraces + 2) / 2 / trace_zoom;
        draw_gather_part(d, input_name, traces, half - 1, 0);
        draw_gather_part(d, output_file(), traces, half - 2, half);
    } else {
        print_at(1, 0, std::string("FILE : ") + output_name);
        draw_gather_part(d, output_file(), traces, screen_traces(), 0);
    }
}

// The acquisition file: its data block, and for the output its trailer.
std::vector<int16_t> channel(const AcquisitionFile& a, int c) {
    const size_t n =
        static_cast<size_t>(std::clamp<int>(params.sample_count, 0, kAcquisitionSamples));
    const auto from = a.block.begin() + static_cast<long>(c) * kAcquisitionSamples;
    return std::vector<int16_t>(from, from + static_cast<long>(n));
}

void draw_acquisition(Drawing& d) {
    AcquisitionFile in, out;
    const bool in_ok = read_acquisition_file("sample.dat", in, false);
    const bool out_ok = read_acquisition_file("output.dat", out);
    print_at(0, 5, "Sample.dat");
    set_cursor(1, 2);
    screen_printf("Sample rate=%5.2f(ms) Sample size=%d",
                  params.sample_rate > 0 ? 1000.0 / params.sample_rate : 0.0, params.sample_count);
    print_at(0, 45, "Output.dat");
    if (out_ok) {
        set_cursor(1, 45);
        screen_printf("LC=%d, HC=%d,", out.trailer[63], out.trailer[64]);
        write_text(out.trailer[62] == 0 ? " Notch(out)" : " Notch(in)");
        d.scale = scale_for(channel(out, 0), display_gain);
    }
    const int channels = std::min(kAcquisitionChannels, kHalfTraces / trace_zoom);
    for (int c = 0; in_ok && c < channels; ++c)
        if (!d.show(channel(in, c), kLeftZero + spacing() * c)) break;
    for (int c = 0; out_ok && c < channels; ++c)
        if (!d.show(channel(out, c), kRightZero + spacing() * c)) break;
}

void key_help() {
    text_mode();
    static const char* const kLines[] = {
        "Arrow left : Previous file (or CDP)",
        "Arrow right: Next file (or CDP)",
        "Arrow up   : Decrease starting offset by 50 data points",
        "Arrow down: Increase starting offset by 50 data points",
        "Home      : Normal on/off",
        "Ins       : Increase display resolution",
        "Del       : Decrease display resolution",
        "P         : Print",
        "+ and -   : Zoom in and out in time (a sample on 1, 2, 4 or 8 rows)",
        "> and <   : Zoom in and out across traces (1, 2 or 4 times apart)",
        "J         : Jump to a record: type its SSN (or CDP) number",
        "",
        "M (here)  : Colour mode and printer driver",
    };
    for (int i = 0; i < 13; ++i) print_at(3 + i, 10, kLines[i]);
    print_at(20, 10, "Hit any key to go back.....");
    if (get_key() == 'M') display_setup();
}

// Steps `value` by `step` within [low, high]; the bell at the limit.
// Moves value by step, held within low to high (a step never wraps past the
// 16-bit range); a bell when it is already at that end.
void step_record(int16_t& value, int step, int low, int high) {
    if ((step < 0 && value > low) || (step > 0 && value < high))
        value = static_cast<int16_t>(std::clamp(value + step, low, high));
    else
        bell();
}

void previous_record() {
    switch (params.data_type) {
        case 0:
            step_record(params.start_ssn, -1, ranges.file_first_ssn, ranges.file_last_ssn);
            break;
        case 1:
        case 3:
            step_record(params.start_record, -1, ranges.file_first_record, ranges.file_last_record);
            break;
        case 2:
            step_record(params.start_record, -kStackLabelStep, ranges.file_first_record,
                        ranges.file_last_record);
            break;
        default:
            bell();
    }
}

void next_record() {
    switch (params.data_type) {
        case 0:
            step_record(params.start_ssn, 1, ranges.file_first_ssn, ranges.file_last_ssn);
            break;
        case 1:
        case 3:
            step_record(params.start_record, 1, ranges.file_first_record, ranges.file_last_record);
            break;
        case 2:
            if (params.start_record >= ranges.file_last_record) {
                bell();
            } else if (params.start_record + kStackLabelStep > ranges.file_last_record) {
                // Past the end the screen shows the last 50 CDPs, within the file.
                params.start_record = static_cast<int16_t>(std::max<int>(
                    ranges.file_last_record - kScreenTraces, ranges.file_first_record));
            } else {
                params.start_record = static_cast<int16_t>(params.start_record + kStackLabelStep);
            }
            break;
        default:
            bell();
    }
}

}  // namespace

std::vector<MapTrace> map_traces(int entry, int count) {
    std::vector<MapTrace> out;
    const auto& entries = record_map.entries;
    while (entry >= 0 && static_cast<size_t>(entry) < entries.size() &&
           static_cast<int>(out.size()) < count) {
        const RecordMapEntry& e = entries[static_cast<size_t>(entry)];
        for (int i = 0; i < e.count && static_cast<int>(out.size()) < count; ++i)
            out.push_back({entry, i});
        if (!e.has_next) break;
        entry = e.next;
    }
    return out;
}

namespace {

// Asks at row 23 for a record number and makes it the first record shown:
// an SSN of a field-order file, a CDP (or record) number otherwise. A number
// the file does not hold is refused with the bell.
void jump_to_record() {
    print_at(23, 0, std::string(79, ' '));
    print_at(23, 0,
             params.data_type == 0   ? "SSN number: "
             : params.data_type == 3 ? "RECORD number: "
                                     : "CDP number: ");
    const auto v = numeric_field();
    if (!v) return;
    const bool field = params.data_type == 0;
    const int first = field ? ranges.file_first_ssn : ranges.file_first_record;
    const int last = field ? ranges.file_last_ssn : ranges.file_last_record;
    const bool mapped = params.data_type == 1 || params.data_type == 3;
    if (params.data_type < 0 || params.data_type > 3 || *v < first || *v > last ||
        (mapped && find_record(record_map, static_cast<int>(*v)) < 0)) {
        bell();
        return;
    }
    (field ? params.start_ssn : params.start_record) = static_cast<int16_t>(*v);
}

// Doubles or halves a zoom within 1 to `most`; the bell at either end.
void zoom(int& value, bool in, int most) {
    if (in ? value >= most : value <= 1)
        bell();
    else
        value = in ? value * 2 : value / 2;
}

}  // namespace

int screen_traces() {
    return kScreenTraces / trace_zoom;
}

int trace_column(int c) {
    return kLeftZero + spacing() * c;
}

namespace {
// The last start offset whose screen still holds samples of the traces.
int last_start_offset() {
    return params.sample_count - kShownSamples / time_zoom;
}
}  // namespace

void draw_display(int mode) {
    graphics_mode();
    Drawing d;
    time_axis(params.sample_rate, start_offset, time_zoom);
    if (params.data_type == kAcquisitionType)
        draw_acquisition(d);
    else if (params.data_type == 0)
        draw_field_records(d, mode);
    else
        draw_gathers(d, mode);
    if (common_scale == 0) print_at(0, 70, "Norm on");
}

uint8_t next_key() {
    return pending_key != 0 ? std::exchange(pending_key, 0) : get_key();
}

void trace_display(int mode) {
    pending_key = 0;
    for (;;) {
        draw_display(mode == kCompareDisplay ? kCompareDisplay : kGraphicDisplay);
        print_at(24, 0, "ESC:Exit  Alt-H:Help   P:Print");
        if (mode == kStaticEditDisplay) write_text("  F5:Edit");
        print_at(24, 70, "?");
        uint8_t k = next_key();
        if (k == 'p') k = 'P';
        switch (k) {
            case key::kEsc:
                text_mode();
                return;
            case key::kF1 + 4:
                if (mode != kStaticEditDisplay) break;
                if (params.data_type >= 1 && params.data_type <= 3)
                    static_edit();
                else
                    bell();
                break;
            case key::kHome:
                common_scale = static_cast<uint8_t>(1 - common_scale);
                break;
            case key::kIns:
                display_gain = display_gain * 1.5f;
                break;
            case key::kDel:
                display_gain = display_gain / 1.5f;
                break;
            case key::kLeft:
                previous_record();
                break;
            case key::kRight:
                next_record();
                break;
            case key::kUp:
                start_offset -= kOffsetStep;
                if (start_offset < 0) {
                    start_offset = 0;
                    bell();
                }
                break;
            case key::kDown:
                start_offset += kOffsetStep;
                if (start_offset > last_start_offset()) {
                    start_offset -= kOffsetStep;
                    bell();
                }
                break;
            case 'P':
                print_at(24, 0, std::string(60, ' '));
                print_screen(1);
                break;
            case key::kHelp:
                key_help();
                break;
            case '+':
                zoom(time_zoom, true, kMaxTimeZoom);
                break;
            case '-':
                zoom(time_zoom, false, kMaxTimeZoom);
                break;
            case '>':
                zoom(trace_zoom, true, kMaxTraceZoom);
                break;
            case '<':
                zoom(trace_zoom, false, kMaxTraceZoom);
                break;
            case 'j':
            case 'J':
                jump_to_record();
                break;
            default:
                break;
        }
    }
}

}  // namespace qlook
