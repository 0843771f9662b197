/*
 * Holds the screen of the virtual PC as character cells and a framebuffer, and reads keys through
 * an optional backend. Changing the mode sizes both buffers and homes the cursor; the output and
 * drawing methods then work within those sizes. Text printed in a graphics mode goes to the cells
 * and is also drawn as pixels, so scrolling has to move both. Drawing calls raise a change
 * counter, and the key methods present the screen before each read, so what was drawn is shown
 * before the program waits.
 */
#include "qlook/platform/screen.h"

#include <algorithm>
#include <cstdlib>

#include "qlook/platform/backend.h"
#include "qlook/platform/font.h"
#include "qlook/platform/keys.h"

namespace qlook {
namespace {

bool known_mode(int m) {
    return (m >= 0 && m <= 3) || m == 7 || m == 6 || m == 0x10;
}

}  // namespace

// set_mode gives the buffers their first size, and needs variant_ to be set already for the height
// of the text screen.
VirtualPc::VirtualPc(const Variant& variant) : variant_(variant) {
    set_mode(2);
}

bool VirtualPc::is_text_mode() const {
    return mode_ != 6 && mode_ != 0x10;
}

// The graphics modes fix their own cell height, 350 / 14 and 200 / 8 both making 25 rows; text
// modes take it from the build.
int VirtualPc::cell_height() const {
    if (mode_ == 0x10) return 14;
    if (mode_ == 6) return 8;
    return variant_.cell_height;
}

// An unknown mode is ignored and leaves the screen as it was; a known one clears it, even if it is
// the current mode.
void VirtualPc::set_mode(int m) {
    if (!known_mode(m)) return;
    mode_ = m;
    columns_ = (m == 0 || m == 1) ? 40 : 80;
    height_ = m == 6 ? 200 : m == 0x10 ? 350 : kRows * variant_.cell_height;
    // Rows are kMaxColumns apart in 40-column modes too, so cell indexing does not depend on the
    // mode.
    cells_.assign(kRows * kMaxColumns, Cell{' ', clear_attribute()});
    pixels_.assign(static_cast<size_t>(kWidth) * height_, 0);
    cursor_row_ = cursor_col_ = 0;
    cursor_start_ = m == 7 ? 12 : 6;
    cursor_end_ = m == 7 ? 13 : 7;
    ++changes_;
}

// Clamping keeps the position inside the cells, which put_char relies on when it indexes them
// without a check.
void VirtualPc::set_cursor(int row, int col) {
    cursor_row_ = std::clamp(row, 0, kRows - 1);
    cursor_col_ = std::clamp(col, 0, columns_ - 1);
    ++changes_;
}

void VirtualPc::clear_screen() {
    std::fill(cells_.begin(), cells_.end(), Cell{' ', clear_attribute()});
    std::fill(pixels_.begin(), pixels_.end(), 0);
    ++changes_;
}

void VirtualPc::cursor_on() {
    if (!is_text_mode()) return;
    cursor_start_ = mode_ == 7 ? 12 : 6;
    cursor_end_ = mode_ == 7 ? 13 : 7;
    ++changes_;
}

void VirtualPc::cursor_off() {
    cursor_start_ = 15;
    cursor_end_ = 0;
    ++changes_;
}

void VirtualPc::bell() {
    ++bells_;
    if (backend_) backend_->bell();
}

void VirtualPc::write(std::string_view text) {
    for (char c : text) put_char(static_cast<uint8_t>(c));
}

void VirtualPc::put_char(uint8_t ch) {
    switch (ch) {
        case '\n':
            cursor_col_ = 0;
            line_feed();
            break;
        case '\r':
            cursor_col_ = 0;
            break;
        case '\b':
            if (cursor_col_ > 0) --cursor_col_;
            break;
        case '\t':
            // Moves at least one column, so a tab at column 8 goes to 16. Near the edge, the wrap
            // to column 0 ends the loop, since 0 is a multiple of 8 as well.
            do put_char(' ');
            while (cursor_col_ % 8 != 0);
            break;
        case 7:
            bell();
            break;
        default: {
            Cell& c = cells_[cursor_row_ * kMaxColumns + cursor_col_];
            // Only the character changes; the cell keeps its attribute.
            c.ch = ch;
            if (!is_text_mode()) draw_glyph(cursor_row_, cursor_col_, ch);
            // The wrap happens as soon as the last column is filled, so a character in the bottom
            // right corner scrolls the screen at once.
            if (++cursor_col_ >= columns_) {
                cursor_col_ = 0;
                line_feed();
            }
            break;
        }
    }
    ++changes_;
}

// Draws the background pixels as 0 as well, so a new character fully replaces the old one.
void VirtualPc::draw_glyph(int row, int col, uint8_t ch) {
    const int h = cell_height();
    const int y0 = row * h;
    const int x0 = col * 8;
    if (y0 + h > height_) return;
    const uint8_t fg = mode_ == 6 ? 1 : kGraphicsTextColour;
    for (int r = 0; r < h; ++r) {
        const uint8_t bits = glyph_row(h, ch, r);
        uint8_t* p = &pixels_[static_cast<size_t>(y0 + r) * kWidth + x0];
        for (int b = 0; b < 8; ++b) p[b] = (bits & (0x80 >> b)) ? fg : 0;
    }
}

void VirtualPc::line_feed() {
    if (++cursor_row_ < kRows) return;
    // The row must be back in range before scroll_up, which uses it to index a cell.
    cursor_row_ = kRows - 1;
    scroll_up();
}

void VirtualPc::scroll_up() {
    // Read before the cells move: the new bottom line takes the attribute found at the cursor.
    // Graphics modes use 0.
    const uint8_t attr = is_text_mode() ? cells_[cursor_row_ * kMaxColumns + cursor_col_].attr : 0;
    std::copy(cells_.begin() + kMaxColumns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - kMaxColumns, cells_.end(), Cell{' ', attr});
    if (!is_text_mode()) {
        const size_t band = static_cast<size_t>(cell_height()) * kWidth;
        const size_t used = static_cast<size_t>(kRows) * band;
        std::copy(pixels_.begin() + band, pixels_.begin() + used, pixels_.begin());
        // Clears from the last text row to the end of the framebuffer, including any pixel rows
        // below the text area.
        std::fill(pixels_.begin() + (used - band), pixels_.end(), 0);
    }
}

// Maps a requested colour to the stored value. The CGA build stores 1 for every request, 0
// included. Otherwise only the low four bits count, so 16 is background; with colours off, 4
// becomes 15, and in mode 6 it becomes 1.
int VirtualPc::colour_for(int colour) const {
    if (variant_.display == Variant::CGA) return 1;
    int c = colour & 15;
    if (!colour_enabled() && c != 0) c = 15;
    if (mode_ == 6) return c != 0 ? 1 : 0;
    return c;
}

// Points off the screen are dropped here, so put_pixel and restore_pixel need no range checks.
void VirtualPc::set_pixel_raw(int x, int y, uint8_t value) {
    if (x < 0 || x >= kWidth || y < 0 || y >= height_) return;
    pixels_[static_cast<size_t>(y) * kWidth + x] = value;
}

void VirtualPc::put_pixel(int x, int y, int colour) {
    if (is_text_mode()) return;
    set_pixel_raw(x, y, static_cast<uint8_t>(colour_for(colour)));
    ++changes_;
}

void VirtualPc::hline(int x1, int y, int x2, int colour) {
    if (is_text_mode() || y < 0 || y >= height_) return;
    if (x1 > x2) std::swap(x1, x2);
    // A span wholly off the screen is refused before clamping, so at least one pixel remains: -5
    // to 3 becomes 0 to 3, four pixels.
    if (x2 < 0 || x1 >= kWidth) return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, kWidth - 1);
    const auto v = static_cast<uint8_t>(colour_for(colour));
    std::fill_n(pixels_.begin() + static_cast<long>(y) * kWidth + x1, x2 - x1 + 1, v);
    ++changes_;
}

