// The amplitude plot shared by the spectrum display and the filter response:
// axes, amplitude and frequency labels, and a curve of pixel heights.
#pragma once

#include <cstdint>
#include <span>

namespace qlook {

// Placement of one plot on the graphics screen.
struct PlotPanel {
    int top;                // pixel row of the amplitude axis' top
    int bottom;             // pixel row of the frequency axis
    int ticks[5];           // pixel rows of the amplitude ticks
    int amplitude_rows[5];  // text rows of the amplitude labels
    int frequency_row;      // text row of the frequency labels
};

// Panels 0 (input above), 1 (output below), 2 (one plot, EGA) and 3 (one
// plot, CGA).
const PlotPanel& plot_panel(int panel);

// Frequency step: 1, or rate / 2000 for rates above 2000.
int frequency_step(int sample_rate);

// Draws the axes with their labels and the curve: bin d (0 .. 512/s - 1) as a
// vertical line of height curve[d] at x = 60 + d s. `linear` picks the
// amplitude labels (1.00 .. 0.00, or 0 to -40 dB).
void plot_spectrum(int sample_rate, bool linear, int panel, std::span<const int16_t> curve);

}  // namespace qlook
