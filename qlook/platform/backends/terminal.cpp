#include "qlook/platform/backends/terminal.h"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qlook/platform/cp437.h"
#include "qlook/platform/keys.h"
#include "qlook/platform/screen.h"
#include "qlook/platform/terminal_keys.h"

// Last: curses defines macros (hline, vline, ...) that clash with names above.
#include <curses.h>

namespace qlook {
namespace {

// Milliseconds to wait for the rest of an escape sequence: short, so that
// Esc answers at once.
constexpr int kEscapeDelayMs = 25;

// PC colour numbers (blue = 1, red = 4) to curses ones (red = 1, blue = 4).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

class TerminalBackend : public Backend {
public:
    TerminalBackend(SCREEN* screen) : screen_(screen) {
        raw();
        noecho();
        nonl();
        keypad(stdscr, FALSE);
        meta(stdscr, TRUE);
        set_escdelay(kEscapeDelayMs);
        if (has_colors()) {
            start_color();
            if (COLORS >= 16 && COLOR_PAIRS > 128) colours_ = 16;
            else if (COLORS >= 8 && COLOR_PAIRS > 64) colours_ = 8;
        }
        add_terminfo_keys();
    }

    void present(const VirtualPc& pc) override {
        int rows, cols;
        getmaxyx(stdscr, rows, cols);
        if (!force_ && pc.changes() == shown_ && rows == rows_ && cols == cols_) return;
        force_ = false;
        shown_ = pc.changes();
        rows_ = rows;
        cols_ = cols;
        erase();
        if (pc.is_text_mode()) draw_text(pc);
        else draw_graphics(pc);
        if (pc.is_text_mode() && pc.cursor_visible() && pc.cursor_row() < rows &&
            pc.cursor_col() * (pc.columns() == 40 ? 2 : 1) < cols) {
            move(pc.cursor_row(), pc.cursor_col() * (pc.columns() == 40 ? 2 : 1));
            curs_set(1);
        } else {
            curs_set(0);
        }
        refresh();
    }

    KeyRead read_key(const VirtualPc& pc, bool wait) override {
        for (;;) {
            if (!pending_.empty()) {
                DecodedKey d = decoder_.decode(pending_, false);
                if (d.status == DecodedKey::NEED_MORE) {
                    if (!read_bytes(kEscapeDelayMs)) d = decoder_.decode(pending_, true);
                    else continue;
                }
                pending_.erase(0, d.consumed);
                if (d.status == DecodedKey::KEY) return {KeyRead::KEY, d.word};
                continue;
            }
            // A program polling without drawing anything is idle: wait a little
            // instead of spinning.
            const bool idle = pc.changes() == last_poll_;
            last_poll_ = pc.changes();
            const int delay = wait ? -1 : idle ? 10 : 0;
            if (!read_bytes(delay)) {
                if (wait && gone_) return {KeyRead::END, 0};
                if (!wait) return {KeyRead::NONE, 0};
            }
            if (resized_) {
                resized_ = false;
                force_ = true;
                present(pc);
            }
        }
    }

    void bell() override { beep(); }

    void shutdown() override {
        if (!screen_) return;
        curs_set(1);
        endwin();
        delscreen(screen_);
        screen_ = nullptr;
    }

    ~TerminalBackend() override { shutdown(); }

private:
    // Reads what the terminal has sent, waiting up to `timeout_ms` (-1: for
    // ever) for the first byte; false when nothing came.
    bool read_bytes(int timeout_ms) {
        timeout(timeout_ms);
        int ch;
        do {
            errno = 0;
            ch = getch();
        } while (ch == ERR && errno == EINTR && timeout_ms < 0);
        if (ch == ERR) {
            if (timeout_ms < 0) gone_ = true;
            return false;
        }
        for (;;) {
            if (ch == KEY_RESIZE) resized_ = true;
            else if (ch >= 0 && ch < 256) pending_ += static_cast<char>(ch);
            timeout(0);
            ch = getch();
            if (ch == ERR) break;
        }
        return true;
    }

    void add_terminfo_keys() {
        struct Cap {
            const char* name;
            uint16_t word;
        };
        const Cap caps[] = {
            {"kcuu1", extended_key(scan::kUp)},   {"kcud1", extended_key(scan::kDown)},
            {"kcub1", extended_key(scan::kLeft)}, {"kcuf1", extended_key(scan::kRight)},
            {"khome", extended_key(scan::kHome)}, {"kend", extended_key(scan::kEnd)},
            {"kich1", extended_key(scan::kIns)},  {"kdch1", extended_key(scan::kDel)},
            {"kpp", extended_key(scan::kPgUp)},   {"knp", extended_key(scan::kPgDn)},
            {"kf1", extended_key(0x3B)},  {"kf2", extended_key(0x3C)},  {"kf3", extended_key(0x3D)},
            {"kf4", extended_key(0x3E)},  {"kf5", extended_key(0x3F)},  {"kf6", extended_key(0x40)},
            {"kf7", extended_key(0x41)},  {"kf8", extended_key(0x42)},  {"kf9", extended_key(0x43)},
            {"kf10", extended_key(0x44)},
            {"kLFT5", extended_key(scan::kCtrlLeft)}, {"kRIT5", extended_key(scan::kCtrlRight)},
            {"kHOM5", extended_key(scan::kCtrlHome)}, {"kEND5", extended_key(scan::kCtrlEnd)},
        };
        for (const auto& c : caps) {
            const char* s = tigetstr(c.name);
            if (s && s != reinterpret_cast<char*>(-1) && s[0] == '\x1b') decoder_.add(s, c.word);
        }
    }