void VirtualPc::vline(int x, int y1, int y2, int colour) {
    if (is_text_mode() || x < 0 || x >= kWidth) return;
    // Sorted before the CGA shortening, so it is the lower end that loses a row whichever way the
    // ends were given; there a line from 10 to 10 draws nothing.
    if (y1 > y2) std::swap(y1, y2);
    // The CGA build's line stops one row short of its end.
    if (variant_.display == Variant::CGA) --y2;
    y1 = std::max(y1, 0);
    // A line wholly above or below the screen ends up with y1 greater than y2, and the loop does
    // not run.
    y2 = std::min(y2, height_ - 1);
    const auto v = static_cast<uint8_t>(colour_for(colour));
    for (int y = y1; y <= y2; ++y) pixels_[static_cast<size_t>(y) * kWidth + x] = v;
    ++changes_;
}

void VirtualPc::trace_vline(int x, int y1, int y2, int colour) {
    // The shift is applied before vline clips, so a positive shift moves the line up and can push
    // part of it off the top.
    vline(x, y1 - variant_.trace_row_shift, y2 - variant_.trace_row_shift, colour);
}

// Gives the stored value, or 0 off the screen and in text modes. Since restore_pixel writes its
// value without colour_for, a pixel read here can be put back exactly.
int VirtualPc::read_pixel(int x, int y) const {
    if (is_text_mode() || x < 0 || x >= kWidth || y < 0 || y >= height_) return 0;
    return pixels_[static_cast<size_t>(y) * kWidth + x];
}

void VirtualPc::restore_pixel(int x, int y, int value) {
    if (is_text_mode()) return;
    set_pixel_raw(x, y, static_cast<uint8_t>(value));
    ++changes_;
}

// With a handler set this can return, so callers must still supply a key; without one the program
// ends with status 0.
void VirtualPc::end_of_input() {
    if (end_of_input_) {
        end_of_input_();
        return;
    }
    std::exit(0);
}

// Repeats until there is a key or the end of input, presenting the screen again on each turn. When
// the end handler returns, Esc stands in for the missing key.
uint8_t VirtualPc::get_key() {
    if (!backend_) {
        end_of_input();
        return key::kEsc;
    }
    for (;;) {
        backend_->present(*this);
        const KeyRead r = backend_->read_key(*this, true);
        if (r.status == KeyRead::KEY) return translate_key(r.word);
        if (r.status == KeyRead::END) {
            end_of_input();
            return key::kEsc;
        }
    }
}

// Reads at most once and takes the key if there is one, so the caller must use the result rather
// than call get_key for it. Without a backend it reports no key, while get_key treats that as the
// end of input.
uint8_t VirtualPc::key_waiting() {
    if (!backend_) return 0;
    backend_->present(*this);
    const KeyRead r = backend_->read_key(*this, false);
    if (r.status == KeyRead::KEY) return translate_key(r.word);
    if (r.status == KeyRead::END) {
        end_of_input();
        return key::kEsc;
    }
    return 0;
}

}  // namespace qlook
