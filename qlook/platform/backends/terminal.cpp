/*
 * Shows the virtual PC on a character terminal through curses and turns the bytes typed there into
 * key words. Drawing starts from an empty screen whenever the PC's change count or the terminal
 * size has moved: text cells are copied one for one, graphics are reduced to braille dots with the
 * text laid over them. Input collects in a byte buffer that a decoder cuts into keys, and a resize
 * seen while reading triggers a redraw from there. Both sides share the last known terminal size,
 * which decides whether the screen fits at all.
 */
#include "qlook/platform/backends/terminal.h"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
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
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

class TerminalBackend : public Backend {
  public:
    TerminalBackend(SCREEN* screen) : screen_(screen) {
        // Raw mode passes Ctrl-C and the like on as keys, and nonl keeps Enter distinct from
        // Ctrl-J. Keypad translation is off because decoder_ takes the escape sequences apart
        // itself and must see their bytes.
        raw();
        noecho();
        nonl();
        keypad(stdscr, FALSE);
        meta(stdscr, TRUE);
        set_escdelay(kEscapeDelayMs);
        if (has_colors()) {
            start_color();
            // Colour 15 on background 7 uses pair 1 + 15 + 16 x 7 = 128, so more than 128 pairs
            // are needed.
            if (COLORS >= 16 && COLOR_PAIRS > 128)
                colours_ = 16;
            else if (COLORS >= 8 && COLOR_PAIRS > 64)
                colours_ = 8;
        }
        add_terminfo_keys();
    }