    attr_t colour_attr(int fg, int bg) {
        if (colours_ == 0) return (fg & 8) ? A_BOLD : 0;
        bg &= 7;
        attr_t extra = 0;
        short cfg;
        if (colours_ == 16) {
            cfg = static_cast<short>((fg & 8) + kCursesColour[fg & 7]);
        } else {
            cfg = kCursesColour[fg & 7];
            if (fg & 8) extra = A_BOLD;
            fg &= 7;
        }
        const int pair = 1 + fg + 16 * bg;
        if (pair >= static_cast<int>(pairs_.size())) pairs_.resize(pair + 1, false);
        if (!pairs_[pair]) {
            init_pair(static_cast<short>(pair), cfg, kCursesColour[bg]);
            pairs_[pair] = true;
        }
        return COLOR_PAIR(pair) | extra;
    }

    void put(int y, int x, char32_t cp, attr_t attr) {
        wchar_t w[2] = {static_cast<wchar_t>(cp), 0};
        cchar_t cc;
        setcchar(&cc, w, attr, 0, nullptr);
        mvadd_wch(y, x, &cc);
    }

    void draw_text(const VirtualPc& pc) {
        const int step = pc.columns() == 40 ? 2 : 1;
        for (int r = 0; r < VirtualPc::kRows && r < rows_; ++r)
            for (int c = 0; c < pc.columns() && c * step < cols_; ++c) {
                const Cell cell = pc.cell(r, c);
                put(r, c * step, cp437_to_unicode(cell.ch), colour_attr(cell.attr & 15, cell.attr >> 4));
            }
    }

    void draw_graphics(const VirtualPc& pc) {
        // The picture fills a whole multiple of 80x25 cells, so that text
        // rows and columns fall on terminal cells.
        const int fx = std::max(1, cols_ / 80);
        const int fy = std::max(1, rows_ / 25);
        const int w = 80 * fx, h = 25 * fy;
        const int dots_x = 2 * w, dots_y = 4 * h;
        const auto& px = pc.pixels();
        static const int kBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
        for (int ty = 0; ty < h && ty < rows_; ++ty) {
            for (int tx = 0; tx < w && tx < cols_; ++tx) {
                int bits = 0;
                int count[16] = {};
                for (int dy = 0; dy < 4; ++dy) {
                    const int y0 = (ty * 4 + dy) * pc.height() / dots_y;
                    const int y1 = std::max(y0 + 1, (ty * 4 + dy + 1) * pc.height() / dots_y);
                    for (int dx = 0; dx < 2; ++dx) {
                        const int x0 = (tx * 2 + dx) * pc.width() / dots_x;
                        const int x1 = std::max(x0 + 1, (tx * 2 + dx + 1) * pc.width() / dots_x);
                        bool on = false;
                        for (int y = y0; y < y1; ++y)
                            for (int x = x0; x < x1; ++x)
                                if (const uint8_t v = px[static_cast<size_t>(y) * pc.width() + x]) {
                                    on = true;
                                    ++count[pc.mode() == 6 ? 15 : v & 15];
                                }
                        if (on) bits |= kBit[dy][dx];
                    }
                }
                if (!bits) continue;
                int colour = 15;
                for (int c = 1, best = 0; c < 16; ++c)
                    if (count[c] > best) best = count[c], colour = c;
                put(ty, tx, 0x2800 + bits, colour_attr(colour, 0));
            }
        }
        for (int r = 0; r < VirtualPc::kRows; ++r)
            for (int c = 0; c < 80; ++c) {
                const uint8_t ch = pc.cell(r, c).ch;
                if (ch == ' ' || ch == 0 || r * fy >= rows_ || c * fx >= cols_) continue;
                put(r * fy, c * fx, cp437_to_unicode(ch), colour_attr(15, 0));
            }
    }

    SCREEN* screen_;
    TerminalKeyDecoder decoder_;
    std::string pending_;
    std::vector<bool> pairs_;
    int colours_ = 0;
    int rows_ = 0, cols_ = 0;
    uint64_t shown_ = ~uint64_t{0};
    uint64_t last_poll_ = ~uint64_t{0};
    bool force_ = true;
    bool resized_ = false;
    bool gone_ = false;
};

}  // namespace

std::unique_ptr<Backend> make_terminal_backend() {
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!isatty(0) || !isatty(1)) {
        std::fprintf(stderr, "qlook: the terminal display needs a terminal\n");
        return nullptr;
    }
    SCREEN* s = newterm(nullptr, stdout, stdin);
    if (!s) {
        std::fprintf(stderr, "qlook: cannot use this terminal (TERM=%s)\n", std::getenv("TERM") ? std::getenv("TERM") : "");
        return nullptr;
    }
    set_term(s);
    return std::make_unique<TerminalBackend>(s);
}

}  // namespace qlook
