/*
 * Draws a loaded Section as a picture. render takes the geometry from layout_of, then paints
 * title, density, wiggles, record labels and time axis in that order, so the wiggles lie over the
 * density. layout_of and render both call time_ticks with the same arguments, which keeps the
 * width reserved for time labels equal to what is drawn. Samples are reached through column_slot,
 * which names the block of plot_h values behind a column, so load_section has to fill the Section
 * first.
 */
#include "tools/plot/render.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace seis::plot {

namespace {

struct Tick {
    int row;
    std::string label;
};

// Ticks at whole multiples of a step of 1, 2 or 5 times a power of ten
// milliseconds, spaced at least two label heights apart.
std::vector<Tick> time_ticks(const Section& s, const PlotRequest& req) {
    std::vector<Tick> ticks;
    double dt = s.interval_us / 1000.0;  // ms per sample
    // Without a sample interval there is no time scale: the list stays empty and axis_width then
    // reserves no room.
    if (dt <= 0) return ticks;
    double rows_per_ms = s.plot_h / (s.samples * dt);
    double need = 2.0 * kGlyphHeight * req.font_scale;
    // The smallest step that gives enough room wins; 0 means none found yet. With 1000 samples of
    // 2 ms on 1000 rows a millisecond is 0.5 row; at font scale 2 the need is 28 rows, so 50 ms
    // (25 rows) fails and 100 ms (50 rows) is taken.
    long step = 0;
    for (long p = 1; step == 0 && p <= 100000000L; p *= 10)
        for (long m : {1L, 2L, 5L})
            if (step == 0 && static_cast<double>(m * p) * rows_per_ms >= need) step = m * p;
    if (step == 0) return ticks;
    // The first multiple not before the start: a start of 130 ms with a step of 100 begins at 200.
    long t0 = static_cast<long>(std::ceil(s.start_ms / static_cast<double>(step))) * step;
    double end = s.start_ms + s.samples * dt;
    for (long t = t0; static_cast<double>(t) < end; t += step) {
        auto row = static_cast<int>(
            std::floor((static_cast<double>(t) - s.start_ms) / dt * s.plot_h / s.samples));
        if (row >= s.plot_h) break;
        ticks.push_back({row, std::to_string(t)});
    }
    return ticks;
}

// Tick of 4 pixels, gap of 3 * scale and the widest label. render places the labels by the same
// sum, so the two must change together.
int axis_width(const std::vector<Tick>& ticks, int scale) {
    int w = 0;
    for (const auto& t : ticks) w = std::max(w, text_width(t.label, scale));
    return w > 0 ? 4 + 3 * scale + w : 0;
}

// a must lie in [-1, 1], or the result leaves the range of a byte. Halves round up: a = 0 gives
// 127.5 and so 128.
uint8_t grey(double a, bool light) {
    double g = light ? 191.25 - 63.75 * a : 127.5 * (1.0 - a);
    return static_cast<uint8_t>(std::floor(g + 0.5));
}

uint8_t level(double v) {
    return static_cast<uint8_t>(std::floor(v + 0.5));
}

void set_density(GreyImage& img, int x, int y, double a, const PlotRequest& req, ColourMap map) {
    if (map == ColourMap::kGrey) {
        img.set(x, y, grey(a, req.wiggle));
    } else if (a >= 0) {
        const uint8_t w = level(255.0 * (1.0 - a));
        img.set_rgb(x, y, 255, w, w);
    } else {
        const uint8_t w = level(255.0 * (1.0 + a));
        img.set_rgb(x, y, w, w, 255);
    }
}

// The title in lines that fit `room` pixels at a scale: broken at blanks,
// a word wider than a line broken where it must.
std::vector<std::string> wrap(const std::string& title, int scale, int room) {
    // At least one character per line: with 0 the loop that cuts long words would erase nothing
    // and never end.
    const size_t per_line = static_cast<size_t>(std::max(1, (room + 1) / (kCellWidth * scale)));
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < title.size()) {
        size_t end = title.find(' ', at);
        if (end == std::string::npos) end = title.size();
        std::string word = title.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        // The line begun so far is closed first to keep the order of the text. With 10 characters
        // per line a word of 23 gives two full lines, and its last 3 characters start the next.
        while (word.size() > per_line) {
            if (!line.empty()) lines.push_back(line), line.clear();
            lines.push_back(word.substr(0, per_line));
            word.erase(0, per_line);
        }
        if (line.empty())
            line = word;
        else if (line.size() + 1 + word.size() <= per_line)
            line += " " + word;
        else
            lines.push_back(line), line = word;
    }
    // An empty title still yields one empty line, so layout_of can count on a line count of at
    // least 1.
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

struct Label {
    int x;  // left edge
    std::string text;
    int column;
};

// Labels at the columns where a new record (a spectrum: velocity) begins,
// centred on the column, kept inside the picture and a cell apart.
std::vector<Label> record_labels(const Section& s, const Layout& l, int scale) {
    std::vector<Label> out;
    int free_from = 0;
    for (int c = 0; c < s.plot_w; ++c) {
        const int key = s.column_key[static_cast<size_t>(c)];
        if (c > 0 && key == s.column_key[static_cast<size_t>(c - 1)]) continue;
        const std::string text = std::to_string(key);
        const int w = text_width(text, scale);
        // Near the right edge the label shifts left instead of running out. The inner max keeps
        // the upper bound from falling below the lower one, which std::clamp requires.
        const int x =
            std::clamp(l.plot_x + c - w / 2, kMargin, std::max(kMargin, l.width - kMargin - w));
        // The label further left wins. A skipped label also loses its tick, as render draws ticks
        // only for the labels returned here.
        if (x < free_from) continue;
        out.push_back({x, text, c});
        free_from = x + w + kCellWidth * scale;
    }
    return out;
}

void draw_wiggles(GreyImage& img, const Section& s, const Layout& l, double clip,
                  double excursion) {
    // Wiggles need room: at least 3 pixels per trace, and every trace shown.
    if (s.traces > s.plot_w) return;
    double d = static_cast<double>(s.plot_w) / static_cast<double>(s.traces);
    if (d < 3.0) return;
    int right = l.plot_x + s.plot_w - 1;
    // Blackens row y between two positions given in either order, both ends included, cut to the
    // plot area so that large excursions stay off the margin and the time axis.
    auto span = [&](int y, double xa, double xb) {
        int a = static_cast<int>(std::lround(std::min(xa, xb)));
        int b = static_cast<int>(std::lround(std::max(xa, xb)));
        for (int x = std::max(a, l.plot_x); x <= std::min(b, right); ++x) img.set(x, y, 0);
    };
    for (int64_t i = 0; i < s.traces; ++i) {
        // The first column of trace i holds its samples.
        auto col = static_cast<int>(
            std::ceil(static_cast<double>(i) * s.plot_w / static_cast<double>(s.traces)));
        // The ceiling is the inverse of the floor in load_section: with 3 traces on 10 columns
        // trace 1 starts at column 4, since 4 * 3 / 10 is 1 while 3 * 3 / 10 is still 0.
        int slot = s.column_slot[static_cast<size_t>(col)];
        const float* v = &s.values[static_cast<size_t>(slot) * static_cast<size_t>(s.plot_h)];
        // The half pixel is taken off because positions count pixel centres: at 4 pixels per
        // trace, trace 0 covers columns 0 to 3 and its centre is 1.5.
        double cx = l.plot_x + (static_cast<double>(i) + 0.5) * d - 0.5;
        double prev = cx;
        for (int r = 0; r < s.plot_h; ++r) {
            double a = std::clamp(v[r] / clip, -1.0, 1.0);
            double x = cx + a * d * excursion;
            int y = l.plot_y + r;
            // Running from the previous row's position to this one keeps the line unbroken where
            // the amplitude jumps; the first row has no predecessor and gets a single dot.
            span(y, r == 0 ? x : prev, x);
            if (a > 0) span(y, cx, x);
            prev = x;
        }
    }
}

}  // namespace

