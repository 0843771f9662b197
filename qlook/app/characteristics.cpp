#include "qlook/app/characteristics.h"

#include <algorithm>
#include <string>

#include "qlook/app/fields.h"
#include "qlook/app/state.h"
#include "qlook/display/spectrum_plot.h"
#include "qlook/dsp/bandpass.h"
#include "qlook/platform/keys.h"
#include "qlook/platform/pc.h"

namespace qlook {
namespace {

#ifdef QLOOK_CGA
constexpr int kPanel = 3;
#else
constexpr int kPanel = 2;
#endif

constexpr int kResponseTransform = 1024;
constexpr int kValueColumn = 45;

struct Copies {
    int16_t rate, low, high, notch, length;
};

void draw(const Copies& c) {
    text_mode();
    clear_screen();
    print_at(5, 20, "FILTER  CHARACTERISTICS");
    const char* labels[] = {"Sample Rate (Hz)", "Lowcut (Hz)", "Highcut (Hz)",
                            "Notch (out[0], in[1])", "Filter Length "};
    const int values[] = {c.rate, c.low, c.high, c.notch, c.length};
    for (int i = 0; i < 5; ++i) {
        print_at(7 + 2 * i, 15, labels[i]);
        set_cursor(7 + 2 * i, kValueColumn);
        screen_printf("%4d", values[i]);
    }
    filter_length = c.length;
    print_at(24, 0, "Esc:Exit F3:Change F4:Run");
}

// Reads the field on `row` until a value passes `ok` or none is given.
template <typename Ok>
void edit(int row, int16_t& value, Ok ok) {
    size_t blank = 0;  // characters of the last attempt left on the screen
    for (;;) {
        print_at(row, kValueColumn, std::string(std::max<size_t>(blank, 5), ' '));
        set_cursor(row, kValueColumn);
        cursor_on();
        const auto v = numeric_field(&blank);
        if (!v) {
            // The value kept is shown again, as the screen first showed it.
            print_at(row, kValueColumn, std::string(blank, ' '));
            set_cursor(row, kValueColumn);
            screen_printf("%4d", value);
            return;
        }
        if (ok(*v)) {
            value = static_cast<int16_t>(*v);
            set_cursor(row, kValueColumn);
            screen_printf("%5d", value);
            return;
        }
        put_char('\a');
    }
}

void change(Copies& c) {
    // A rate of 0 has no frequencies to show; the rate is a 16-bit word.
    edit(7, c.rate, [](long v) { return v > 0 && v <= 32767; });
    edit(9, c.low, [&](long v) { return v <= c.rate; });
    edit(11, c.high, [&](long v) { return v > c.low && v <= c.rate; });
    edit(13, c.notch, [](long v) { return v == 0 || v == 1; });
    edit(15, c.length, [](long v) { return v >= 16 && v <= 128; });
    c.length = static_cast<int16_t>(2 * (c.length / 2) + 1);
    set_cursor(15, kValueColumn);
    screen_printf("%5d", c.length);
    // The length chosen serves the next filtering run even when the screen
    // is left without a response or a redraw.
    filter_length = c.length;
}

// The response and its keys; true when the analyst leaves the screen.
bool response(const Copies& c) {
    show_response(c.rate, c.low, c.high, c.notch, c.length);
    print_at(24, 0, "Esc:Exit F3:Change  P:Print");
    for (;;) {
        const uint8_t k = get_key();
        if (k == 'P' || k == 'p') {
            print_at(24, 0, std::string(60, ' '));
            print_screen(1);
        } else if (k == key::kF1 + 2) {
            return false;
        } else if (k == key::kEsc) {
            return true;
        }
    }
}

}  // namespace

void characteristics_screen() {
    Copies c{params.sample_rate, params.low_cut, params.high_cut, params.notch, filter_length};
    draw(c);
    for (;;) {
        const uint8_t k = get_key();
        if (k == key::kF1 + 2) {
            draw(c);
            change(c);
            print_at(24, 0, "Esc:Exit F3:Change F4:Run");
        } else if (k == key::kF1 + 3) {
            if (response(c)) return;
            draw(c);
        } else if (k == key::kEsc) {
            return;
        } else {
            put_char('\a');
        }
    }
}

void show_response(int sample_rate, int low_cut, int high_cut, int notch, int length) {
    text_mode();
    filter_length = static_cast<int16_t>(length);
    print_at(20, 10, std::string(24, ' ') + " Please, wait ......");
    const std::vector<int16_t> curve =
        sample_rate > 0
            ? band_pass_response(low_cut, high_cut, sample_rate, kResponseTransform, notch, length)
            : std::vector<int16_t>(513, 0);
    graphics_mode();
    plot_spectrum(sample_rate, true, kPanel, curve);
    set_cursor(5, 50);
    screen_printf("LOW  CUT    = %d(Hz)", low_cut);
    set_cursor(6, 50);
    screen_printf("HIGH CUT    = %d(Hz)", high_cut);
    set_cursor(7, 50);
    screen_printf("FILTER LENGTH = %d", filter_length);
}

}  // namespace qlook
