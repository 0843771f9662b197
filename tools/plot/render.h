// Drawing a section: variable density in grey, optional wiggles, a title
// line above and time labels to the right.
//
// Layout, with M = 4 pixels and F the font scale: the title stands at (M, M)
// in one line of 7 * F pixels; the record numbers (a velocity spectrum: the
// velocities) stand M pixels below it, 7 * F high, with ticks of 3 pixels
// under them; the plot area starts M pixels below the title without record
// numbers, 7 * F + 4 below their top with them; the time labels follow the
// plot area on the right; M pixels of margin close the image on the right
// and at the bottom.  The background is white.  A title wider than the
// picture is drawn at a smaller scale, and if it is still too wide, in
// lines broken at blanks (2 pixels between lines).  Record labels are
// thinned so that neighbours stay a character cell apart.
//
// Density: a = sample / clip limited to [-1, 1] gives the grey
// round(127.5 * (1 - a)): full positive black, zero mid grey, full negative
// white; red-white-blue gives (255, w, w) for a >= 0 and (w', w', 255) for
// a < 0 with w = round(255 * (1 - a)), w' = round(255 * (1 + a)).  A velocity
// spectrum (semblance, never negative) is drawn with a' = 2 a - 1, so no
// semblance is blue and the clip red.  With wiggles the density is lightened
// to round(191.25 - 63.75 * a) and each trace is drawn as a black line about
// its centre, positive lobes filled, the clip reaching `excursion` trace
// spacings.
#pragma once

#include <string>
#include <vector>

#include "tools/plot/font.h"
#include "tools/plot/section.h"

namespace seis::plot {

constexpr int kMargin = 4;

struct Layout {
    int plot_x = 0, plot_y = 0;
    int width = 0, height = 0;
    int title_scale = 1;
    std::vector<std::string> title_lines;
    int records_y = -1;  // top of the record labels; -1: none
};

Layout layout_of(const Section& s, const PlotRequest& req, const std::string& title);

// The default title: file name, data type and record range.
std::string default_title(const std::string& path, const Section& s);

GreyImage render(const Section& s, const PlotRequest& req, const std::string& title, double clip);

}  // namespace seis::plot