std::string default_title(const std::string& path, const Section& s) {
    std::string t = path;
    if (!s.data_type.empty()) t += "  " + s.data_type;
    t += "  records " + std::to_string(s.first_record) + " to " + std::to_string(s.last_record);
    return t;
}

// Widths come first, since they decide the title's scale and line count, and those push the
// records and the plot area down.
Layout layout_of(const Section& s, const PlotRequest& req, const std::string& title) {
    Layout l;
    int f = req.font_scale;
    l.plot_x = kMargin;
    int axis = req.axis ? axis_width(time_ticks(s, req), f) : 0;
    int plot_part = l.plot_x + s.plot_w + axis + kMargin;
    int title_part = 2 * kMargin + text_width(title, f);
    // A long title widens the image, but not beyond the width limit.
    l.width = std::max(plot_part, std::min(title_part, req.max_width + 2 * kMargin + axis));
    // What still does not fit is drawn smaller, then in lines.
    const int room = l.width - 2 * kMargin;
    // The scale drops to 1 before wrapping is considered, so a title is broken only when it is too
    // wide even at the smallest size.
    l.title_scale = f;
    while (l.title_scale > 1 && text_width(title, l.title_scale) > room) --l.title_scale;
    l.title_lines = text_width(title, l.title_scale) > room ? wrap(title, l.title_scale, room)
                                                            : std::vector<std::string>{title};
    const int line_h = kGlyphHeight * l.title_scale;
    const int lines = static_cast<int>(l.title_lines.size());
    const int title_bottom = kMargin + lines * line_h + (lines - 1) * 2;
    // Record labels need the axis switched on too. Otherwise records_y keeps its -1, which render
    // takes as no labels. The extra 4 rows hold the 3 tick pixels and one blank row.
    if (req.axis && req.records) {
        l.records_y = title_bottom + kMargin;
        l.plot_y = l.records_y + kGlyphHeight * f + 4;
    } else {
        l.plot_y = title_bottom + kMargin;
    }
    l.height = l.plot_y + s.plot_h + kMargin;
    return l;
}

