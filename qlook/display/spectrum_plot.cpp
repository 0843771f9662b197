/*
 * Draws a bar plot on one of four fixed panels: axes and ticks first, then the amplitude labels,
 * the frequency labels and the curve. The panel table sets the vertical placement, while the plot
 * starts at column 60 and is 512 pixels wide on each panel. Labels and curve share one frequency
 * step, which keeps the bars in line with the numbers below them.
 */
#include "qlook/display/spectrum_plot.h"

#include <algorithm>

#include "qlook/platform/pc.h"

namespace qlook {
namespace {

constexpr int kAxisColour = 14;
constexpr int kCurveColour = 10;
constexpr int kLeft = 60;
constexpr int kWidth = 512;

const PlotPanel kPanels[4] = {
    {10, 170, {10, 50, 90, 130, 170}, {0, 3, 6, 9, 11}, 13},
    {170, 340, {170, 210, 250, 290, 330}, {13, 15, 18, 21, 23}, 13},
    {50, 210, {50, 90, 130, 170, 210}, {3, 6, 9, 11, 14}, 15},
    {20, 180, {20, 60, 100, 140, 180}, {2, 7, 12, 17, 22}, 23},
};

}  // namespace

const PlotPanel& plot_panel(int panel) {
    return kPanels[panel < 0 || panel > 3 ? 2 : panel];
}

int frequency_step(int sample_rate) {
    return sample_rate > 2000 ? sample_rate / 2000 : 1;
}

void plot_spectrum(int sample_rate, bool linear, int panel, std::span<const int16_t> curve) {
    const PlotPanel& p = plot_panel(panel);
    vline(kLeft, p.top, p.bottom, kAxisColour);
    for (int y : p.ticks) hline(kLeft - 3, y, kLeft, kAxisColour);
    hline(kLeft, p.bottom, kLeft + kWidth, kAxisColour);
    for (int r = 0; r <= 10; ++r)
        vline(kLeft + r * kWidth / 10, p.bottom, p.bottom + 1, kAxisColour);

    // Both strings hold five labels of exactly five characters, so label i starts at i * 5;
    // changed text must keep that padding.
    const char* labels = linear ? " 1.00 0.75 0.50 0.25 0.00" : " 0 DB -10  -20  -30  -40 ";
    for (int i = 0; i < 5; ++i) {
        set_cursor(p.amplitude_rows[i], 0);
        for (int c = 0; c < 5; ++c) screen_printf("%1c", labels[i * 5 + c]);
    }

    // At 4000 samples a second s is 2: labels run from 0 to 1000 in steps of 200, and 256 bins two
    // pixels apart fill the width.
    const int s = frequency_step(sample_rate);
    static const int kColumns[6] = {4, 18, 32, 45, 57, 69};
    for (int r = 0; r < 6; ++r) {
        set_cursor(p.frequency_row, kColumns[r]);
        screen_printf("%3d", r * (sample_rate / (s * 10)));
    }

    const int bins = std::min<int>(kWidth / s, static_cast<int>(curve.size()));
    for (int d = 0; d < bins; ++d)
        vline(kLeft + d * s, p.bottom - curve[static_cast<size_t>(d)], p.bottom, kCurveColour);
}

}  // namespace qlook
