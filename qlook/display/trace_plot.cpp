/*
 * Turns 16-bit samples into variable-area traces on a pixel grid that depends on the display type.
 * scale_for derives a ratio from the peak of the samples, and draw_trace applies it to each sample
 * shown to get a signed width, which also picks the colour. time_axis draws lines and labels over
 * the same grid, so it needs the same start sample and zoom as the traces for its times to match
 * them.
 */
#include "qlook/display/trace_plot.h"

#include <algorithm>
#include <cstdlib>

#include "qlook/platform/pc.h"

namespace qlook {
namespace {

constexpr int kMinPeak = 8;
constexpr float kWidthPerGain = 20.0f;
constexpr float kMaxWidth = 128.0f;
constexpr float kMaxDivisor = 32767.0f;
constexpr int kGridColour = 7;
constexpr int kCgaGridColour = 3;

bool cga() {
    return machine().variant().display == Variant::CGA;
}

}  // namespace

TraceScale scale_for(std::span<const int16_t> samples, float gain) {
    // The floor of 8 keeps a silent trace from dividing by zero and a faint one from being blown
    // up to full width.
    int peak = kMinPeak;
    for (int16_t v : samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    float t = std::min(kWidthPerGain * gain, kMaxWidth);
    t = t / static_cast<float>(peak);
    // One side of the ratio is always 1: at gain 1 a peak of 8 gives 2.5, cut to 2/1, while a peak
    // of 80 gives 0.25, hence 1/4.
    if (t >= 1.0f) return {static_cast<int>(t), 1};
    // A gain lowered far enough makes t vanish: the divisor stays a 16-bit value.
    const float inverse = std::min(1.0f / t, kMaxDivisor);
    return {1, std::max(1, static_cast<int>(inverse))};
}

int scaled(int sample, TraceScale scale) {
    return sample * scale.num / scale.den;
}

int amplitude_class(int v) {
    return std::min(std::abs(v) / 4, 15);
}

int amplitude_colour(int v) {
    static const int kColours[16] = {10, 11, 12, 13, 14, 15, 15, 15,
                                     15, 15, 15, 15, 15, 15, 15, 15};
    return kColours[amplitude_class(v)];
}

TraceGrid trace_grid() {
    return cga() ? TraceGrid{17, 170} : TraceGrid{30, 300};
}

uint8_t draw_trace(std::span<const int16_t> samples, int first_sample, int x0, TraceScale scale,
                   int zoom) {
    const TraceGrid grid = trace_grid();
    zoom = std::max(zoom, 1);
    // Negative once first_sample lies past the end; the clamp below then draws nothing.
    const long available = static_cast<long>(samples.size()) - first_sample;
    const int shown =
        first_sample < 0
            ? 0
            : static_cast<int>(std::clamp<long>(available, 0, grid.max_samples / zoom));
    for (int i = 0; i < shown; ++i) {
        const int v = scaled(samples[static_cast<size_t>(first_sample + i)], scale);
        for (int r = 0; r < zoom; ++r) {
            const int y = grid.origin_row + i * zoom + r;
            if (v <= 0)
                put_pixel(x0 + v, y, amplitude_colour(v));
            else
                hline(x0, y, x0 + v, amplitude_colour(v));
        }
    }
    // Polled once, after the bars are done, so a key press does not leave this trace half drawn.
    const uint8_t k = key_waiting();
    if (k != 0) print_at(23, 0, "OPERATOR ABORTS PLOT ACKNOWLEGED");
    return k;
}

void time_axis(int sample_rate, int start_offset, int zoom) {
    const float f = static_cast<float>(sample_rate) / 1000.0f;  // samples per ms
    if (zoom > 1) {
        // Zoomed in time: a label beside every other grid line (100 pixel
        // rows, 100 / zoom samples), on the text row nearest to it.
        const TraceGrid grid = trace_grid();
        const int step = cga() ? 50 : 100;
        for (int y = grid.origin_row; y <= grid.origin_row + grid.max_samples; y += 50)
            hline(0, y, VirtualPc::kWidth - 1, cga() ? kCgaGridColour : kGridColour);
        // Without a positive rate the grid still stands, but the labels would divide by zero.
        if (f <= 0.0f) return;
        const int cell = machine().cell_height();
        for (int y = grid.origin_row; y <= grid.origin_row + grid.max_samples; y += step) {
            const int row = y / cell;
            if (row >= VirtualPc::kRows - 1) continue;
            set_cursor(row, 0);
            screen_printf("%3d",
                          static_cast<int>(
                              static_cast<float>(start_offset + (y - grid.origin_row) / zoom) / f));
        }
        return;
    }
    if (cga()) {
        for (int y = 17; y <= 167; y += 50)
            for (int x = 0; x < VirtualPc::kWidth; x += 2) put_pixel(x, y, kCgaGridColour);
        if (f <= 0.0f) return;
        for (int j = 0; j < 4; ++j) {
            set_cursor(2 + 6 * j, 0);
            screen_printf("%3d", static_cast<int>(static_cast<float>(start_offset + 50 * j) / f));
        }
        return;
    }
    for (int y = 30; y <= 330; y += 50) hline(0, y, VirtualPc::kWidth - 1, kGridColour);
    if (f <= 0.0f) return;
    // Labels belong on multiples of 100 samples. From offset 150 at 1000 samples a second the
    // first one reads 200 and moves down 3 text rows, roughly one grid line.
    const float e = static_cast<float>(start_offset + (start_offset % 100 == 50 ? 50 : 0)) / f;
    const int g = (start_offset / 50) % 2 == 1 ? 3 : 0;
    for (int j = 0; j < 4; ++j) {
        // With the labels moved down, the last one falls below the screen.
        const int row = g + 2 + 7 * j;
        if (row >= VirtualPc::kRows) continue;
        set_cursor(row, 0);
        screen_printf("%3d", static_cast<int>(e + static_cast<float>(100 * j) / f));
    }
}

}  // namespace qlook
