// Drawing pieces of the trace display: the amplitude scale of a trace, the
// amplitude colours, one variable-area trace and the time axis, on the grid
// of the machine's build (EGA: 300 samples from pixel row 30; CGA: 170
// samples from pixel row 17).
#pragma once

#include <cstdint>
#include <span>

namespace qlook {

// A sample v is drawn v * num / den pixels wide (truncated).
struct TraceScale {
    int num = 1;
    int den = 1;
    bool operator==(const TraceScale&) const = default;
};

// The scale that draws the trace's largest sample (at least 8) about
// 20 * gain pixels wide, never more than 128.
TraceScale scale_for(std::span<const int16_t> samples, float gain);

// Pixel width of a sample under a scale.
int scaled(int sample, TraceScale scale);

// Colour class |v| / 4, at most 15, of a drawn width v, and its colour:
// class 0 to 4 give colours 10 to 14, classes 5 and above colour 15.
int amplitude_class(int v);
int amplitude_colour(int v);

struct TraceGrid {
    int origin_row;   // pixel row of the first sample shown
    int max_samples;  // samples shown at most
};

// The grid of the installed machine's build.
TraceGrid trace_grid();

// Draws the samples from `first_sample` on (as many as the grid shows) as a
// variable-area trace with its zero line at column x0: a bar from x0 to
// x0 + v for a positive width v, a single pixel at x0 + v otherwise; with a
// time zoom z each sample fills z pixel rows and the grid shows max_samples
// / z samples. Then,
// when a key is waiting, prints the abort notice and returns that key (the
// caller abandons the traces still to draw); 0 otherwise.
uint8_t draw_trace(std::span<const int16_t> samples, int first_sample, int x0, TraceScale scale,
                   int zoom = 1);

// Grid lines and time labels (ms) for a display starting at sample
// `start_offset` of traces sampled `sample_rate` times a second, drawn with
// the time zoom `zoom`.
void time_axis(int sample_rate, int start_offset, int zoom = 1);

}  // namespace qlook
