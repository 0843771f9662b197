// Drawing a section: variable density in grey, optional wiggles, a title
// line above and time labels to the right.
//
// Layout, with M = 4 pixels and F the font scale: the title stands at (M, M);
// the plot area starts at x = M, y = 7 * F + 2 * M; the time labels follow the
// plot area on the right; M pixels of margin close the image on the right and
// at the bottom.  The background is white.
//
// Density: a = sample / clip limited to [-1, 1] gives the grey
// round(127.5 * (1 - a)): full positive black, zero mid grey, full negative
// white.  With wiggles the density is lightened to round(191.25 - 63.75 * a)
// and each trace is drawn as a black line about its centre, positive lobes
// filled, the clip reaching `excursion` trace spacings.
#pragma once

#include <string>

#include "tools/plot/font.h"
#include "tools/plot/section.h"

namespace seis::plot {

constexpr int kMargin = 4;

struct Layout {
    int plot_x = 0, plot_y = 0;
    int width = 0, height = 0;
};

Layout layout_of(const Section& s, const PlotRequest& req, const std::string& title);

// The default title: file name, data type and record range.
std::string default_title(const std::string& path, const Section& s);

GreyImage render(const Section& s, const PlotRequest& req, const std::string& title, double clip);

}  // namespace seis::plot