    void present(const VirtualPc& pc) override {
        int rows, cols;
        getmaxyx(stdscr, rows, cols);
        // The size is compared too, since a resize alone does not move the PC's change count.
        // force_ starts true, so the first call draws.
        if (!force_ && pc.changes() == shown_ && rows == rows_ && cols == cols_) return;
        force_ = false;
        shown_ = pc.changes();
        rows_ = rows;
        cols_ = cols;
        erase();
        if (too_small()) {
            draw_too_small();
            curs_set(0);
            refresh();
            return;
        }
        if (pc.is_text_mode())
            draw_text(pc);
        else
            draw_graphics(pc);
        if (pc.is_text_mode() && pc.cursor_visible()) {
            // In 40-column mode each character takes two terminal columns, so the cursor in column
            // 10 stands at 20.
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
                // The bytes so far could begin a longer sequence. If no more come within the delay
                // they are decoded as final, which lets a lone Esc through; otherwise the loop
                // tries again with the longer buffer.
                if (d.status == DecodedKey::NEED_MORE) {
                    if (!read_bytes(kEscapeDelayMs))
                        d = decoder_.decode(pending_, true);
                    else
                        continue;
                }
                // Bytes that form no key are dropped here too, and the loop goes on to the rest.
                pending_.erase(0, d.consumed);
                if (d.status == DecodedKey::KEY) return {KeyRead::KEY, d.word};
                continue;
            }
            // A program polling without drawing anything is idle: wait a little
            // instead of spinning.
            const bool idle = pc.changes() == last_poll_;
            last_poll_ = pc.changes();
            // Waits for ever if asked to, 10 ms if nothing was drawn since the last poll, and not
            // at all while the program is drawing.
            const int delay = wait ? -1 : idle ? 10 : 0;
            if (!read_bytes(delay)) {
                if (wait && gone_) return {KeyRead::END, 0};
                if (!wait) return {KeyRead::NONE, 0};
            }
            // The program may be blocked in this call and unable to redraw, so it is done here. It
            // also updates the size that too_small() tests below.
            if (resized_) {
                resized_ = false;
                force_ = true;
                present(pc);
            }
            // Keys typed while the terminal is too small to show the screen
            // would act unseen: they are dropped with the bell, and the
            // program waits, its state untouched, until the terminal grows.
            if (too_small() && !pending_.empty()) {
                pending_.clear();
                beep();
            }
            if (too_small() && !wait) return {KeyRead::NONE, 0};
        }
    }

    void bell() override { beep(); }

    void shutdown() override {
        // Clearing screen_ makes a second call harmless: the destructor calls this again after an
        // explicit shutdown.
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
            // Cleared first so that an old EINTR is not taken for a new one. A signal only
            // restarts a wait without limit; any other failure of such a wait means that the
            // terminal is gone.
            errno = 0;
            ch = getch();
        } while (ch == ERR && errno == EINTR && timeout_ms < 0);
        if (ch == ERR) {
            if (timeout_ms < 0) gone_ = true;
            return false;
        }
        // Takes everything already waiting, so an escape sequence that arrived whole is decoded
        // whole. KEY_RESIZE lies above the byte range and sets a flag instead of entering the
        // buffer.
        for (;;) {
            if (ch == KEY_RESIZE)
                resized_ = true;
            else if (ch >= 0 && ch < 256)
                pending_ += static_cast<char>(ch);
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
            {"kcuu1", extended_key(scan::kUp)},
            {"kcud1", extended_key(scan::kDown)},
            {"kcub1", extended_key(scan::kLeft)},
            {"kcuf1", extended_key(scan::kRight)},
            {"khome", extended_key(scan::kHome)},
            {"kend", extended_key(scan::kEnd)},
            {"kich1", extended_key(scan::kIns)},
            {"kdch1", extended_key(scan::kDel)},
            {"kpp", extended_key(scan::kPgUp)},
            {"knp", extended_key(scan::kPgDn)},
            {"kf1", extended_key(0x3B)},
            {"kf2", extended_key(0x3C)},
            {"kf3", extended_key(0x3D)},
            {"kf4", extended_key(0x3E)},
            {"kf5", extended_key(0x3F)},
            {"kf6", extended_key(0x40)},
            {"kf7", extended_key(0x41)},
            {"kf8", extended_key(0x42)},
            {"kf9", extended_key(0x43)},
            {"kf10", extended_key(0x44)},
            {"kLFT5", extended_key(scan::kCtrlLeft)},
            {"kRIT5", extended_key(scan::kCtrlRight)},
            {"kHOM5", extended_key(scan::kCtrlHome)},
            {"kEND5", extended_key(scan::kCtrlEnd)},
        };
        for (const auto& c : caps) {
            const char* s = tigetstr(c.name);
            // tigetstr gives null for a capability the terminal lacks and -1 for a name that is no
            // string capability. Sequences not starting with Esc are left out, as they could claim
            // an ordinary character.
            if (s && s != reinterpret_cast<char*>(-1) && s[0] == '\x1b') decoder_.add(s, c.word);
        }
    }

    attr_t colour_attr(int fg, int bg) {
        // Without colours the bright bit shows as bold and the background is dropped.
        if (colours_ == 0) return (fg & 8) ? A_BOLD : 0;
        bg &= 7;
        attr_t extra = 0;
        short cfg;
        if (colours_ == 16) {
            // Bit 8 stays and the low three bits are renumbered: PC colour 12 gives 8 + 1 = 9.
            cfg = static_cast<short>((fg & 8) + kCursesColour[fg & 7]);
        } else {
            cfg = kCursesColour[fg & 7];
            // With eight colours brightness moves to the bold attribute, and clearing the bit lets
            // the bright and plain shades share one pair.
            if (fg & 8) extra = A_BOLD;
            fg &= 7;
        }
        // Pair 0 is reserved by curses, hence the 1. Colour 14 on background 1 is pair 1 + 14 + 16
        // = 31, set up on first use and remembered in pairs_.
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

    // The whole 80x25 screen must fit: anything less would hide the
    // command line and the key lines at the bottom.
    bool too_small() const { return rows_ < VirtualPc::kRows || cols_ < 80; }

    void draw_too_small() {
        const std::string lines[] = {
            "qlook needs a terminal of at least 80x25 characters;",
            "this one is " + std::to_string(cols_) + "x" + std::to_string(rows_) + ".",
            "Please make the window larger: the program goes on",
            "where it was as soon as it fits.",
        };
        // Centres the four lines: with 10 rows they start at row 3.
        int row = std::max(0, (rows_ - 4) / 2);
        for (const std::string& line : lines) {
            if (row >= rows_) break;
            // A narrow terminal gets each line in pieces that fit.
            for (size_t at = 0; at < line.size() && row < rows_;
                 at += static_cast<size_t>(std::max(cols_, 1))) {
                const std::string piece = line.substr(at, static_cast<size_t>(std::max(cols_, 1)));
                mvaddnstr(row++, std::max(0, (cols_ - static_cast<int>(piece.size())) / 2),
                          piece.c_str(), static_cast<int>(piece.size()));
            }
        }
    }

    void draw_text(const VirtualPc& pc) {
        const int step = pc.columns() == 40 ? 2 : 1;
        for (int r = 0; r < VirtualPc::kRows; ++r)
            for (int c = 0; c < pc.columns(); ++c) {
                const Cell cell = pc.cell(r, c);
                put(r, c * step, cp437_to_unicode(cell.ch),
                    colour_attr(cell.attr & 15, cell.attr >> 4));
            }
    }

    // A graphics screen: the picture over the whole terminal in braille
    // dots (two across and four down in a cell, so a larger terminal shows
    // finer traces), and the text layer once, as characters. Each run of
    // text (words apart by one blank) starts at the terminal cell where its
    // first character falls on the picture and is written on without gaps;
    // the glyphs that the text left in the picture are not drawn again.
    void draw_graphics(const VirtualPc& pc) {
        const auto layout = place_text(pc);
        const int cell_h = pc.cell_height();
        // Tells whether a picture point lies in a character cell that holds text, so that its
        // glyph is kept out of the dots.
        auto text_at = [&](int x, int y) {
            const int r = y / cell_h;
            const int c = x / 8;
            if (r >= VirtualPc::kRows || c >= 80) return false;
            const uint8_t ch = pc.cell(r, c).ch;
            return ch != ' ' && ch != 0;
        };
        const int dots_x = 2 * cols_, dots_y = 4 * rows_;
        const auto& px = pc.pixels();
        // Dot bits by row and column in Unicode's braille block, added to its start 0x2800 below;
        // the bottom row has the two highest bits.
        static const int kBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
        for (int ty = 0; ty < rows_; ++ty) {
            for (int tx = 0; tx < cols_; ++tx) {
                if (layout.taken[static_cast<size_t>(ty) * cols_ + tx]) continue;
                int bits = 0;
                int count[16] = {};
                for (int dy = 0; dy < 4; ++dy) {
                    const int y0 = (ty * 4 + dy) * pc.height() / dots_y;
                    const int y1 = std::max(y0 + 1, (ty * 4 + dy + 1) * pc.height() / dots_y);
                    for (int dx = 0; dx < 2; ++dx) {
                        const int x0 = (tx * 2 + dx) * pc.width() / dots_x;
                        const int x1 = std::max(x0 + 1, (tx * 2 + dx + 1) * pc.width() / dots_x);
                        // One lit point is enough to set the dot, so thin lines survive the
                        // reduction.
                        bool on = false;
                        for (int y = y0; y < y1; ++y)
                            for (int x = x0; x < x1; ++x)
                                if (const uint8_t v = px[static_cast<size_t>(y) * pc.width() + x];
                                    v && !text_at(x, y)) {
                                    on = true;
                                    ++count[pc.mode() == 6 ? 15 : v & 15];
                                }
                        if (on) bits |= kBit[dy][dx];
                    }
                }
                if (!bits) continue;
                int colour = 15;
                // The cell has a single colour, the one with most lit points; on a tie the lower
                // number wins. Colour 0 is not counted, and 15 remains if no other was found.
                for (int c = 1, best = 0; c < 16; ++c)
                    if (count[c] > best) best = count[c], colour = c;
                put(ty, tx, 0x2800 + bits, colour_attr(colour, 0));
            }
        }
        for (const PlacedText& t : layout.texts)
            for (size_t i = 0; i < t.text.size(); ++i)
                put(t.row, t.col + static_cast<int>(i),
                    cp437_to_unicode(static_cast<uint8_t>(t.text[i])), colour_attr(15, 0));
    }

    struct PlacedText {
        int row, col;
        std::string text;
    };
    struct TextLayout {
        std::vector<PlacedText> texts;
        std::vector<bool> taken;  // terminal cells holding text
    };

    TextLayout place_text(const VirtualPc& pc) const {
        TextLayout out;
        out.taken.assign(static_cast<size_t>(rows_) * cols_, false);
        for (int r = 0; r < VirtualPc::kRows; ++r) {
            // With at least 25 terminal rows, which present() checks before drawing, no two text
            // rows land on the same one: on 50 rows, row 3 goes to 6.
            const int row = r * rows_ / VirtualPc::kRows;
            int next_free = 0;  // first terminal column after the last run
            for (int c = 0; c < 80;) {
                const uint8_t ch = pc.cell(r, c).ch;
                if (ch == ' ' || ch == 0) {
                    ++c;
                    continue;
                }
                // A run ends at two blanks in a row or at the screen's edge.
                int end = c;
                while (end < 80) {
                    const uint8_t e = pc.cell(r, end).ch;
                    const bool blank = e == ' ' || e == 0;
                    // The column past the edge counts as blank, so a blank in column 79 ends the
                    // run.
                    const bool next_blank = end + 1 >= 80 || pc.cell(r, end + 1).ch == ' ' ||
                                            pc.cell(r, end + 1).ch == 0;
                    if (blank && next_blank) break;
                    ++end;
                }
                // On 160 columns a run from column 10 starts at 20, or further right if the run
                // before it reaches that far.
                PlacedText t{row, std::max(c * cols_ / 80, next_free), {}};
                for (int k = c; k < end; ++k) t.text += static_cast<char>(pc.cell(r, k).ch);
                // Cut at the right edge; a run pushed wholly past it becomes empty instead of
                // marking cells outside its row.
                const int fits =
                    std::max(0, std::min(static_cast<int>(t.text.size()), cols_ - t.col));
                t.text.resize(static_cast<size_t>(fits));
                for (int k = 0; k < fits; ++k)
                    out.taken[static_cast<size_t>(row) * cols_ + t.col + k] = true;
                // The extra column keeps a gap between neighbouring runs.
                next_free = t.col + fits + 1;
                out.texts.push_back(std::move(t));
                c = end;
            }
        }
        return out;
    }

    SCREEN* screen_;
    TerminalKeyDecoder decoder_;
    // Bytes read but not yet decoded; they may end in the middle of a sequence and outlast a call
    // of read_key.
    std::string pending_;
    std::vector<bool> pairs_;
    int colours_ = 0;
    int rows_ = 0, cols_ = 0;
    uint64_t shown_ = ~uint64_t{0};
    uint64_t last_poll_ = ~uint64_t{0};
    bool force_ = true;
    bool resized_ = false;
    // Set once a wait without limit has failed; from then on a waiting read_key may report END.
    bool gone_ = false;
};

}  // namespace

std::unique_ptr<Backend> make_terminal_backend() {
    // The locale must be set before curses starts, since curses takes its character encoding from
    // it. Braille and line characters need UTF-8, so another encoding is replaced for character
    // handling only.
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!isatty(0) || !isatty(1)) {
        std::fprintf(stderr, "qlook: the terminal display needs a terminal\n");
        return nullptr;
    }
    // Unlike initscr, newterm returns null on failure instead of ending the program, so the caller
    // can report it. The backend owns the screen from here and frees it in shutdown().
    SCREEN* s = newterm(nullptr, stdout, stdin);
    if (!s) {
        std::fprintf(stderr, "qlook: cannot use this terminal (TERM=%s)\n",
                     std::getenv("TERM") ? std::getenv("TERM") : "");
        return nullptr;
    }
    set_term(s);
    return std::make_unique<TerminalBackend>(s);
}

}  // namespace qlook
