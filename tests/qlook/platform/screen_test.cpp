// Screen modes, console output and the graphics primitives of both builds.
#include "qlook/platform/screen.h"

#include <gtest/gtest.h>

#include "qlook/platform/font.h"

using qlook::kCgaVariant;
using qlook::kEgaVariant;
using qlook::VirtualPc;

namespace {

// Reads the character cells of one text row, not its pixels. Trailing blanks are dropped, so a
// cleared row gives an empty string. Leading blanks stay, so expected strings must carry the
// padding up to the column where the text began.
std::string row_text(const VirtualPc& pc, int row) {
    std::string s;
    for (int c = 0; c < pc.columns(); ++c) s += static_cast<char>(pc.cell(row, c).ch);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The colour flag decides whether a drawn colour number is stored as given, so tests that compare
// exact colours pass true.
VirtualPc ega_graphics(bool colours) {
    VirtualPc pc(kEgaVariant);
    pc.graphics_mode();
    pc.set_colour_enabled(colours ? 1 : 0);
    return pc;
}

}  // namespace

TEST(Graphics, HlineTakesEitherOrder) {
    VirtualPc pc = ega_graphics(true);
    pc.hline(10, 5, 3, 12);
    for (int x = 0; x < 20; ++x) EXPECT_EQ(pc.read_pixel(x, 5), (x >= 3 && x <= 10) ? 12 : 0) << x;
}

// Each clipped line is checked for pixels lost at the edge and for pixels that turn up elsewhere.
// A line from 630 to 700 keeps columns 630 to 639, and one from -20 to 4 keeps 0 to 4.
TEST(Graphics, HlineIsClippedToTheScreen) {
    VirtualPc pc = ega_graphics(true);
    pc.hline(630, 5, 700, 12);
    for (int x = 620; x < 640; ++x) EXPECT_EQ(pc.read_pixel(x, 5), x >= 630 ? 12 : 0) << x;
    for (int x = 0; x < 640; ++x)
        ASSERT_EQ(pc.read_pixel(x, 6), 0) << "nothing wraps to the next row";
    pc.hline(-20, 7, 4, 9);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(pc.read_pixel(x, 7), x <= 4 ? 9 : 0) << x;
    // Both lines lie wholly outside the screen. Clamping their ends alone would leave a dot at
    // column 0 or 639, so they have to be dropped entirely.
    pc.hline(-9, 8, -1, 9);
    pc.hline(640, 8, 900, 9);
    for (int x = 0; x < 640; ++x) ASSERT_EQ(pc.read_pixel(x, 8), 0) << x;
}

TEST(Graphics, ColourTwelveIsWhiteWithColoursOffAndLightRedWithColoursOn) {
    for (const bool on : {false, true}) {
        VirtualPc pc = ega_graphics(on);
        pc.put_pixel(1, 1, 12);
        pc.hline(0, 2, 5, 12);
        pc.vline(9, 0, 3, 12);
        // Colour 0 must stay 0 with colours off too, or drawing in it could no longer erase a
        // pixel.
        pc.put_pixel(2, 1, 0);
        const int want = on ? 12 : 15;
        EXPECT_EQ(pc.read_pixel(1, 1), want);
        EXPECT_EQ(pc.read_pixel(3, 2), want);
        EXPECT_EQ(pc.read_pixel(9, 3), want);
        EXPECT_EQ(pc.read_pixel(2, 1), 0);
    }
}

TEST(Graphics, EgaVlineIncludesBothEnds) {
    VirtualPc pc = ega_graphics(true);
    pc.vline(4, 10, 20, 5);
    pc.vline(6, 20, 10, 5);
    for (int y = 0; y < 30; ++y) {
        EXPECT_EQ(pc.read_pixel(4, y), (y >= 10 && y <= 20) ? 5 : 0) << y;
        EXPECT_EQ(pc.read_pixel(6, y), (y >= 10 && y <= 20) ? 5 : 0) << y;
    }
    // The end row 400 is past the screen, yet the line must still reach the last row, 349.
    pc.vline(7, 340, 400, 5);
    EXPECT_EQ(pc.read_pixel(7, 349), 5);
}

// A CGA pixel reads back as 0 or 1, and even colour 0 sets it. A line from row 10 to 20 covers
// rows 10 to 19, unlike the EGA line, which includes row 20.
TEST(Graphics, CgaSetsPixelsWhateverTheColourAndStopsLinesOneRowShort) {
    VirtualPc pc(kCgaVariant);
    pc.graphics_mode();
    EXPECT_EQ(pc.mode(), 6);
    EXPECT_EQ(pc.height(), 200);
    pc.put_pixel(3, 3, 0);
    pc.put_pixel(4, 3, 12);
    EXPECT_EQ(pc.read_pixel(3, 3), 1);
    EXPECT_EQ(pc.read_pixel(4, 3), 1);
    pc.vline(10, 10, 20, 3);
    for (int y = 0; y < 25; ++y) EXPECT_EQ(pc.read_pixel(10, y), (y >= 10 && y < 20) ? 1 : 0) << y;
    // Rows past the display memory are not drawn.
    pc.put_pixel(5, 250, 1);
    // The end is cut to the screen without losing a row: row 199 is drawn, although a line that
    // ends on the screen leaves out its end row.
    pc.vline(11, 190, 340, 1);
    EXPECT_EQ(pc.read_pixel(5, 250), 0);
    EXPECT_EQ(pc.read_pixel(11, 199), 1);
}

TEST(Graphics, TraceDisplayTicksAreShiftedUpInTheCgaBuild) {
    VirtualPc ega = ega_graphics(true);
    ega.trace_vline(28, 28, 30, 13);
    for (int y = 0; y < 35; ++y)
        EXPECT_EQ(ega.read_pixel(28, y), (y >= 28 && y <= 30) ? 13 : 0) << y;
    VirtualPc cga(kCgaVariant);
    cga.graphics_mode();
    // The CGA tick moves up 13 rows, from 28-30 to 15-17, and the end row is left out, so only
    // rows 15 and 16 are set.
    cga.trace_vline(28, 28, 30, 13);
    for (int y = 0; y < 35; ++y)
        EXPECT_EQ(cga.read_pixel(28, y), (y == 15 || y == 16) ? 1 : 0) << y;
}

TEST(Graphics, NothingIsDrawnInTextMode) {
    VirtualPc pc(kEgaVariant);
    pc.put_pixel(1, 1, 5);
    pc.hline(0, 0, 639, 5);
    EXPECT_EQ(pc.read_pixel(1, 1), 0);
}

TEST(Modes, VideoStateFollowsTheMode) {
    VirtualPc pc(kEgaVariant);
    EXPECT_EQ(pc.mode(), 2);
    EXPECT_EQ(pc.columns(), 80);
    EXPECT_EQ(pc.clear_attribute(), 7);
    pc.graphics_mode();
    EXPECT_EQ(pc.mode(), 0x10);
    EXPECT_EQ(pc.clear_attribute(), 0);
    EXPECT_EQ(pc.height(), 350);
    pc.set_mode(0x55);  // unknown modes change nothing
    EXPECT_EQ(pc.mode(), 0x10);
    // Mode 1 has 40 columns, so the text_mode call that follows starts from a different text mode
    // as well as after graphics.
    pc.set_mode(1);
    EXPECT_EQ(pc.columns(), 40);
    pc.text_mode();
    EXPECT_EQ(pc.cell(0, 0).attr, 7);
}

TEST(Modes, CursorShapes) {
    VirtualPc pc(kEgaVariant);
    pc.cursor_off();
    // A start line greater than the end line is what hides the cursor.
    EXPECT_EQ(pc.cursor_start(), 15);
    EXPECT_EQ(pc.cursor_end(), 0);
    EXPECT_FALSE(pc.cursor_visible());
    pc.cursor_on();
    EXPECT_EQ(pc.cursor_start(), 6);
    EXPECT_EQ(pc.cursor_end(), 7);
    EXPECT_TRUE(pc.cursor_visible());
    pc.set_mode(7);
    pc.cursor_off();
    pc.cursor_on();
    EXPECT_EQ(pc.cursor_start(), 12);
    EXPECT_EQ(pc.cursor_end(), 13);
    pc.graphics_mode();
    pc.cursor_off();
    pc.cursor_on();  // graphics modes keep the shape
    EXPECT_EQ(pc.cursor_start(), 15);
    EXPECT_FALSE(pc.cursor_visible());
}

TEST(Console, WritesLinesWrapsAndScrolls) {
    VirtualPc pc(kEgaVariant);
    pc.set_cursor(3, 2);
    // AB lands in columns 2 and 3, and the line feed also returns to column 0. C goes there, the
    // tab moves on to column 8 for D, and the carriage return lets E overwrite C, leaving the
    // cursor in column 1.
    pc.write("AB\nC\tD\rE");
    EXPECT_EQ(row_text(pc, 3), "  AB");
    EXPECT_EQ(row_text(pc, 4), "E       D");
    EXPECT_EQ(pc.cursor_row(), 4);
    EXPECT_EQ(pc.cursor_col(), 1);
    // The backspace steps back to column 0 so that X replaces E. The two bells are counted and
    // take up no cell.
    pc.write("\bX\a\a");
    EXPECT_EQ(row_text(pc, 4), "X       D");
    EXPECT_EQ(pc.bells(), 2);

    pc.set_cursor(24, 78);
    // Characters 1 and 2 fill columns 78 and 79. The wrap from the last row scrolls the screen, so
    // they end up on row 23 and 3 starts row 24.
    pc.write("123");
    EXPECT_EQ(row_text(pc, 2), "  AB");  // scrolled up one line
    EXPECT_EQ(row_text(pc, 23), std::string(78, ' ') + "12");
    EXPECT_EQ(row_text(pc, 24), "3");
}

TEST(Console, ClearScreenKeepsTheCursor) {
    VirtualPc pc(kEgaVariant);
    pc.set_cursor(5, 5);
    pc.write("text");
    pc.clear_screen();
    EXPECT_EQ(row_text(pc, 5), "");
    // Column 9 is the start column 5 plus the four characters written.
    EXPECT_EQ(pc.cursor_col(), 9);
}

TEST(Console, CharactersInGraphicsAreDrawnIntoTheirWholeCell) {
    struct Case {
        const qlook::Variant* variant;
        int cell_height;
        int colour;
    };
    for (const Case c :
         {Case{&kEgaVariant, 14, VirtualPc::kGraphicsTextColour}, Case{&kCgaVariant, 8, 1}}) {
        VirtualPc pc(*c.variant);
        pc.graphics_mode();
        pc.set_colour_enabled(1);
        const int x0 = 3 * 8, y0 = 2 * c.cell_height;
        // Fills the cell with colour 9 first. Pixels outside the glyph must then read 0, which
        // proves that put_char writes the background as well as the ink.
        for (int y = y0; y < y0 + c.cell_height; ++y) pc.hline(x0, y, x0 + 7, 9);
        pc.set_cursor(2, 3);
        pc.put_char('A');
        EXPECT_EQ(pc.cell(2, 3).ch, 'A');
        for (int r = 0; r < c.cell_height; ++r) {
            // The top bit of a glyph row is its leftmost pixel, hence the mask 0x80 shifted right
            // by the column.
            const uint8_t bits = qlook::glyph_row(c.cell_height, 'A', r);
            for (int b = 0; b < 8; ++b)
                ASSERT_EQ(pc.read_pixel(x0 + b, y0 + r), (bits & (0x80 >> b)) ? c.colour : 0)
                    << r << "," << b;
        }
        // A line end on the last row scrolls the picture up by one text row.
        pc.set_cursor(24, 0);
        pc.write("A\n");
        // Row 24 starts at pixel row 336 with 14-line cells and at 192 with 8-line cells. The
        // glyph must move up by exactly one cell height and leave the bottom row blank.
        const int y24 = 24 * c.cell_height, y23 = 23 * c.cell_height;
        for (int r = 0; r < c.cell_height; ++r) {
            const uint8_t bits = qlook::glyph_row(c.cell_height, 'A', r);
            ASSERT_EQ(pc.read_pixel(0, y23 + r), (bits & 0x80) ? c.colour : 0);
            ASSERT_EQ(pc.read_pixel(1, y23 + r), (bits & 0x40) ? c.colour : 0);
            ASSERT_EQ(pc.read_pixel(1, y24 + r), 0);
        }
        // The stored characters have to scroll along with the pixels.
        EXPECT_EQ(pc.cell(23, 0).ch, 'A');
    }
}

TEST(Font, GlyphsAreThere) {
    // Every printable character has ink; the blank, byte 0 and 0xFF have none.
    for (int ch = 1; ch < 256; ++ch) {
        if (ch == ' ' || ch == 0xFF) continue;
        for (int h : {14, 8}) {
            int ink = 0;
            // Combines the rows with OR, so a single set pixel anywhere in the glyph is enough.
            for (int r = 0; r < h; ++r) ink |= qlook::glyph_row(h, static_cast<uint8_t>(ch), r);
            EXPECT_NE(ink, 0) << "glyph " << ch << " at height " << h;
        }
    }
    for (int h : {14, 8})
        for (int r = 0; r < h; ++r) {
            EXPECT_EQ(qlook::glyph_row(h, ' ', r), 0);
            EXPECT_EQ(qlook::glyph_row(h, 0xDB, r), 0xFF) << "full block";
        }
    // The horizontal line joins across cells: both edge columns are set on one row.
    for (int h : {14, 8}) {
        bool joined = false;
        // 0x81 picks the leftmost and rightmost pixels. The test is made row by row, because edges
        // set on different rows would not form a continuous line.
        for (int r = 0; r < h; ++r) joined |= (qlook::glyph_row(h, 0xC4, r) & 0x81) == 0x81;
        EXPECT_TRUE(joined) << h;
    }
}
