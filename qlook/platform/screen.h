// The virtual PC display: an 80x25 text screen of code page 437 cells with
// attributes and a cursor, and a pixel framebuffer for the graphics modes,
// driven the way the video BIOS and display memory were.
//
// Modes: 0 and 1 (40x25 text), 2, 3 and 7 (80x25 text), 6 (640x200, two
// colours) and 0x10 (640x350, 16 colours); other mode numbers are ignored.
// Text written in a graphics mode is drawn into the framebuffer, each
// character replacing its whole cell, and is also remembered as a text layer
// (which a terminal can print over its picture of the graphics).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "qlook/platform/variant.h"

namespace qlook {

class Backend;

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 7;
    bool operator==(const Cell&) const = default;
};

class VirtualPc {
  public:
    static constexpr int kRows = 25;
    static constexpr int kWidth = 640;
    static constexpr uint8_t kGraphicsTextColour = 7;  // the console's characters in EGA graphics

    explicit VirtualPc(const Variant& variant);

    const Variant& variant() const { return variant_; }

    // Video state.
    int mode() const { return mode_; }
    int columns() const { return columns_; }
    int page() const { return 0; }
    uint8_t clear_attribute() const { return is_text_mode() ? 7 : 0; }
    bool is_text_mode() const;
    int width() const { return kWidth; }
    int height() const { return height_; }
    // Pixel rows of one text row: 14 in mode 0x10 and in the EGA build's text
    // modes, 8 in mode 6 and in the CGA build's text modes.
    int cell_height() const;

    void set_mode(int m);
    void text_mode() { set_mode(2); }
    void graphics_mode() { set_mode(variant_.graphics_mode); }
    void set_cursor(int row, int col);
    int cursor_row() const { return cursor_row_; }
    int cursor_col() const { return cursor_col_; }
    void clear_screen();
    void cursor_on();
    void cursor_off();
    int cursor_start() const { return cursor_start_; }
    int cursor_end() const { return cursor_end_; }
    bool cursor_visible() const { return is_text_mode() && cursor_start_ <= cursor_end_; }

    // Console output at the cursor, as the C library's text stream writes to
    // the console: "\n" is a line end (carriage return and line feed), "\r"
    // returns to column 0, "\b" moves left, "\t" goes to the next multiple of
    // 8, "\a" sounds the bell; every other byte shows its glyph.
    void put_char(uint8_t ch);
    void write(std::string_view text);
    void bell();
    int bells() const { return bells_; }

    // Cells of the text screen (in graphics modes: the text layer).
    Cell cell(int row, int col) const { return cells_[row * kMaxColumns + col]; }

    // Graphics. Colours follow the build: the EGA build draws colour 15 for
    // every non-zero colour unless colours are enabled; the CGA build sets
    // pixels whatever the colour. Pixels outside the screen are not drawn.
    void put_pixel(int x, int y, int colour);
    void hline(int x1, int y, int x2, int colour);
    void vline(int x, int y1, int y2, int colour);
    // The trace display's vertical lines (record ticks, static-edit cursor):
    // drawn `trace_row_shift` rows higher in the CGA build.
    void trace_vline(int x, int y1, int y2, int colour);
    int read_pixel(int x, int y) const;
    // Writes back a value `read_pixel` gave, as it was in display memory
    // (no colour rule): how a drawing saved under a cursor is restored.
    void restore_pixel(int x, int y, int value);
    const std::vector<uint8_t>& pixels() const { return pixels_; }

    // The colour switch (display state `colour_enabled`). By default the
    // machine keeps its own; the program binds its global to it.
    void bind_colour_flag(uint8_t* flag) { colour_flag_ = flag; }
    uint8_t colour_enabled() const { return *colour_flag_; }
    void set_colour_enabled(uint8_t on) { *colour_flag_ = on; }

    // Counts every change of what the screen shows, so that a backend redraws
    // only when something changed.
    uint64_t changes() const { return changes_; }

    // Keyboard, through the backend.
    void set_backend(Backend* backend) { backend_ = backend; }
    Backend* backend() const { return backend_; }
    uint8_t get_key();
    uint8_t key_waiting();
    // Called when the backend has no more keys to give, ever (script ended,
    // window closed, terminal gone). The default ends the program cleanly;
    // should the handler return, `get_key` returns Esc.
    void set_end_of_input(void (*handler)()) { end_of_input_ = handler; }

  private:
    static constexpr int kMaxColumns = 80;

    int colour_for(int colour) const;
    void set_pixel_raw(int x, int y, uint8_t value);
    void draw_glyph(int row, int col, uint8_t ch);
    void line_feed();
    void scroll_up();
    void end_of_input();

    Variant variant_;
    int mode_ = 2;
    int columns_ = 80;
    int height_ = 350;
    int cursor_row_ = 0;
    int cursor_col_ = 0;
    int cursor_start_ = 6;
    int cursor_end_ = 7;
    int bells_ = 0;
    uint64_t changes_ = 0;
    uint8_t own_colour_flag_ = 0;
    uint8_t* colour_flag_ = &own_colour_flag_;
    std::vector<Cell> cells_;
    std::vector<uint8_t> pixels_;
    Backend* backend_ = nullptr;
    void (*end_of_input_)() = nullptr;
};

}  // namespace qlook
