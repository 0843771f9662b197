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
    if (dt <= 0) return ticks;
    double rows_per_ms = s.plot_h / (s.samples * dt);
    double need = 2.0 * kGlyphHeight * req.font_scale;
    long step = 0;
    for (long p = 1; step == 0 && p <= 100000000L; p *= 10)
        for (long m : {1L, 2L, 5L})
            if (step == 0 && m * p * rows_per_ms >= need) step = m * p;
    if (step == 0) return ticks;
    long t0 = static_cast<long>(std::ceil(s.delay_ms / static_cast<double>(step))) * step;
    double end = s.delay_ms + s.samples * dt;
    for (long t = t0; t < end; t += step) {
        auto row = static_cast<int>(std::floor((t - s.delay_ms) / dt * s.plot_h / s.samples));
        if (row >= s.plot_h) break;
        ticks.push_back({row, std::to_string(t)});
    }
    return ticks;
}

int axis_width(const std::vector<Tick>& ticks, int scale) {
    int w = 0;
    for (const auto& t : ticks) w = std::max(w, text_width(t.label, scale));
    return w > 0 ? 4 + 3 * scale + w : 0;
}

uint8_t grey(double a, bool light) {
    double g = light ? 191.25 - 63.75 * a : 127.5 * (1.0 - a);
    return static_cast<uint8_t>(std::floor(g + 0.5));
}

void draw_wiggles(GreyImage& img, const Section& s, const Layout& l, double clip,
                  double excursion) {
    // Wiggles need room: at least 3 pixels per trace, and every trace shown.
    if (s.traces > s.plot_w) return;
    double d = static_cast<double>(s.plot_w) / static_cast<double>(s.traces);
    if (d < 3.0) return;
    int right = l.plot_x + s.plot_w - 1;
    auto span = [&](int y, double xa, double xb) {
        int a = static_cast<int>(std::lround(std::min(xa, xb)));
        int b = static_cast<int>(std::lround(std::max(xa, xb)));
        for (int x = std::max(a, l.plot_x); x <= std::min(b, right); ++x) img.set(x, y, 0);
    };
    for (int64_t i = 0; i < s.traces; ++i) {
        // The first column of trace i holds its samples.
        auto col = static_cast<int>(std::ceil(static_cast<double>(i) * s.plot_w / s.traces));
        int slot = s.column_slot[static_cast<size_t>(col)];
        const float* v = &s.values[static_cast<size_t>(slot) * static_cast<size_t>(s.plot_h)];
        double cx = l.plot_x + (static_cast<double>(i) + 0.5) * d - 0.5;
        double prev = cx;
        for (int r = 0; r < s.plot_h; ++r) {
            double a = std::clamp(v[r] / clip, -1.0, 1.0);
            double x = cx + a * d * excursion;
            int y = l.plot_y + r;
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

Layout layout_of(const Section& s, const PlotRequest& req, const std::string& title) {
    Layout l;
    int f = req.font_scale;
    l.plot_x = kMargin;
    l.plot_y = kGlyphHeight * f + 2 * kMargin;
    int axis = req.axis ? axis_width(time_ticks(s, req), f) : 0;
    int plot_part = l.plot_x + s.plot_w + axis + kMargin;
    int title_part = 2 * kMargin + text_width(title, f);
    // A long title widens the image, but not beyond the width limit.
    l.width = std::max(plot_part, std::min(title_part, req.max_width + 2 * kMargin + axis));
    l.height = l.plot_y + s.plot_h + kMargin;
    return l;
}

GreyImage render(const Section& s, const PlotRequest& req, const std::string& title, double clip) {
    Layout l = layout_of(s, req, title);
    GreyImage img(l.width, l.height, 255);
    draw_text(img, kMargin, kMargin, title, req.font_scale, 0);

    for (int c = 0; c < s.plot_w; ++c) {
        const float* v = &s.values[static_cast<size_t>(s.column_slot[static_cast<size_t>(c)]) *
                                   static_cast<size_t>(s.plot_h)];
        for (int r = 0; r < s.plot_h; ++r)
            img.set(l.plot_x + c, l.plot_y + r,
                    grey(std::clamp(v[r] / clip, -1.0, 1.0), req.wiggle));
    }
    if (req.wiggle) draw_wiggles(img, s, l, clip, req.excursion);

    if (req.axis) {
        int x = l.plot_x + s.plot_w;
        for (const auto& t : time_ticks(s, req)) {
            int y = l.plot_y + t.row;
            for (int dx = 1; dx <= 4; ++dx) img.set(x + dx - 1, y, 0);
            draw_text(img, x + 4 + 3 * req.font_scale, y - (kGlyphHeight * req.font_scale) / 2,
                      t.label, req.font_scale, 0);
        }
    }
    return img;
}

}  // namespace seis::plot
