// Screen check of the virtual PC's displays: a text screen with the
// character set and the codes of the keys pressed, and a graphics test
// pattern drawn with the trace display's primitives. Enter shows the
// pattern, C switches colours, P (in the pattern) prints the screen, Esc
// ends. The display tests drive it on every display.

#include <cmath>
#include <cstdio>
#include <string>

#include "qlook/platform/backends/select.h"
#include "qlook/platform/keys.h"
#include "qlook/platform/pc.h"

using namespace qlook;

namespace {

#ifdef QLOOK_CGA
constexpr const Variant& kBuild = kCgaVariant;
constexpr const char* kTitle = "qlook-cga";
constexpr const char* kDescription = "CGA 640x200, two colours";
constexpr int kTraceTop = 17;
constexpr int kSamples = 170;
#else
constexpr const Variant& kBuild = kEgaVariant;
constexpr const char* kTitle = "qlook";
constexpr const char* kDescription = "EGA 640x350, 16 colours";
constexpr int kTraceTop = 30;
constexpr int kSamples = 300;
#endif

std::string g_keys;  // codes of the last keys pressed

void log_key(uint8_t k) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X ", k);
    g_keys += buf;
    if (g_keys.size() > 3 * 20) g_keys.erase(0, 3);
}

void draw_text_screen() {
    text_mode();
    print_at(0, 2, "QLOOK platform test");
    print_at(0, 41, kDescription);
    print_at(1, 41, colour_enabled ? "colours on" : "colours off");
    // The character set in a double frame, sixteen characters a line.
    print_at(3, 10, "\xC9");
    for (int i = 0; i < 35; ++i) put_char(0xCD);
    put_char(0xBB);
    for (int row = 0; row < 16; ++row) {
        set_cursor(4 + row, 10);
        screen_printf("\xBA %X_ ", row);
        for (int col = 0; col < 16; ++col) {
            const int ch = row * 16 + col;
            // Console output acts on these instead of showing them.
            const bool control = ch == 7 || ch == 8 || ch == 9 || ch == 10 || ch == 13;
            put_char(control ? ' ' : ch);
            put_char(' ');
        }
        put_char(0xBA);
    }
    print_at(20, 10, "\xC8");
    for (int i = 0; i < 35; ++i) put_char(0xCD);
    put_char(0xBC);
    print_at(21, 2, "Keys: ");
    write_text(g_keys);
    set_cursor(23, 0);
    for (int i = 0; i < 80; ++i) put_char(0xC4);
    print_at(24, 0, "Enter:Graphics  C:Colours  Esc:Exit   ?");
    cursor_on();
}

int colour_class(int v) {
    static const int kColours[] = {10, 11, 12, 13, 14};
    const int c = std::min(std::abs(v) / 4, 15);
    return c < 5 ? kColours[c] : 15;
}

void draw_pattern() {
    graphics_mode();
    if (kBuild.display == Variant::EGA) {
        for (int y = 30; y <= 330; y += 50) hline(0, y, 639, 7);
    } else {
        for (int y = 17; y <= 167; y += 50)
            for (int x = 0; x < 640; x += 2) put_pixel(x, y, 3);
    }
    // Fifty variable-area traces with a dipping event and a curved one.
    for (int k = 0; k < 50; ++k) {
        const int x0 = 28 + 12 * k;
        const double t1 = 40 + 2.2 * k;
        const double t2 = std::sqrt(120.0 * 120.0 + 9.0 * (k - 25) * (k - 25));
        for (int i = 0; i < kSamples; ++i) {
            auto ricker = [](double t) {
                const double a = (t / 6.0) * (t / 6.0);
                return (1 - 2 * a) * std::exp(-a);
            };
            const int v = static_cast<int>(18 * ricker(i - t1) + 14 * ricker(i - t2) +
                                           3 * std::sin(i * 0.3 + k));
            const int y = kTraceTop + i;
            if (v <= 0)
                put_pixel(x0 + v, y, colour_class(v));
            else
                hline(x0, y, x0 + v, colour_class(v));
        }
        if (k % 10 == 0) trace_vline(x0, 28, 30, 13);
    }
    // The sixteen colours.
    for (int c = 0; c < 16; ++c)
        for (int y = 0; y < 10; ++y) hline(400 + 14 * c, y + 2, 411 + 14 * c, c);
    print_at(0, 2, "GRAPHICS TEST PATTERN");
    print_at(1, 2, kDescription);
    print_at(24, 0, "ESC:Exit  C:Colours  P:Print  other:Text");
}

}  // namespace

int main() {
    platform_start(kBuild, kTitle);
    bool graphics = false;
    for (;;) {
        if (graphics)
            draw_pattern();
        else
            draw_text_screen();
        const uint8_t k = get_key();
        log_key(k);
        if (k == key::kEsc) break;
        if (k == 'c' || k == 'C') {
            colour_enabled = static_cast<uint8_t>(1 - colour_enabled);
        } else if (graphics && (k == 'p' || k == 'P')) {
            print_at(24, 0, "                                        ");
            print_screen(1);
        } else {
            graphics = !graphics && k == key::kEnter;
        }
    }
    // The last screen shows every key, Esc included.
    draw_text_screen();
    return 0;
}
