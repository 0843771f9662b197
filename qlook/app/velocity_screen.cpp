/*
 * Runs the velocity analysis: a text form that holds the parameters, and a graphics screen on
 * which picks are made for one location of a VelocitySession at a time. The menu edits the shared
 * setup, and a run opens a session from it, goes to the first location and hands the session to
 * the screen loop. That loop draws everything anew, waits for one key, and lets the key change the
 * cursor, the session's picks or the message shown next. The session owns the traces, spectrum and
 * picks, and the drawing code only reads them through one mapping between pixels and time or
 * velocity. Picks are saved before a change of location and on leaving, and a failed save holds
 * the user where he is.
 */
#include "qlook/app/velocity_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/trace_format.h"
#include "qlook/app/fields.h"
#include "qlook/app/menus.h"
#include "qlook/app/state.h"
#include "qlook/platform/keys.h"
#include "qlook/platform/pc.h"

namespace qlook {
namespace {

using namespace velocity_layout;

#ifdef QLOOK_CGA
constexpr bool kEga = false;
#else
// velocity_menu tests this with a plain if, so a CGA build still compiles the whole screen and
// only refuses to open it.
constexpr bool kEga = true;
#endif

// The last row inside the panels; loops over rows include it.
constexpr int kBottom = kTop + kHeight - 1;
constexpr int kPickColour = 15;
constexpr int kNotRealColour = 13;
constexpr int kCursorColour = 14;
constexpr int kTraceColour = 15;
constexpr int kAxisColour = 7;
// Semblance as a share of the location's highest, in nine bands: black,
// blues, cyans, greens, yellow, light red, red.
constexpr int kBandColours[9] = {0, 1, 9, 3, 11, 10, 14, 12, 4};
// Shades without colours: a 4 x 4 ordered dither.
constexpr int kDither[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

constexpr const char* kScreenKeys =
    "Ins:Add Del:Del C:Clear A:Auto R:Repeat PgDn/PgUp:Location Alt-H:Help Esc:Exit";
constexpr const char* kFormKeys = "F3:Change F4:Run F5:New files  Esc:Exit  ALT-H:Help";

// ---------------------------------------------------------------- the screen

// Where the panels put times and velocities.
struct Axes {
    // The defaults keep the divisions below away from zero: a length of 1 ms, and a vmax one above
    // vmin.
    int length_ms = 1;
    int vmin = 0, vmax = 1, vstep = 1;

    // kTop is 0 ms and kBottom is length_ms, which makes kHeight - 1 steps between them, not
    // kHeight.
    double time_at_row(int y) const {
        return static_cast<double>(y - kTop) * length_ms / (kHeight - 1);
    }
    // The inverse of time_at_row, rounded to the nearest row. It does not clamp, so a time beyond
    // length_ms lands below the panel.
    int row_of_time(double t) const {
        return kTop + static_cast<int>(std::lround(t * (kHeight - 1) / length_ms));
    }
    // vmin falls on the first column of the spectrum and vmax on the last. The two must differ;
    // change_parameters accepts only a vmax above vmin.
    int column_of_velocity(double v) const {
        return kSpectrumX +
               static_cast<int>(std::lround((v - vmin) * (kSpectrumWidth - 1) / (vmax - vmin)));
    }
    // Left unrounded, so that draw_spectrum can choose the nearest trial velocity itself.
    double velocity_at_column(int x) const {
        return vmin + static_cast<double>(x - kSpectrumX) * (vmax - vmin) / (kSpectrumWidth - 1);
    }
};

Axes axes_of(const VelocitySession& s) {
    // A length of 0 is raised to 1 because row_of_time divides by it.
    return {std::max(1, s.length_ms()), s.setup().vmin, s.setup().vmax, s.setup().vstep};
}

// The cursor on the spectrum: a time in ms and a velocity.
struct Cursor {
    // Arrow keys move in whole steps, but J takes any velocity in the range, so a velocity need
    // not lie on the step's grid.
    int time_ms = 0;
    int velocity = 0;
};

// Traces in a panel: at most one every 4 pixels, evenly taken from all,
// each as a wiggle with its positive half filled, scaled to its peak.
void draw_traces(const std::vector<const std::vector<int16_t>*>& traces, int x0, int width,
                 const Axes& a, int interval_us) {
    const int n = static_cast<int>(traces.size());
    // With no traces, shown would be 0 and the spacing below a division by zero.
    if (n == 0) return;
    const int shown = std::min(n, width / 4);
    const double spacing = static_cast<double>(width) / shown;
    for (int j = 0; j < shown; ++j) {
        // Spreads the choice over all traces. With 48 traces in a panel 56 pixels wide, 14 are
        // shown, and j = 0, 1, 13 take traces 0, 3 and 44.
        const std::vector<int16_t>& x = *traces[static_cast<size_t>(j * n / shown)];
        int peak = 0;
        for (int16_t v : x) peak = std::max(peak, std::abs(static_cast<int>(v)));
        // A trace of zeros has no peak to scale by; its place in the panel stays empty.
        if (peak == 0) continue;
        // The peak swings one and a half spacings, so strong traces reach over their neighbours:
        // at 4 pixels apart, 6 pixels.
        const double scale = 1.5 * spacing / peak;
        const int centre = x0 + static_cast<int>((j + 0.5) * spacing);
        for (int y = kTop; y <= kBottom; ++y) {
            // The nearest sample for the row, from ms to microseconds to index: 100 ms at 4000 us
            // is sample 25. Rows past the end of a short trace draw nothing.
            const long i = std::lround(a.time_at_row(y) * 1000.0 / interval_us);
            if (i < 0 || i >= static_cast<long>(x.size())) continue;
            const int d = static_cast<int>(x[static_cast<size_t>(i)] * scale);
            // The filled side is cut at the panel's right edge, while a negative point beyond the
            // left edge is dropped. Either way a large swing cannot run into the next panel.
            if (d > 0)
                hline(centre, y, std::min(centre + d, x0 + width - 1), kTraceColour);
            else if (d < 0 && centre + d >= x0)
                put_pixel(centre + d, y, kTraceColour);
        }
    }
}

void draw_spectrum(const VelocitySession& s, const Axes& a) {
    const auto& spectrum = s.spectrum();
    if (spectrum.empty()) return;
    // The tiny floor keeps the division by top valid when every semblance is zero; each level is
    // then 0 and nothing is drawn.
    double top = 1e-12;
    for (const auto& v : spectrum)
        for (double x : v.s) top = std::max(top, x);
    const int n = static_cast<int>(spectrum.size());
    const bool colours = colour_enabled != 0;
    for (int x = kSpectrumX; x < kSpectrumX + kSpectrumWidth; ++x) {
        // Each pixel column shows the nearest trial velocity: with vmin 1500 and vstep 100, a
        // column at 1740 gives 2.4 and takes entry 2. The clamp keeps the index inside the
        // spectrum at the edges.
        const int iv = std::clamp(
            static_cast<int>(std::lround((a.velocity_at_column(x) - a.vmin) / a.vstep)), 0, n - 1);
        const std::vector<double>& column = spectrum[static_cast<size_t>(iv)].s;
        for (int y = kTop; y <= kBottom; ++y) {
            const long i = std::lround(a.time_at_row(y) * 1000.0 / s.sample_interval_us());
            if (i < 0 || i >= static_cast<long>(column.size())) continue;
            const double level = column[static_cast<size_t>(i)] / top;
            if (colours) {
                // Level 0.5 gives 4.5, so band 4. The highest point has level 1 and would give
                // band 9, one past the table, hence the clamp to 8. Band 0 is black and is not
                // drawn.
                const int band = std::clamp(static_cast<int>(level * 9), 0, 8);
                if (band > 0) put_pixel(x, y, kBandColours[band]);
            } else if (level >= 0.1 && level * 16 > kDither[y % 4][x % 4] + 0.5) {
                // The pixel's place in the 4 x 4 cell sets its threshold. Level 0.5 gives 8, which
                // exceeds thresholds 0 to 7 plus a half and lights 8 of 16 pixels; level 1 lights
                // all 16, and below 0.1 none.
                put_pixel(x, y, 15);
            }
        }
    }
}

void line(int x0, int y0, int x1, int y1, int colour) {
    // Bresenham's line for any direction: dy is kept negative and e holds the error of both axes.
    // x0 and y0 serve as the moving point. From (0,0) to (3,1) it sets (0,0), (1,0), (2,1), (3,1).
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int e = dx + dy;
    for (;;) {
        put_pixel(x0, y0, colour);
        if (x0 == x1 && y0 == y1) return;
        // Taken once for both tests, so that one pass can step in x and in y and make a diagonal
        // move.
        const int e2 = 2 * e;
        if (e2 >= dy) e += dy, x0 += sx;
        if (e2 <= dx) e += dx, y0 += sy;
    }
}

void square(int x, int y, int half, int colour) {
    // The side is 2 * half + 1 pixels, centred on (x, y).
    for (int r = y - half; r <= y + half; ++r) hline(x - half, r, x + half, colour);
}

// The picks: points joined by a line; a pick whose interval velocity is not
// real is a hollow square (magenta with colours).
void draw_picks(const std::vector<VelocityPick>& picks, const Axes& a) {
    // One interval velocity for each pick, at the same index; a value of 0 or less is treated as
    // not real.
    const std::vector<double> vint = interval_velocities(picks);
    for (size_t k = 1; k < picks.size(); ++k)
        line(a.column_of_velocity(picks[k - 1].velocity), a.row_of_time(picks[k - 1].time_ms),
             a.column_of_velocity(picks[k].velocity), a.row_of_time(picks[k].time_ms), kPickColour);
    // The squares come after all the lines, so that no line crosses a pick's mark.
    for (size_t k = 0; k < picks.size(); ++k) {
        const int x = a.column_of_velocity(picks[k].velocity);
        const int y = a.row_of_time(picks[k].time_ms);
        // A black 7 x 7 square under the 5 x 5 mark leaves a one-pixel rim that sets it off from
        // the spectrum.
        square(x, y, 3, 0);
        const bool real = vint[k] > 0;
        square(x, y, 2, real ? kPickColour : kNotRealColour);
        if (!real) put_pixel(x, y, 0), square(x, y, 1, 0);
    }
}

void draw_cursor(const Cursor& c, const Axes& a) {
    const int x = a.column_of_velocity(c.velocity);
    const int y = a.row_of_time(c.time_ms);
    // The arms cover pixels 3 to 7 from the centre, so the 5 x 5 mark of a pick under the cursor
    // stays visible. Their outer ends are held inside the spectrum.
    hline(std::max(kSpectrumX, x - 7), y, x - 3, kCursorColour);
    hline(x + 3, y, std::min(kSpectrumX + kSpectrumWidth - 1, x + 7), kCursorColour);
    vline(x, std::max(kTop, y - 7), y - 3, kCursorColour);
    vline(x, y + 3, std::min(kBottom, y + 7), kCursorColour);
}

// Time labels at the left, ticks left of each panel at `ticks`.
void draw_time_axis(const Axes& a,
                    std::initializer_list<int> ticks = {kGatherX, kSpectrumX, kMoveoutX}) {
    // Doubled until at most ten steps fit: 3000 ms gives 30 steps of 100, 15 of 200 and then 7 of
    // 400, so the labels run from 0 to 2800.
    int step = 100;
    while (a.length_ms / step > 10) step *= 2;
    int last_row = -1;
    for (int t = 0; t <= a.length_ms; t += step) {
        const int y = a.row_of_time(t);
        for (int x : ticks) hline(x - 4, y, x - 2, kAxisColour);
        // Text rows are 14 pixels high. A time keeps its ticks, but its label is left out when it
        // would overwrite the previous one or reach the status rows 23 and 24.
        const int row = y / 14;
        if (row == last_row || row > 22) continue;
        last_row = row;
        set_cursor(row, 0);
        screen_printf("%4d", t);
    }
}

void draw_velocity_axis(const Axes& a) {
    const int middle = (a.vmin + a.vmax) / 2;
    set_cursor(2, kSpectrumX / 8);
    screen_printf("%-5d", a.vmin);
    // Text columns are 8 pixels wide. The middle label starts two columns before the panel's
    // centre and the right one five before its end, to suit their five characters.
    set_cursor(2, (kSpectrumX + kSpectrumWidth / 2) / 8 - 2);
    screen_printf("%5d", middle);
    set_cursor(2, (kSpectrumX + kSpectrumWidth) / 8 - 5);
    screen_printf("%5d", a.vmax);
    for (int v : {a.vmin, middle, a.vmax}) vline(a.column_of_velocity(v), kTop - 4, kTop - 1, 15);
}

void draw_list(const std::vector<VelocityPick>& picks) {
    print_at(1, kListColumn, " TIME  VNMO   VINT");
    const std::vector<double> vint = interval_velocities(picks);
    // Rows 3 to 20 hold the list, row 21 the count of the rest and row 22 the legend. Picks past
    // the eighteenth are still drawn on the spectrum.
    const size_t rows = 18;
    for (size_t k = 0; k < picks.size() && k < rows; ++k) {
        set_cursor(3 + static_cast<int>(k), kListColumn);
        if (vint[k] > 0)
            screen_printf("%5d %5d %6ld", picks[k].time_ms, picks[k].velocity,
                          std::lround(vint[k]));
        else
            screen_printf("%5d %5d   ****", picks[k].time_ms, picks[k].velocity);
    }
    if (picks.size() > rows) {
        set_cursor(3 + static_cast<int>(rows), kListColumn);
        screen_printf("(%zu more)", picks.size() - rows);
    }
    print_at(22, kListColumn, "**** not real");
}

double semblance_at(const VelocitySession& s, const Cursor& c) {
    const auto& spectrum = s.spectrum();
    // A velocity between trials takes the nearest: 1760 with vmin 1500 and vstep 100 reads entry
    // 3, that of 1800. The result is the value itself, not the share of the highest that the
    // colours show, and 0 outside the spectrum.
    const long iv = std::lround(static_cast<double>(c.velocity - s.setup().vmin) / s.setup().vstep);
    const long i = std::lround(c.time_ms * 1000.0 / s.sample_interval_us());
    if (iv < 0 || iv >= static_cast<long>(spectrum.size())) return 0;
    const auto& column = spectrum[static_cast<size_t>(iv)].s;
    return i >= 0 && i < static_cast<long>(column.size()) ? column[static_cast<size_t>(i)] : 0;
}

void draw_screen(const VelocitySession& s, const Cursor& c, const std::string& message) {
    graphics_mode();
    const Axes a = axes_of(s);
    const int k = s.location();
    set_cursor(0, 0);
    screen_printf("VELOCITY ANALYSIS  CDP %d-%d  VELF CDP %d  LOCATION %d OF %d", s.first_cdp(k),
                  s.last_cdp(k), s.middle_cdp(k), k + 1, s.locations());
    print_at(1, kGatherX / 8, "GATHER");
    print_at(1, kSpectrumX / 8, "SEMBLANCE");
    print_at(1, kMoveoutX / 8, "MOVEOUT");
    draw_velocity_axis(a);
    draw_time_axis(a);
    draw_list(s.picks());

    // Only pointers to the session's sample vectors are gathered, so the session must not change
    // until both panels are drawn.
    std::vector<const std::vector<int16_t>*> in, out;
    for (const auto& t : s.gather()) in.push_back(&t.samples);
    for (const auto& t : s.panel()) out.push_back(&t);
    draw_traces(in, kGatherX, kGatherWidth, a, s.sample_interval_us());
    draw_traces(out, kMoveoutX, kMoveoutWidth, a, s.sample_interval_us());
    // The order matters: the picks must lie over the spectrum, and the cursor over both.
    draw_spectrum(s, a);
    draw_picks(s.picks(), a);
    draw_cursor(c, a);

    set_cursor(23, 0);
    // A message takes the place of the status line for one drawing, as velocity_screen clears it
    // before it reads the next key.
    if (!message.empty()) {
        write_text(message.substr(0, 79));
    } else {
        char status[128];
        std::snprintf(status, sizeof status, "CURSOR %5d ms %6d  SEMBLANCE %4.2f  PICKS %zu%s",
                      c.time_ms, c.velocity, semblance_at(s, c), s.picks().size(),
                      s.unsaved() ? "  (not saved yet)" : "");
        write_text(std::string(status).substr(0, 79));
    }
    print_at(24, 0, kScreenKeys);
}

// The constant-velocity stacks of the location: for ten velocities evenly
// over the range (on the step's grid) the CDPs of the supergather after
// moveout at that velocity alone, each CDP's live traces averaged.  Any key
// but P (print) goes back.
void cv_strip(const VelocitySession& s) {
    graphics_mode();
    const Axes a = axes_of(s);
    // The left margin and ten panels fill 40 + 10 * 60 = 640 pixels.
    constexpr int kPanels = 10, kLeft = 40, kWidth = 60;
    const int k = s.location();
    set_cursor(0, 0);
    screen_printf("CONSTANT-VELOCITY STACKS  CDP %d-%d  LOCATION %d OF %d", s.first_cdp(k),
                  s.last_cdp(k), k + 1, s.locations());
    draw_time_axis(a, {kLeft});
    const auto& gather = s.gather();
    for (int p = 0; p < kPanels; ++p) {
        // With a range of 1500 to 4000 and a step of 100, p = 1 gives 2.78, rounded to 3 steps, so
        // 1800; p = 9 gives 4000. A range of fewer than nine steps shows some velocities twice.
        const int v = a.vmin + static_cast<int>(
                                   std::lround((a.vmax - a.vmin) * p / (kPanels - 1.0) / a.vstep)) *
                                   a.vstep;
        // The one pick at time 0 sets the velocity for the whole trace. moved[j] belongs to
        // gather[j], whose header is read below.
        const auto moved = moveout_panel(gather, {{0, v}}, s.sample_interval_us(), s.samples(),
                                         s.setup().scan().stretch);
        std::vector<std::vector<int16_t>> stacks;
        // Each pass takes one run of traces with equal CDP numbers, so the traces of a CDP must be
        // adjacent to be stacked together. The inner loop advances j, by at least one, since the
        // first trace matches its own number.
        for (size_t j = 0; j < gather.size();) {
            const int cdp = seis::word(gather[j].header, seis::kCdp);
            // The sums need more than the samples' 16 bits; the average fits in 16 bits again, so
            // the cast below loses nothing.
            std::vector<long> sum(static_cast<size_t>(s.samples()), 0);
            long live = 0;
            for (; j < gather.size() && seis::word(gather[j].header, seis::kCdp) == cdp; ++j) {
                // Other traces count neither in the sum nor in the divisor, or they would weaken
                // the average.
                if (seis::word(gather[j].header, seis::kTraceId) != seis::kLiveTrace) continue;
                ++live;
                for (size_t i = 0; i < sum.size() && i < moved[j].size(); ++i)
                    sum[i] += moved[j][i];
            }
            std::vector<int16_t> stack(sum.size(), 0);
            // A CDP without live traces keeps a stack of zeros: there is no division by zero, and
            // it still holds its place in the panel.
            for (size_t i = 0; live > 0 && i < sum.size(); ++i)
                stack[i] = static_cast<int16_t>(sum[i] / live);
            stacks.push_back(std::move(stack));
        }
        std::vector<const std::vector<int16_t>*> shown;
        for (const auto& t : stacks) shown.push_back(&t);
        const int x0 = kLeft + p * kWidth;
        set_cursor(2, x0 / 8);
        screen_printf("%d", v);
        // Four pixels stay free between panels, which leaves 56 and so at most 14 stacks in each.
        draw_traces(shown, x0, kWidth - 4, a, s.sample_interval_us());
    }
    print_at(24, 0, "P:Print  any other key: back");
    for (;;) {
        const uint8_t key = get_key();
        if (key != 'p' && key != 'P') return;
        print_screen(1);
    }
}

void key_help() {
    // Leaves text mode on; velocity_screen returns to graphics when it draws its next screen.
    text_mode();
    static const char* const kLines[] = {
        "Arrow up/down    : Cursor earlier/later on the semblance",
        "Arrow left/right : Cursor to the next lower/higher trial velocity",
        "Ctrl-left/right  : Cursor ten trial velocities lower/higher",
        "J                : Jump the cursor to a typed time and velocity",
        "Ins or Enter     : Add a pick at the cursor (replaces one at that time)",
        "Del              : Delete the pick nearest the cursor",
        "C                : Clear the picks of this location",
        "A                : Automatic picks of this location (as kelda --picks)",
        "R                : Repeat the picks of the previous location here",
        "V                : Constant-velocity stacks of the location (ten velocities)",
        "PgDn / PgUp      : Next / previous location (the picks are saved)",
        "P                : Print",
        "Esc              : Save the picks and go back",
        "",
        "M (here)         : Colour mode and printer driver",
    };
    for (int i = 0; i < 15; ++i) print_at(3 + i, 8, kLines[i]);
    print_at(20, 8, "Hit any key to go back.....");
    if (get_key() == 'M') display_setup();
}

// Asks at row 23 for a number; nullopt when none is typed.
std::optional<long> ask_number(const char* prompt) {
    // Blanks the whole row first, or the end of a longer status line or message would remain
    // behind the prompt.
    print_at(23, 0, std::string(79, ' '));
    print_at(23, 0, prompt);
    return numeric_field();
}

// Saves the picks when they changed; the message when it fails.
std::string save_if_changed(VelocitySession& s) {
    // An empty string means that the picks were saved or had not changed.
    return s.unsaved() ? s.save() : std::string();
}

}  // namespace

// The session must be open and at a location, as run leaves it. Each pass draws, reads a key and
// acts on it; the effect appears with the next drawing.
void velocity_screen(VelocitySession& s) {
    const Axes first = axes_of(s);
    // Starts a quarter of the way down, at the middle velocity rounded down to a multiple of the
    // step: 1500 to 4000 by 100 gives 2700.
    Cursor c{first.length_ms / 4, (first.vmin + first.vmax) / 2 / first.vstep * first.vstep};
    // The rounding can fall below the range: 1510 to 1610 by 100 has its middle at 1560, which
    // becomes 1500 and is brought back to 1510.
    c.velocity = std::clamp(c.velocity, first.vmin, first.vmax);
    // The length divided by the panel's row steps, rounded up, so that one key press moves the
    // cursor by at least a row. Were there 250 row steps, 3000 ms would give 12 ms and 3001 ms 13.
    const int time_step = std::max(1, (s.length_ms() + kHeight - 2) / (kHeight - 1));
    std::string message;
    bool leave_unsaved = false;
    for (;;) {
        draw_screen(s, c, message);
        message.clear();
        uint8_t k = get_key();
        if (k >= 'a' && k <= 'z') k = static_cast<uint8_t>(k - 'a' + 'A');
        const Axes a = axes_of(s);
        auto move_velocity = [&](int steps) {
            // A move past the range is refused whole, not shortened: ten steps of 100 from 3500
            // with vmax 4000 leave the cursor at 3500.
            const int v = c.velocity + steps * a.vstep;
            if (v < a.vmin || v > a.vmax)
                bell();
            else
                c.velocity = v;
        };
        auto move_to = [&](int location) {
            if (location < 0 || location >= s.locations()) {
                bell();
                return;
            }
            // Saving comes before go_to, and a failure stays at this location with its picks still
            // on the screen. A move past either end was refused above without saving.
            message = save_if_changed(s);
            if (!message.empty()) {
                bell();
                return;
            }
            message = s.go_to(location);
        };
        // Any other key withdraws the offer to leave unsaved, so the next Esc tries to save again.
        if (k != key::kEsc) leave_unsaved = false;
        switch (k) {
            case key::kUp:
                if (c.time_ms - time_step < 0)
                    bell();
                else
                    c.time_ms -= time_step;
                break;
            case key::kDown:
                if (c.time_ms + time_step > a.length_ms)
                    bell();
                else
                    c.time_ms += time_step;
                break;
            case key::kLeft:
                move_velocity(-1);
                break;
            case key::kRight:
                move_velocity(1);
                break;
            case key::kCtrlLeft:
                move_velocity(-10);
                break;
            case key::kCtrlRight:
                move_velocity(10);
                break;
            case 'J': {
                const auto t = ask_number("TIME (ms): ");
                if (t && *t > a.length_ms) {
                    bell();
                    break;
                }
                // The time takes effect before the velocity is asked for, and stays if that
                // velocity is refused. Enter alone at either prompt keeps the old value.
                if (t) c.time_ms = static_cast<int>(*t);
                const auto v = ask_number("VELOCITY: ");
                if (v && (*v < a.vmin || *v > a.vmax)) {
                    bell();
                    break;
                }
                if (v) c.velocity = static_cast<int>(*v);
                break;
            }
            case key::kIns:
            case key::kEnter:
                s.set_picks(add_pick(s.picks(), {c.time_ms, c.velocity}));
                break;
            case key::kDel:
                if (s.picks().empty())
                    bell();
                else
                    s.set_picks(delete_nearest(s.picks(), {c.time_ms, c.velocity},
                                               static_cast<double>(time_step), a.vstep));
                break;
            case 'C':
                s.set_picks({});
                break;
            case 'A': {
                // No pick found leaves the picks as they are.
                auto picks = s.automatic();
                if (picks.empty()) {
                    bell();
                    message = "No automatic pick: no semblance high enough.";
                } else {
                    s.set_picks(std::move(picks));
                }
                break;
            }
            case 'R':
                // The first location has no predecessor, and that test must come first to keep the
                // index from being -1. An empty list is refused, so R cannot clear the picks.
                if (s.location() == 0 || s.picks_at(s.location() - 1).empty())
                    bell();
                else
                    s.set_picks(s.picks_at(s.location() - 1));
                break;
            case 'V':
                cv_strip(s);
                break;
            case key::kPgDn:
                move_to(s.location() + 1);
                break;
            case key::kPgUp:
                move_to(s.location() - 1);
                break;
            case 'P':
                // Keeps the key line off the print; the next drawing brings it back.
                print_at(24, 0, std::string(79, ' '));
                print_screen(1);
                break;
            case key::kHelp:
                key_help();
                break;
            case key::kEsc:
                // The first Esc saves and leaves if that succeeds. After a failure, a second Esc
                // in a row skips the save and leaves without it.
                if (!leave_unsaved) message = save_if_changed(s);
                if (message.empty() || leave_unsaved) {
                    text_mode();
                    return;
                }
                bell();
                // The cut to 50 characters leaves room for the 19 of the hint within the 79 that
                // draw_screen shows.
                message = message.substr(0, 50) + " Esc: leave unsaved";
                leave_unsaved = true;
                break;
            default:
                bell();
        }
    }
}

// ------------------------------------------------------------------ the form

namespace {

// Shared by the form's functions and kept after velocity_menu returns, so the form shows the last
// values when it is opened again.
VelocitySetup g_setup;

void print_value(int row, const char* format, int value) {
    set_cursor(row, 45);
    screen_printf(format, value);
}

void print_velocities() {
    set_cursor(12, 45);
    // The minimum fills columns 45 to 49 and the maximum starts at 53, the column where
    // change_parameters edits it.
    screen_printf("%5d - %5d", g_setup.vmin, g_setup.vmax);
}

void draw_form() {
    text_mode();
    cls();
    print_at(2, 12, "V E L O C I T Y   A N A L Y S I S   P A R A M E T E R S");
    print_at(4, 10, "Input CDP file");
    print_at(4, 45, g_setup.input.empty() ? std::string("(none: F5)") : g_setup.input);
    print_at(6, 10, "VELF file (read and written)");
    print_at(6, 45, g_setup.velf.empty() ? std::string("(none: F5)") : g_setup.velf);
    print_at(8, 10, "CDPs per location");
    print_value(8, "%4d", g_setup.cdps_per_location);
    print_at(10, 10, "CDP step between locations");
    print_value(10, "%4d", g_setup.cdp_step);
    print_at(12, 10, "Velocity range [min - max]");
    print_velocities();
    print_at(14, 10, "Velocity step");
    print_value(14, "%4d", g_setup.vstep);
    print_at(16, 10, "Semblance window");
    print_value(16, "%4d msec", g_setup.semblance_ms);
    print_at(18, 10, "Stretch mute (1 - 99)");
    print_value(18, "%4d %%", g_setup.stretch_percent);
    rule_line(23);
    print_at(24, 0, kFormKeys);
}

// Edits one number at (row, col) until a value passes `ok` or Enter alone
// keeps the value shown (when it passes).
template <typename Ok>
void edit_number(int row, int col, const char* format, int& value, Ok ok) {
    for (;;) {
        print_at(row, col, std::string(12, ' '));
        set_cursor(row, col);
        cursor_on();
        const auto v = numeric_field();
        // The kept value is checked too, as an earlier answer may have made it invalid: after vmin
        // is raised to 5000, a vmax of 4000 cannot be kept. The loop ends only with a value that
        // passes.
        if (!v && ok(value)) break;
        if (v && *v <= 32767 && ok(*v)) {
            value = static_cast<int>(*v);
            break;
        }
        invalid_value();
    }
    print_at(row, col, std::string(12, ' '));
    set_cursor(row, col);
    // Without a format the field stays blank and the caller prints it.
    if (format) screen_printf(format, value);
}

void change_parameters() {
    edit_number(8, 45, "%4d", g_setup.cdps_per_location, [](long v) { return v >= 1 && v <= 999; });
    edit_number(10, 45, "%4d", g_setup.cdp_step, [](long v) { return v >= 1; });
    // The order is fixed, since vmax is checked against the new vmin and the step against both.
    // vmin stays below 32767, the largest number accepted, so that a higher vmax is possible.
    edit_number(12, 45, nullptr, g_setup.vmin, [](long v) { return v >= 1 && v < 32767; });
    // Both numbers are printed again, because clearing twelve characters from column 45 also wipes
    // the start of the maximum at 53.
    print_velocities();
    edit_number(12, 53, nullptr, g_setup.vmax, [](long v) { return v > g_setup.vmin; });
    print_velocities();
    edit_number(14, 45, "%4d", g_setup.vstep,
                [](long v) { return v >= 1 && v <= g_setup.vmax - g_setup.vmin; });
    edit_number(16, 45, "%4d msec", g_setup.semblance_ms, [](long v) { return v >= 1; });
    edit_number(18, 45, "%4d %%", g_setup.stretch_percent,
                [](long v) { return v >= 1 && v <= 99; });
}

// The two file names; Enter alone keeps a name, Esc leaves both.
void change_files() {
    text_mode();
    print_at(10, 18, "INPUT CDP FILE  : ");
    print_at(15, 18, "VELF FILE       : ");
    print_at(10, 45, g_setup.input);
    print_at(15, 45, g_setup.velf);
    set_cursor(10, 45);
    const NameEntry in = name_field();
    if (in.kind == NameEntry::kEscape) return;
    print_at(10, 45, in.kind == NameEntry::kTyped ? in.text : g_setup.input);
    set_cursor(15, 45);
    const NameEntry out = name_field();
    if (out.kind == NameEntry::kEscape) return;
    // Stored only once both entries are complete, so Esc at the second name also drops the first.
    if (in.kind == NameEntry::kTyped) g_setup.input = in.text;
    if (out.kind == NameEntry::kTyped) g_setup.velf = out.text;
}

void tell(const std::string& message) {
    print_at(21, 0, std::string(79, ' '));
    print_at(22, 0, std::string(79, ' '));
    // 158 characters are the two rows of 79 blanked above, which also removes the waiting text of
    // run.
    print_at(21, 0, message.substr(0, 158));
    put_char('\a');
}

void run() {
    // The session lives for one run only; a later run opens the files again with the setup as it
    // then stands.
    VelocitySession session;
    std::string message = session.open(g_setup);
    if (message.empty()) {
        print_at(21, 10, "Wait while computing the semblance ...");
        message = session.go_to(0);
    }
    if (!message.empty()) {
        // The form is still on the screen here and must not be redrawn, or the message would be
        // lost.
        tell(message);
        return;
    }
    velocity_screen(session);
    // velocity_screen leaves an empty text screen behind, so the form is drawn again.
    draw_form();
}

}  // namespace

void velocity_menu() {
    // On a CGA build the menu ends here after one key, before the setup is touched.
    if (!kEga) {
        print_at(23, 0, "This function works only on EGA graphics");
        get_key();
        return;
    }
    // A CDP file chosen in the menus is the first choice of input.
    if (g_setup.input.empty() && params.data_type == 1) g_setup.input = input_name;
    draw_form();
    for (;;) {
        print_at(0, 0, "?");
        set_cursor(0, 0);
        const uint8_t k = get_key();
        print_at(0, 0, " ");
        switch (k) {
            // The function keys have consecutive codes, so kF1 + 2 is F3, and F4 and F5 follow.
            case key::kF1 + 2:
                // Prints each changed field itself, so the form needs no redrawing.
                change_parameters();
                break;
            case key::kF1 + 3:
                run();
                break;
            case key::kF1 + 4:
                change_files();
                draw_form();
                break;
            case key::kEsc:
                return;
            case key::kHelp:
                help_pager();
                draw_form();
                break;
            default:
                put_char('\a');
        }
    }
}

}  // namespace qlook