GreyImage render(const Section& s, const PlotRequest& req, const std::string& title, double clip) {
    Layout l = layout_of(s, req, title);
    const ColourMap map = req.colour   ? *req.colour
                          : s.spectrum ? ColourMap::kRedWhiteBlue
                                       : ColourMap::kGrey;
    GreyImage img(l.width, l.height, 255, map != ColourMap::kGrey);
    for (size_t k = 0; k < l.title_lines.size(); ++k)
        draw_text(img, kMargin, kMargin + static_cast<int>(k) * (kGlyphHeight * l.title_scale + 2),
                  l.title_lines[k], l.title_scale, 0);

    for (int c = 0; c < s.plot_w; ++c) {
        const float* v = &s.values[static_cast<size_t>(s.column_slot[static_cast<size_t>(c)]) *
                                   static_cast<size_t>(s.plot_h)];
        for (int r = 0; r < s.plot_h; ++r) {
            // clip divides the samples and so must be above zero; a value computed by choose_clip
            // is.
            double a = std::clamp(v[r] / clip, -1.0, 1.0);
            // Stretches 0 to clip over the whole colour range: half the clip becomes 0 and is
            // drawn white. Negative values count as 0.
            if (s.spectrum) a = 2.0 * std::max(a, 0.0) - 1.0;
            set_density(img, l.plot_x + c, l.plot_y + r, a, req, map);
        }
    }
    if (req.wiggle) draw_wiggles(img, s, l, clip, req.excursion);

    if (l.records_y >= 0) {
        const int f = req.font_scale;
        for (const Label& lb : record_labels(s, l, f)) {
            draw_text(img, lb.x, l.records_y, lb.text, f, 0);
            for (int dy = 1; dy <= 3; ++dy) img.set(l.plot_x + lb.column, l.plot_y - dy, 0);
        }
    }

    if (req.axis) {
        int x = l.plot_x + s.plot_w;
        for (const auto& t : time_ticks(s, req)) {
            int y = l.plot_y + t.row;
            for (int dx = 1; dx <= 4; ++dx) img.set(x + dx - 1, y, 0);
            // Centred on its tick, but kept inside the picture.
            const int h = kGlyphHeight * req.font_scale;
            draw_text(img, x + 4 + 3 * req.font_scale, std::clamp(y - h / 2, 0, img.height - h),
                      t.label, req.font_scale, 0);
        }
    }
    return img;
}

}  // namespace seis::plot
